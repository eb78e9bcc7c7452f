// SPDX-License-Identifier: MIT
#pragma once

#include "analysis/core/lamp.h"
#include "analysis/presentation.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QMouseEvent>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The small building blocks of the window. Each shows only what its owner hands it.
namespace keenstack::ui {

/// A label in its own look; `style` holds style-sheet declarations.
QLabel* styled_label(const QString& text, const QString& style, QWidget* parent = nullptr);
/// styled_label at a size of `pixels` given through the font: style sheets read only whole pixel
/// sizes and silently drop "11.5px".
QLabel* styled_label(const QString& text, const QString& style, double pixels, QWidget* parent = nullptr);

/// Whether `widget` keeps the arrow keys for its text cursor.
bool takes_text(const QWidget* widget);

/// Takes every item out of `layout`; its widgets are hidden and go once control returns to the
/// event loop.
void clear_layout(QLayout* layout);

/// A widget that calls back on a left press: thumbnails and legend entries select their image.
template <typename Base> class Pressable : public Base {
public:
    Pressable(std::function<void()> on_press, QWidget* parent)
        : Base(parent), on_press_(std::move(on_press)) {
        Base::setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            on_press_();
        }
        Base::mousePressEvent(event);
    }

private:
    std::function<void()> on_press_;
};

/// Title and body of an explanation behind an InfoDot; both may hold markup.
struct InfoText {
    QString title;
    QString body;
};

/// A small "i" that explains something in its tool tip and lights up under the pointer.
class InfoDot final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfoDot)

public:
    InfoDot(const QString& title, const QString& body, QWidget* parent = nullptr);

    /// Replaces the tool tip: the title in bold above the body, at most 320 px wide.
    void set_text(const QString& title, const QString& body);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

/// A caption row: the text in the look `object_name`, the InfoDot of `info` when given, a stretch.
QWidget* labelled(const QString& text, const std::optional<InfoText>& info = std::nullopt,
                  const QString& object_name = QStringLiteral("Dim"));

struct SegmentOption {
    QString key;
    QString label;
};

/// A row of buttons of which exactly one is the current one.
class Segmented final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Segmented)

public:
    /// An empty `current` starts on the first option.
    explicit Segmented(const QList<SegmentOption>& options, const QString& current = {},
                       QWidget* parent = nullptr, bool compact = false);

    QString current() const { return current_; }
    /// Makes `key` current and restyles; unknown keys and the current key change nothing.
    void set_current(const QString& key, bool notify = true);
    /// The button of `key`, so that the owner can disable it or give it a tool tip; null when unknown.
    QPushButton* button(const QString& key) const { return buttons_.value(key); }

signals:
    void changed(const QString& key);
    /// Every change of the current option, also one made without notification.
    void current_changed(const QString& key);

private:
    void restyle();

    QString current_;
    QString padding_;
    QMap<QString, QPushButton*> buttons_;
};

/// A captioned entry for one optional positive number, with its unit.
class NumberField final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NumberField)

public:
    NumberField(const QString& label, const QString& unit, int width = 58, const QString& placeholder = {},
                QWidget* parent = nullptr);

    /// The entry as a number greater than zero ("," reads as "."); absent for anything else.
    std::optional<double> value() const;
    /// Shows `value` with up to 6 significant digits (decimal comma in German), the field widened
    /// where the text needs more room, so that it is seen in full; absent clears.
    void set_value(std::optional<double> value);
    /// Marks the entry as a value the program still needs; stays until cleared here.
    void set_missing(bool missing);

    QLineEdit* edit() const { return edit_; }

signals:
    void changed();

private:
    QLineEdit* edit_;
    int width_; ///< of the entry, unless a value needs more
};

/// The translucent frame around a part of the window, with an optional head row.
class Card : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Card)

public:
    /// Without a title the card has no head.
    explicit Card(const QString& title = {}, const QString& subtitle = {}, QWidget* parent = nullptr);

    /// Does nothing on a card without head.
    void set_subtitle(const QString& text);

    QFrame* head() const { return head_; }
    QLabel* title_label() const { return title_label_; }
    QLabel* subtitle_label() const { return subtitle_label_; }
    /// Controls beside the title; null without head.
    QHBoxLayout* head_slot() const { return head_slot_; }
    /// The content.
    QVBoxLayout* body() const { return body_; }

