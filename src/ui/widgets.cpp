// SPDX-License-Identifier: MIT
#include "ui/widgets.h"

#include "i18n/i18n.h"
#include "ui/imageview.h"
#include "ui/theme.h"

#include <QAbstractSpinBox>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace keenstack::ui {

// Creates the label with a per-widget style string. With a null parent, the label is owned by
// whichever widget it is later laid out in.
QLabel* styled_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

// Also sets a font built from a pixel size. The style strings passed here carry only colour and
// spacing, because a font-size in a widget's own style sheet would take precedence over the font
// set on it.
QLabel* styled_label(const QString& text, const QString& style, double pixels, QWidget* parent) {
    QLabel* label = styled_label(text, style, parent);
    label->setFont(pixel_font(pixels));
    return label;
}

// True for line edits, any spin box (QAbstractSpinBox covers integer, double and date/time boxes),
// and rich or plain text editors. Any other widget, including null, gives false.
bool takes_text(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

// Takes items from the front until takeAt returns null, which leaves the layout empty. Widgets are
// hidden at once so they vanish from the next paint, but are deleted later through the event loop.
// This lets a widget whose own signal led here finish its handler. A spacer or stretch has no
// widget, so only its item is deleted.
void clear_layout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

namespace {

// Insets by half a pixel so that a 1-pixel pen, which is centred on the path, lands inside the
// widget and on pixel centres. A 100×40 widget gives a rectangle starting at (0.5, 0.5), 99 wide
// and 39 tall.
QRectF outline_rect(const QWidget& widget) {
    return QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
}

// With the 15×15 size InfoDot sets, a 7px radius turns the border into a circle.
QString info_dot_style(const char* color, const char* border) {
    return QStringLiteral("color: %1; border: 1px solid %2; border-radius: 7px;").arg(color, border);
}

} // namespace

// The "i" carries its explanation only as a tooltip. The starting colours are the same ones
// leaveEvent restores.
InfoDot::InfoDot(const QString& title, const QString& body, QWidget* parent)
    : QLabel(QStringLiteral("i"), parent) {
    setFixedSize(15, 15);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::WhatsThisCursor);
    setFont(app_font(9.0));
    setStyleSheet(info_dot_style(C.TX_3, C.LINE_HI));
    set_text(title, body);
}

// Title and body go into the HTML as given, so markup in them is rendered. QString::arg with
// several arguments fills %1 to %4 in one pass, so a "%2" inside a title stays as written.
void InfoDot::set_text(const QString& title, const QString& body) {
    setToolTip(QStringLiteral("<div style='max-width:320px'><b style='color:%1'>%2</b><br>"
                              "<span style='color:%3'>%4</span></div>")
                   .arg(C.TX, title, C.TX_2, body));
}

// Setting the style sheet again re-polishes the label, switching the circle to the blue hover
// colours. The base call keeps QLabel's own handling.
void InfoDot::enterEvent(QEnterEvent* event) {
    setStyleSheet(info_dot_style(C.BLUE_HI, C.BLUE));
    QLabel::enterEvent(event);
}

void InfoDot::leaveEvent(QEvent* event) {
    setStyleSheet(info_dot_style(C.TX_3, C.LINE_HI));
    QLabel::leaveEvent(event);
}

// Returns a parentless row for the caller to place in a layout. The object name lets the
// application sheet's #Sub, #Dim or similar rules style the label. The InfoDot appears only when
// info holds a value, and the trailing stretch keeps label and dot at the left.
QWidget* labelled(const QString& text, const std::optional<InfoText>& info, const QString& object_name) {
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* label = new QLabel(text);
    label->setObjectName(object_name);
    row->addWidget(label);
    if (info) {
        row->addWidget(new InfoDot(info->title, info->body));
    }
    row->addStretch();
    return widget;
}

