// SPDX-License-Identifier: MIT
#pragma once

// The band at the top of the window: the brand, the target switch, the three optics fields and
// the sampling they give.

#include <QFrame>
#include <QPixmap>

#include <array>
#include <optional>

#include "analysis/core/measures.h"
#include "analysis/core/profile.h"

class QLabel;

namespace keenstack::ui {

class NumberField;
class Segmented;

class HeaderBar final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeaderBar)

public:
    /// Shows `wordmark` at 24 px height, or the product name as text without one (`_build_header`).
    HeaderBar(const std::optional<QPixmap>& wordmark, Target target, QWidget* parent = nullptr);

    Target target() const;
    /// Shows `target`; with `notify` as if the user had chosen it, which reports a change only.
    void set_target(Target target, bool notify = false);
    /// The three fields' values as typed: each a positive number or absent.
    Optics optics() const;
    /// Fills the fields; an absent value empties one. Each change is reported as typing is.
    void set_optics(Optics optics);

    Segmented* target_switch() const { return target_switch_; }
    NumberField* pixel_field() const { return fields_[0]; }
    NumberField* focal_field() const { return fields_[1]; }
    NumberField* aperture_field() const { return fields_[2]; }
    QLabel* brand() const { return brand_; }
    QLabel* sampling_value() const { return sampling_value_; }
    QLabel* sampling_tag() const { return sampling_tag_; }

signals:
    /// The user chose another target, on the switch or through set_target with `notify`.
    void target_changed(keenstack::Target target);
    /// Every change of the target shown, also one without notification, for the menu's check marks.
    void target_shown(keenstack::Target target);
    /// A field changed; the sampling display shows the new values already.
    void optics_changed();

private:
    /// The sampling value and tag for the fields' usable values (`_update_sampling`).
    void update_sampling();
    /// Frames every field whose value is missing or unusable (`_mark_missing_optics`).
    void mark_missing_optics();

    Segmented* target_switch_ = nullptr;
    std::array<NumberField*, 3> fields_{}; ///< pixel size, focal length, aperture
    QLabel* brand_ = nullptr;
    QLabel* sampling_value_ = nullptr;
    QLabel* sampling_tag_ = nullptr;
};

} // namespace keenstack::ui