private:
    QFrame* head_ = nullptr;
    QLabel* title_label_ = nullptr;
    QLabel* subtitle_label_ = nullptr;
    QHBoxLayout* head_slot_ = nullptr;
    QVBoxLayout* body_ = nullptr;
};

/// An orange hint about how comparable the images are.
class WarningBar final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WarningBar)

public:
    explicit WarningBar(QWidget* parent = nullptr);

    /// One message gets the "Note:" prefix, several one "· " line each; none hides the bar.
    void set_messages(const QStringList& messages);

    QString text() const { return label_->text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
};

/// A coloured dot for a rating. An image without any rating (absent) shows the fallback colour MID.
class LampDot final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LampDot)

public:
    explicit LampDot(std::optional<keenstack::Lamp> lamp = keenstack::Lamp::Mid, int size = 8,
                     QWidget* parent = nullptr);

    void set_lamp(std::optional<keenstack::Lamp> lamp);
    std::optional<keenstack::Lamp> lamp() const { return lamp_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<keenstack::Lamp> lamp_;
    QColor color_;
};

/// Where the user drops or chooses the TIFF files: large while empty, a slim status bar once loaded.
/// The main window accepts the drops and only tells the zone to show its hover look.
class DropZone final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropZone)

public:
    /// A null logo leaves the logo out.
    explicit DropZone(const QPixmap& logo = QPixmap(), QWidget* parent = nullptr);

    /// 0 brings back the empty state; otherwise the slim bar shows the count and `detail`.
    void set_loaded(int count, const QString& detail);
    /// The look while files are dragged over the window.
    void set_hover(bool hover);

    bool is_empty() const { return empty_; }
    bool hover() const { return hover_; }
    QWidget* empty_box() const { return empty_box_; }
    QWidget* slim_box() const { return slim_box_; }
    QLabel* count_label() const { return count_label_; }
    QLabel* detail_label() const { return detail_label_; }

signals:
    void files_chosen();
    void add_more();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool hover_ = false;
    bool empty_ = true;
    QWidget* empty_box_;
    QWidget* slim_box_;
    QLabel* count_label_;
    QLabel* detail_label_;
};

/// The run's overall winner with its thumbnail, reason and points; or the state without comparison.
class WinnerBox final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WinnerBox)

public:
    explicit WinnerBox(QWidget* parent = nullptr);

    /// `score` is shown as a whole number (ties to even); a null thumbnail keeps the previous one.
    void set_winner(const QString& name, const QString& reason, double score, const QPixmap& thumbnail = {},
                    int count = 0, const QString& absolute = {});
    /// One image, or no valid score: no number, since there is nothing to compare with.
    void set_single(const QString& name, const QPixmap& thumbnail = {}, const QString& absolute = {});
    /// The winner of `run` (the first record marked so, else the first), or the single state when
    /// the run has one record or no valid score (`_fill_winner`).
    void show_run(const RunView& run);

    QLabel* thumbnail_label() const { return thumbnail_; }
    QLabel* kicker_label() const { return kicker_; }
    QLabel* name_label() const { return name_; }
    QLabel* reason_label() const { return reason_; }
    QLabel* score_label() const { return score_; }
    QLabel* caption_label() const { return caption_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void set_score(const QString& text, const char* color);
    void set_thumbnail(const QPixmap& thumbnail);

    QLabel* thumbnail_;
    QLabel* kicker_;
    QLabel* name_;
    QLabel* reason_;
    QLabel* score_;
    QLabel* caption_;
};

/// The measured crop of the selected image, always at the same place beside the image view.
class LoupePanel final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoupePanel)

public:
    explicit LoupePanel(QWidget* parent = nullptr);

    /// A null pixmap keeps the previous one; a long name is shortened in its middle.
    void set_content(const QPixmap& pixmap, const QString& name, const QString& text);

    QLabel* image_label() const { return image_; }
    QLabel* name_label() const { return name_; }
    QLabel* text_label() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* image_;
    QLabel* name_;
    QLabel* text_;
};

/// The blue bar that asks for the optics values.
class CallToAction final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallToAction)

public:
    explicit CallToAction(QWidget* parent = nullptr);

    void set_text(const QString& text);
    QString text() const { return label_->text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
};

} // namespace keenstack::ui