// With an empty current and at least one option, the first option's key becomes current. A current
// that matches no key leaves every button idle until set_current picks a known key.
Segmented::Segmented(const QList<SegmentOption>& options, const QString& current, QWidget* parent,
                     bool compact)
    : QWidget(parent), padding_(compact ? QStringLiteral("5px 10px") : QStringLiteral("6px 15px")) {
    current_ = current.isEmpty() && !options.isEmpty() ? options.front().key : current;
    // The #SegBox rule is set on this widget and reaches the inner box, because style sheets
    // cascade to children.
    setStyleSheet(QStringLiteral("QWidget#SegBox { background: rgba(143,192,255,12); border: 1px solid %1; "
                                 "border-radius: 10px; }")
                      .arg(C.LINE));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("SegBox"));
    // A plain QWidget paints style-sheet backgrounds only with this attribute.
    box->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    for (const SegmentOption& option : options) {
        auto* button = new QPushButton(option.label);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // The key is captured by value, so each button selects its own option through set_current,
        // with notify left at its default.
        connect(button, &QPushButton::clicked, this, [this, key = option.key] { set_current(key); });
        row->addWidget(button);
        // set_current and restyle find buttons by key; a repeated key keeps only the last button
        // in this map.
        buttons_.insert(option.key, button);
    }
    restyle();
}

// Unknown keys and the key already current are ignored, so neither signal fires for a no-op.
// current_changed fires on every real change, but changed fires only when notify is true. This
// lets a caller move the selection without emitting changed.
void Segmented::set_current(const QString& key, bool notify) {
    if (!buttons_.contains(key) || key == current_) {
        return;
    }
    current_ = key;
    restyle();
    emit current_changed(key);
    if (notify) {
        emit changed(key);
    }
}

// Rebuilds both button sheets with the padding chosen at construction. The current key's button
// gets the filled, bold sheet; idle buttons keep their hover and disabled rules. Called after
// every change of current_.
void Segmented::restyle() {
    const QString active =
        QStringLiteral(
            "QPushButton { color: #eaf3ff; background: %1; border: 1px solid %2; border-radius: 7px; "
            "padding: %3; font-size: 13px; font-weight: 600; }")
            .arg(C.BLUE_DIM, C.LINE_HI, padding_);
    const QString idle =
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-radius: 7px; "
                       "padding: %2; font-size: 13px; }"
                       "QPushButton:hover { color: %3; background: rgba(143,192,255,18); }"
                       "QPushButton:disabled { color: %4; background: transparent; }")
            .arg(C.TX_2, padding_, C.TX, C.TX_3);
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it) {
        it.value()->setStyleSheet(it.key() == current_ ? active : idle);
    }
}

// Caption, right-aligned fixed-width edit and unit label share one row. width_ is kept because
// set_value may widen the edit and must be able to shrink it back.
NumberField::NumberField(const QString& label, const QString& unit, int width, const QString& placeholder,
                         QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit), width_(width) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* caption = new QLabel(label);
    caption->setObjectName(QStringLiteral("Dim"));
    const QString small_dim = QStringLiteral("color: %1; font-size: 11px;").arg(C.TX_3);
    // The caption's own sheet wins over the application's #Dim rule, so its text is 11px rather
    // than 12px.
    caption->setStyleSheet(small_dim);
    edit_->setFixedWidth(width);
    edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit_->setPlaceholderText(placeholder);
    // The field takes no dropped text.
    edit_->setAcceptDrops(false);
    auto* unit_label = new QLabel(unit);
    unit_label->setStyleSheet(small_dim);
    row->addWidget(caption);
    row->addWidget(edit_);
    row->addWidget(unit_label);
    // textChanged also fires for setText and clear, so set_value emits changed too.
    connect(edit_, &QLineEdit::textChanged, this, &NumberField::changed);
}

