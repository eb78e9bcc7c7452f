// SPDX-License-Identifier: MIT
#include "ui/header_bar.h"

#include "analysis/profiles.h"
#include "base/identity.h"
#include "base/palette.h"
#include "i18n/i18n.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QLabel>

namespace keenstack::ui {

namespace {

/// One optics field: its caption, unit, width and example, its tip, and the value it edits.
struct OpticsField {
    // Key looked up with t() for the field's caption.
    const char* caption;
    const char* unit;
    int width;
    // Literal example text handed to the field, shown as given.
    const char* placeholder;
    const char* tip;
    // Pointer to the Optics member this field edits, so one loop over OPTICS_FIELDS can read or
    // write all three values through optics.*value.
    std::optional<double> Optics::*value;
};

// The order here fixes fields_: index 0 pixel, 1 focal, 2 aperture, which pixel_field(),
// focal_field() and aperture_field() rely on.
constexpr std::array<OpticsField, 3> OPTICS_FIELDS{{
    {"header.pixel", "µm", 54, "2,9", "header.pixel_tip", &Optics::pixel_um},
    {"header.focal", "mm", 58, "1400", "header.focal_tip", &Optics::focal_mm},
    {"header.aperture", "mm", 54, "100", "header.aperture_tip", &Optics::aperture_mm},
}};

} // namespace

HeaderBar::HeaderBar(const std::optional<QPixmap>& wordmark, Target target, QWidget* parent)
    : QFrame(parent) {
    setFixedHeight(68);
    setStyleSheet(QStringLiteral("QFrame { background: rgba(11, 17, 28, 225); border-bottom: 1px solid %1; }")
                      .arg(C.LINE));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(26, 0, 26, 0);
    row->setSpacing(15);

    brand_ = new QLabel(this);
    // Without a wordmark the name is split after its fourth character, plain then bold: a name
    // "AbcdEfg" becomes "Abcd<b>Efg</b>", both parts escaped.
    if (wordmark) {
        brand_->setPixmap(wordmark->scaledToHeight(24, Qt::SmoothTransformation));
    } else {
        const QString name = APP_NAME;
        brand_->setTextFormat(Qt::RichText);
        brand_->setFont(app_font(18.0));
        brand_->setText(escape_markup(name.left(4)) + "<b>" + escape_markup(name.mid(4)) + "</b>");
    }
    row->addWidget(brand_);
    row->addWidget(
        styled_label(
            APP_VERSION,
            QStringLiteral(
                "color: %1; font-size: 10px; border: 1px solid %2; border-radius: 9px; padding: 2px 8px;")
                .arg(C.TX_3, C.LINE),
            this),
        0, Qt::AlignVCenter);
    row->addStretch(1);

    QList<SegmentOption> targets;
    // Each target becomes a segment keyed by target_key, captioned by the translation under
    // "header.profile." plus that key.
    for (const Target option : TARGETS) {
        targets.append({target_key(option), t("header.profile." + target_key(option))});
    }
    target_switch_ = new Segmented(targets, target_key(target), this);
    row->addWidget(target_switch_, 0, Qt::AlignVCenter);
    // Only a user's choice or a notifying set_target reaches target_changed; a key that maps to no
    // Target is dropped.
    connect(target_switch_, &Segmented::changed, this, [this](const QString& key) {
        if (const std::optional<Target> chosen = target_from_key(key)) {
            emit target_changed(*chosen);
        }
    });
    // Fires for every change of the shown segment, notified or not, so the menu's check marks
    // follow silent changes too.
    connect(target_switch_, &Segmented::current_changed, this, [this](const QString& key) {
        if (const std::optional<Target> shown = target_from_key(key)) {
            emit target_shown(*shown);
        }
    });

    const QString caption_style = QStringLiteral("color: %1; font-size: 12px;").arg(C.TX_2);
    row->addWidget(styled_label(t("header.optics"), caption_style, this));
    // Field i is stored at fields_[i], keeping the widgets in step with OPTICS_FIELDS.
    for (std::size_t i = 0; i < OPTICS_FIELDS.size(); ++i) {
        const OpticsField& kind = OPTICS_FIELDS[i];
        auto* field = new NumberField(t(kind.caption), QString::fromUtf8(kind.unit), kind.width,
                                      QString::fromLatin1(kind.placeholder), this);
        field->setToolTip(t(kind.tip));
        fields_[i] = field;
        row->addWidget(field);
        // The display is updated before optics_changed, so receivers already see the new sampling.
        connect(field, &NumberField::changed, this, [this] {
            update_sampling();
            emit optics_changed();
        });
    }

    auto* sampling = new QHBoxLayout;
    sampling->setContentsMargins(0, 0, 0, 0);
    sampling->setSpacing(7);
    sampling->addWidget(styled_label(t("header.sampling"), caption_style, this));
    sampling_value_ =
        styled_label("—", QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(C.TX), this);
    sampling->addWidget(sampling_value_);
    sampling_tag_ = new QLabel(this);
    sampling_tag_->hide();
    sampling->addWidget(sampling_tag_);
    sampling->addWidget(new InfoDot(t("header.sampling_tip_title"), t("header.sampling_tip"), this));
    row->addLayout(sampling);
    // Sets the first display and the missing-field frames before any typing.
    update_sampling();
}

Target HeaderBar::target() const {
    // A current key that maps to no Target reads as DEFAULT_TARGET.
    return target_from_key(target_switch_->current()).value_or(DEFAULT_TARGET);
}

void HeaderBar::set_target(Target target, bool notify) {
    target_switch_->set_current(target_key(target), notify);
}

// The values come raw from the fields, not through usable_optics.
Optics HeaderBar::optics() const {
    Optics optics;
    for (std::size_t i = 0; i < OPTICS_FIELDS.size(); ++i) {
        optics.*OPTICS_FIELDS[i].value = fields_[i]->value();
    }
    return optics;
}

void HeaderBar::set_optics(Optics optics) {
    // A copy: every field's change is reported, and its receiver may hold the values handed in.
    for (std::size_t i = 0; i < OPTICS_FIELDS.size(); ++i) {
        fields_[i]->set_value(optics.*OPTICS_FIELDS[i].value);
    }
}

void HeaderBar::mark_missing_optics() {
    // A field is framed whenever usable_optics leaves its value absent, which covers an empty
    // field and a typed but unusable one alike.
    const Optics usable = usable_optics(optics());
    for (std::size_t i = 0; i < OPTICS_FIELDS.size(); ++i) {
        fields_[i]->set_missing(!(usable.*OPTICS_FIELDS[i].value));
    }
}

void HeaderBar::update_sampling() {
    // The frames are refreshed on every change, also when the sampling falls back to "—" below.
    mark_missing_optics();
    const Optics usable = usable_optics(optics());
    // Pixel size and focal length are required; the aperture is optional, and without it the
    // verdict gets no Dawes limit to compare against.
    if (!usable.pixel_um || !usable.focal_mm) {
        sampling_value_->setText("—");
        sampling_value_->setToolTip(t("header.sampling_empty_tip"));
        sampling_tag_->hide();
        return;
    }
    const double value = sampling_arcsec(*usable.pixel_um, *usable.focal_mm);
    const std::optional<double> dawes =
        usable.aperture_mm ? std::optional<double>(dawes_limit(*usable.aperture_mm)) : std::nullopt;
    const SamplingVerdict verdict = sampling_verdict(value, dawes);
    sampling_value_->setText(num(value, 2) + "″/px");
    sampling_value_->setToolTip(verdict.text);
    const QString color = lamp_color(lamp_key(verdict.lamp));
    // The label is padded with a space on each side; with the fixed 20 px height, the 10 px radius
    // rounds both ends fully.
    sampling_tag_->setText(" " + verdict.label + " ");
    sampling_tag_->setToolTip(verdict.text);
    sampling_tag_->setFixedHeight(20);
    sampling_tag_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sampling_tag_->setAlignment(Qt::AlignCenter);
    // The lamp colour fills both %1 places, so text and border always match.
    sampling_tag_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 10px; font-weight: 600; border: 1px solid %1; "
                       "border-radius: 10px; padding: 0 7px;")
            .arg(color));
    // Resized after text and style change, because the fixed size policy keeps the label from
    // growing to fit a longer verdict.
    sampling_tag_->adjustSize();
    sampling_tag_->show();
}

} // namespace keenstack::ui