// Gives a value only when the pattern accepts the text and it parses to a finite positive double.
// "5.", ".5" and "2e3" (2000) pass; an empty field, "1.2.3", "0" and "-3" give nothing.
std::optional<double> NumberField::value() const {
    // Optional sign, digits with at most one point, optional exponent: nothing else is a number here
    // (no "inf", "nan" or digit groups).
    static const QRegularExpression DECIMAL(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    // Commas count as decimal points: "1,5" reads as 1.5, and "1,000" becomes "1.000", which is 1.
    const QString text = edit_->text().trimmed().replace(',', '.');
    if (!DECIMAL.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool read = false;
    const double number = text.toDouble(&read);
    // An exponent out of range ("1e999") gives no usable value either.
    if (!read || !std::isfinite(number) || number <= 0.0) {
        return std::nullopt;
    }
    return number;
}

void NumberField::set_value(std::optional<double> value) {
    // Each call first returns the edit to its construction width, so a field widened for a long
    // earlier value shrinks again. nullopt clears the text.
    edit_->setFixedWidth(width_);
    if (!value) {
        edit_->clear();
        return;
    }
    const QString text = num_general(*value);
    edit_->setText(text);
    // A value longer than the field widens it: cut off at the start, "1e-300" would read "-300".
    // What the style puts around the text is what the size hint adds to its seventeen "x".
    edit_->ensurePolished();
    const QFontMetrics metrics(edit_->font());
    // For example, if 'x' is 7px wide and the size hint is 137px, around is 18. A 60px text then
    // needs 78px, and the field takes the larger of that and width_.
    const int around = edit_->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    edit_->setFixedWidth(std::max(width_, metrics.horizontalAdvance(text) + around));
}

// A rule with no selector applies to the edit itself. An empty string drops it, returning the edit
// to the application sheet's look.
void NumberField::set_missing(bool missing) {
    edit_->setStyleSheet(
        missing ? QStringLiteral("border: 1px solid %1; background: rgba(79, 141, 224, 34);").arg(C.BLUE)
                : QString());
}

// Without a title no head is built, which is why set_subtitle checks its label for null. The
// head's fixed vertical policy keeps it one row tall when the card grows.
Card::Card(const QString& title, const QString& subtitle, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!title.isEmpty()) {
        head_ = new QFrame;
        head_->setObjectName(QStringLiteral("CardHead"));
        head_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(head_);
        row->setContentsMargins(20, 13, 20, 13);
        row->setSpacing(12);
        title_label_ = new QLabel(title);
        title_label_->setObjectName(QStringLiteral("CardTitle"));
        // Left empty here. Anything placed in it sits right after the title, before the stretch
        // that pushes the subtitle to the right edge.
        head_slot_ = new QHBoxLayout;
        head_slot_->setContentsMargins(0, 0, 0, 0);
        head_slot_->setSpacing(8);
        subtitle_label_ = new QLabel(subtitle);
        subtitle_label_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(C.TX_3));
        row->addWidget(title_label_);
        row->addLayout(head_slot_);
        row->addStretch();
        row->addWidget(subtitle_label_);
        outer->addWidget(head_);
    }
    // The body has no margins or spacing; content added to it brings its own.
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    outer->addLayout(body_);
}

void Card::set_subtitle(const QString& text) {
    if (subtitle_label_ != nullptr) {
        subtitle_label_->setText(text);
    }
}

// Icon and wrapping text share one row. The text is rich text so that the "<br>" joins from
// set_messages break lines.
WarningBar::WarningBar(QWidget* parent) : QFrame(parent), label_(new QLabel) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(17, 12, 17, 12);
    row->setSpacing(11);
    auto* icon = new QLabel(QStringLiteral("!"));
    icon->setFixedSize(17, 17);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(
        QStringLiteral(
            "color: %1; border: 1px solid %1; border-radius: 8px; font-size: 11px; font-weight: 700;")
            .arg(C.LOW));
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::RichText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop); // beside the icon, however tall the bar
    label_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(C.TX_2));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label_, 1);
}

// An empty list hides the bar. One message gets the translated prefix. Several messages each get a
// "· " bullet and no prefix: ["a", "b"] shows "· a" and "· b" on two lines. Messages are inserted
// as rich text, so markup in them is rendered. Any non-empty list shows the bar.
void WarningBar::set_messages(const QStringList& messages) {
    if (messages.isEmpty()) {
        hide();
        return;
    }
    if (messages.size() == 1) {
        label_->setText(t(QStringLiteral("warn.prefix")) + messages.front());
    } else {
        QStringList lines;
        for (const QString& message : messages) {
            lines << QStringLiteral("· ") + message;
        }
        label_->setText(lines.join(QStringLiteral("<br>")));
    }
    show();
}

// Painted by hand rather than through the style sheet. One colour is used at two alphas, the
// stronger for the 1px outline and the fainter for the fill, on a rectangle rounded by 12px.
void WarningBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(224, 138, 68, 68), 1.0));
    painter.setBrush(QColor(224, 138, 68, 20));
    painter.drawRoundedRect(outline_rect(*this), 12, 12);
}

LampDot::LampDot(std::optional<keenstack::Lamp> lamp, int size, QWidget* parent) : QWidget(parent) {
    // The four extra pixels leave a 2px halo on each side: size 10 gives a 14×14 widget with a
    // 10×10 core.
    setFixedSize(size + 4, size + 4);
    set_lamp(lamp);
}

// The colour string is converted to a QColor once here rather than on every paint. With no lamp,
// C.MID is used.
void LampDot::set_lamp(std::optional<keenstack::Lamp> lamp) {
    lamp_ = lamp;
    color_ = qcolor(lamp ? lamp_color(lamp_key(*lamp)) : QString(C.MID));
    update();
}

// The halo is color_ at alpha 60 over the whole widget. The core is drawn in color_ as it is,
// inset by 2px.
void LampDot::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor halo = color_;
    halo.setAlpha(60);
    painter.setBrush(halo);
    painter.drawEllipse(rect());
    painter.setBrush(color_);
    painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
}

// Holds two alternative contents: empty_box_, the large prompt, and slim_box_, a one-row status.
// set_loaded shows exactly one of them, and the slim box starts hidden. The stretches above and
// below centre whichever is visible.
DropZone::DropZone(const QPixmap& logo, QWidget* parent)
    : QFrame(parent), empty_box_(new QWidget), slim_box_(new QWidget),
      count_label_(styled_label({}, QStringLiteral("color: %1; font-size: 13px;").arg(C.TX))),
      detail_label_(styled_label({}, QStringLiteral("color: %1; font-size: 12px;").arg(C.TX_3))) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 0, 24, 0);
    outer->addStretch();
    outer->addWidget(empty_box_);
    outer->addWidget(slim_box_);
    outer->addStretch();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(empty_box_);
    column->setContentsMargins(0, 48, 0, 52);
    column->setSpacing(18);
    if (!logo.isNull()) {
        // Height is fixed at 88px with the aspect ratio kept. A null logo leaves the column
        // without one.
        const QPixmap scaled = logo.scaledToHeight(88, Qt::SmoothTransformation);
        auto* logo_label = new QLabel;
        logo_label->setPixmap(scaled);
        logo_label->setFixedSize(scaled.size());
        column->addWidget(logo_label, 0, Qt::AlignHCenter);
    }
    auto* headline = new QLabel(t(QStringLiteral("drop.headline")));
    headline->setObjectName(QStringLiteral("H1"));
    headline->setAlignment(Qt::AlignCenter);
    column->addWidget(headline);
    auto* explanation = new QLabel(t(QStringLiteral("drop.text")));
    explanation->setObjectName(QStringLiteral("Sub"));
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    explanation->setFixedWidth(560);
    explanation->ensurePolished(); // the style sheet's font decides the height
    // The minimum height is what the text needs when wrapped at 560px, so squeezing the layout
    // cannot cut lines off.
    explanation->setMinimumHeight(explanation->heightForWidth(560));
    column->addWidget(explanation, 0, Qt::AlignHCenter);
    auto* choose = new QPushButton(t(QStringLiteral("drop.button")));
    choose->setObjectName(QStringLiteral("Primary"));
    choose->setCursor(Qt::PointingHandCursor);
    choose->setMinimumWidth(150);
    // A click is forwarded to files_chosen, as the add-more button's click is to add_more below.
    connect(choose, &QPushButton::clicked, this, &DropZone::files_chosen);
    column->addWidget(choose, 0, Qt::AlignHCenter);
    auto* formats = styled_label(t(QStringLiteral("drop.formats")),
                                 QStringLiteral("color: %1; font-size: 11px;").arg(C.TX_3));
    formats->setAlignment(Qt::AlignCenter);
    column->addWidget(formats);

    auto* row = new QHBoxLayout(slim_box_);
    row->setContentsMargins(0, 13, 0, 13);
    row->setSpacing(14);
    auto* status = new QVBoxLayout;
    status->setSpacing(2);
    count_label_->setTextFormat(Qt::RichText);
    status->addWidget(count_label_);
    status->addWidget(detail_label_);
    row->addLayout(status);
    row->addStretch();
    const QString small = QStringLiteral("color: %1; font-size: 12px;");
    row->addWidget(styled_label(t(QStringLiteral("drop.drag_hint")), small.arg(C.BLUE_HI)));
    row->addWidget(styled_label(t(QStringLiteral("drop.or")), small.arg(C.TX_3)));
    auto* more = new QPushButton(t(QStringLiteral("button.add_more")));
    more->setCursor(Qt::PointingHandCursor);
    connect(more, &QPushButton::clicked, this, &DropZone::add_more);
    row->addWidget(more);
    slim_box_->hide();
}

// A count of 0 shows the big prompt and lets the zone expand. Any other count shows the status row
// and fixes the height, so the zone shrinks to it. Count 1 uses the singular text; 3 is filled
// into "drop.loaded". detail is left untouched while empty.
void DropZone::set_loaded(int count, const QString& detail) {
    empty_ = count == 0;
    empty_box_->setVisible(empty_);
    slim_box_->setVisible(!empty_);
    setSizePolicy(QSizePolicy::Preferred, empty_ ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    if (!empty_) {
        count_label_->setText(count == 1
                                  ? t(QStringLiteral("drop.loaded_one"))
                                  : t(QStringLiteral("drop.loaded"), {{QStringLiteral("count"), count}}));
        detail_label_->setText(detail);
    }
    update();
}

// Repaints only when the state actually changes.
void DropZone::set_hover(bool hover) {
    if (hover != hover_) {
        hover_ = hover;
        update();
    }
}

// When hovered: a stronger blue fill and a solid 1.4px outline. Otherwise: a faint fill and a
// dashed line. Dash lengths are multiples of the pen width, so at 1px this is 5px drawn and a 4px
// gap.
void DropZone::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hover_) {
        painter.setBrush(QColor(79, 141, 224, 42));
        painter.setPen(QPen(qcolor(C.BLUE_HI), 1.4));
    } else {
        painter.setBrush(QColor(143, 192, 255, 10));
        QPen dashed(QColor(143, 192, 255, 48), 1.0);
        dashed.setDashPattern({5.0, 4.0});
        painter.setPen(dashed);
    }
    painter.drawRoundedRect(outline_rect(*this), 16, 16);
}

// score_ starts as a dash and the caption in its single-image form until set_winner or set_single
// runs.
WinnerBox::WinnerBox(QWidget* parent)
    : QFrame(parent), thumbnail_(new QLabel), kicker_(new QLabel(t(QStringLiteral("winner.kicker")))),
      name_(styled_label({}, QStringLiteral("color: %1; font-size: 19px;").arg(C.TX))),
      reason_(styled_label({}, QStringLiteral("color: %1; font-size: 13px;").arg(C.TX_2))),
      score_(new QLabel(QStringLiteral("—"))),
      caption_(
          styled_label(t(QStringLiteral("winner.caption_single")),
                       QStringLiteral("color: %1; font-size: 10px; letter-spacing: 1.6px;").arg(C.TX_3))) {
    setMinimumHeight(118);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(26, 18, 26, 18);
    row->setSpacing(22);

    thumbnail_->setFixedSize(82, 82);
    thumbnail_->setScaledContents(true);
    thumbnail_->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 12px;").arg(C.ACCENT_DIM));
    row->addWidget(thumbnail_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    kicker_->setObjectName(QStringLiteral("Kicker"));
    name_->setTextFormat(Qt::PlainText); // a file name
    reason_->setTextFormat(Qt::RichText);
    reason_->setWordWrap(true);
    texts->addWidget(kicker_);
    texts->addWidget(name_);
    texts->addWidget(reason_);
    row->addLayout(texts, 1);

    auto* scores = new QVBoxLayout;
    scores->setSpacing(4);
    scores->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The large number's font is set directly. set_score's sheet sets only colour, so this font
    // stays in effect.
    score_->setFont(app_font(40.0, QFont::Light));
    score_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    set_score(QStringLiteral("—"), C.ACCENT_HI);
    scores->addWidget(score_);
    auto* caption_row = new QHBoxLayout;
    caption_row->setSpacing(5);
    caption_row->addStretch();
    caption_row->addWidget(caption_);
    caption_row->addWidget(
        new InfoDot(t(QStringLiteral("winner.score_tip_title")), t(QStringLiteral("winner.score_tip"))));
    scores->addLayout(caption_row);
    row->addLayout(scores);
}

// The kicker is set again because set_single replaces it. The reason label is rich text, with
// absolute appended after two spaces. A count of 4 uses the counted caption; 0 or 1 fall back to
// the single-image text.
void WinnerBox::set_winner(const QString& name, const QString& reason, double score, const QPixmap& thumbnail,
                           int count, const QString& absolute) {
    kicker_->setText(t(QStringLiteral("winner.kicker")));
    name_->setText(name);
    QString because = t(QStringLiteral("winner.reason"), {{QStringLiteral("reason"), reason}});
    if (!absolute.isEmpty()) {
        because += QStringLiteral("  ") + absolute;
    }
    reason_->setText(because);
    // num() rounds the exact binary value with ties to even: 98.5 shows 98, 99.5 shows 100.
    set_score(num(score, 0), C.ACCENT_HI);
    caption_->setText(count > 1 ? t(QStringLiteral("winner.caption"), {{QStringLiteral("count"), count}})
                                : t(QStringLiteral("winner.caption_single")));
    set_thumbnail(thumbnail);
    show();
}

// An empty run changes nothing, so the box keeps what it showed. The shown record is the first one
// flagged is_winner, or else the first record. One record, or a record without a valid score, goes
// to set_single. Otherwise set_winner gets the run's reason and the record count. For example,
// three records with the second flagged show the second with count 3.
void WinnerBox::show_run(const RunView& run) {
    const std::vector<Metrics>& records = run.metrics;
    if (records.empty()) {
        return;
    }
    const auto winner =
        std::find_if(records.begin(), records.end(), [](const Metrics& record) { return record.is_winner; });
    const Metrics& shown = winner == records.end() ? records.front() : *winner;
    if (records.size() == 1 || !shown.score_valid) {
        set_single(shown.name, thumb_for(shown), absolute_note(shown, true));
    } else {
        set_winner(shown.name, run.winner_reason, shown.score, thumb_for(shown),
                   static_cast<int>(records.size()), absolute_note(shown, false));
    }
}

// Fills the same slots without a comparison: the reason line shows absolute, or a hint when
// absolute is empty, and the score is a dimmed dash.
void WinnerBox::set_single(const QString& name, const QPixmap& thumbnail, const QString& absolute) {
    kicker_->setText(t(QStringLiteral("winner.single_kicker")));
    name_->setText(name);
    reason_->setText(absolute.isEmpty() ? t(QStringLiteral("winner.single_hint")) : absolute);
    // No number: a single image has nothing to be compared with, and a large 100 would claim otherwise.
    set_score(QStringLiteral("—"), C.TX_3);
    caption_->setText(t(QStringLiteral("winner.no_compare")));
    set_thumbnail(thumbnail);
    show();
}

// Only colour goes in the sheet, which leaves the constructor's 40pt font in effect.
void WinnerBox::set_score(const QString& text, const char* color) {
    score_->setText(text);
    score_->setStyleSheet(QStringLiteral("color: %1;").arg(color));
}

// A null pixmap keeps the previous thumbnail rather than blanking it.
void WinnerBox::set_thumbnail(const QPixmap& thumbnail) {
    if (!thumbnail.isNull()) {
        thumbnail_->setPixmap(thumbnail);
    }
}

// Draws three layers on one rounded path: a diagonal gradient fill, a 2.5px accent strip down the
// left edge that fades to transparent at the bottom, and a 1px outline. The strip is clipped to
// the path so it follows the rounded corners. save and restore lift the clip again before the
// outline is drawn.
void WinnerBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = outline_rect(*this);
    QPainterPath outline;
    outline.addRoundedRect(box, 16, 16);

    QLinearGradient ground(box.topLeft(), box.bottomRight());
    ground.setColorAt(0.0, QColor(26, 60, 46, 205));
    ground.setColorAt(0.55, QColor(26, 32, 48, 185));
    ground.setColorAt(1.0, QColor(18, 26, 40, 175));
    painter.fillPath(outline, ground);

    painter.save();
    painter.setClipPath(outline);
    QLinearGradient strip(box.topLeft(), box.bottomLeft());
    strip.setColorAt(0.0, qcolor(C.ACCENT_HI));
    strip.setColorAt(1.0, QColor(78, 195, 138, 0));
    painter.fillRect(QRectF(box.left(), box.top(), 2.5, box.height()), strip);
    painter.restore();

    painter.setPen(QPen(QColor(78, 195, 138, 82), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

LoupePanel::LoupePanel(QWidget* parent)
    : QFrame(parent), image_(new QLabel),
      name_(styled_label({}, QStringLiteral("color: %1;").arg(C.BLUE_HI), 11.5)),
      text_(styled_label({}, QStringLiteral("color: %1; font-size: 11px;").arg(C.TX_2))) {
    // 228px wide with 14px margins on each side leaves a 200px column, matching the 200×200 image.
    setFixedWidth(228);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(9);

    auto* caption = styled_label(t(QStringLiteral("image.loupe_caption")),
                                 QStringLiteral("color: %1; letter-spacing: 1px;").arg(C.TX_3), 9.5);
    caption->setWordWrap(true);
    column->addWidget(caption);
    image_->setFixedSize(200, 200);
    image_->setScaledContents(true);
    image_->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 9px;").arg(C.LINE_HI));
    column->addWidget(image_);
    name_->setTextFormat(Qt::PlainText); // a file name
    column->addWidget(name_);
    text_->setWordWrap(true);
    column->addWidget(text_);
    column->addStretch();
    auto* hint =
        styled_label(t(QStringLiteral("image.loupe_hint")), QStringLiteral("color: %1;").arg(C.TX_3), 10.5);
    hint->setWordWrap(true);
    column->addWidget(hint);
}

// A null pixmap keeps the previous image. The name is elided in the middle to 196px, so its start
// and end stay visible. The tooltip carries the full name, escaped so it shows literally.
void LoupePanel::set_content(const QPixmap& pixmap, const QString& name, const QString& text) {
    if (!pixmap.isNull()) {
        image_->setPixmap(pixmap);
    }
    name_->ensurePolished(); // the elision needs the label's final font
    name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideMiddle, 196));
    name_->setToolTip(Qt::convertFromPlainText(name));
    text_->setText(text);
}

void LoupePanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(qcolor(C.LINE), 1.0));
    // On the middle of the first pixel column, so the line stays one sharp pixel wide.
    painter.drawLine(QPointF(0.5, 14.0), QPointF(0.5, height() - 14.0));
}

CallToAction::CallToAction(QWidget* parent)
    : QFrame(parent), label_(styled_label({}, QStringLiteral("color: %1;").arg(C.TX), 12.5)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(17, 12, 17, 12);
    row->setSpacing(12);
    // A 19px box with a 9px radius makes the round "i" badge.
    auto* icon = styled_label(QStringLiteral("i"),
                              QStringLiteral("color: #ffffff; background: %1; border-radius: 9px; "
                                             "font-size: 12px; font-weight: 700;")
                                  .arg(C.BLUE));
    icon->setFixedSize(19, 19);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon, 0, Qt::AlignTop);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::RichText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(label_, 1);
}

// The text is shown as rich text, so markup in it is rendered.
void CallToAction::set_text(const QString& text) {
    label_->setText(text);
}

// Drawn the same way as WarningBar's box but in translucent blue: outline and fill at different
// alphas, radius 12.
void CallToAction::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(143, 192, 255, 90), 1.0));
    painter.setBrush(QColor(79, 141, 224, 34));
    painter.drawRoundedRect(outline_rect(*this), 12, 12);
}

} // namespace keenstack::ui
