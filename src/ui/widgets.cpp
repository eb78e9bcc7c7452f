// SPDX-License-Identifier: MIT
#include "ui/widgets.h"

#include "i18n/i18n.h"
#include "ui/theme.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace keenstack::ui {

namespace {

QString info_dot_style(const char* color, const char* border) {
    return QStringLiteral("color: %1; border: 1px solid %2; border-radius: 7px;").arg(color, border);
}

} // namespace

InfoDot::InfoDot(const QString& title, const QString& body, QWidget* parent)
    : QLabel(QStringLiteral("i"), parent) {
    setFixedSize(15, 15);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::WhatsThisCursor);
    setFont(app_font(9.0));
    setStyleSheet(info_dot_style(C.TX_3, C.LINE_HI));
    set_text(title, body);
}

void InfoDot::set_text(const QString& title, const QString& body) {
    setToolTip(QStringLiteral("<div style='max-width:320px'><b style='color:%1'>%2</b><br>"
                              "<span style='color:%3'>%4</span></div>")
                   .arg(C.TX, title, C.TX_2, body));
}

void InfoDot::enterEvent(QEnterEvent* event) {
    setStyleSheet(info_dot_style(C.BLUE_HI, C.BLUE));
    QLabel::enterEvent(event);
}

void InfoDot::leaveEvent(QEvent* event) {
    setStyleSheet(info_dot_style(C.TX_3, C.LINE_HI));
    QLabel::leaveEvent(event);
}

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

Segmented::Segmented(const QList<SegmentOption>& options, const QString& current, QWidget* parent,
                     bool compact)
    : QWidget(parent), padding_(compact ? QStringLiteral("5px 10px") : QStringLiteral("6px 15px")) {
    current_ = current.isEmpty() && !options.isEmpty() ? options.front().key : current;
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
        connect(button, &QPushButton::clicked, this, [this, key = option.key] { set_current(key); });
        row->addWidget(button);
        buttons_.insert(option.key, button);
    }
    restyle();
}

void Segmented::set_current(const QString& key, bool notify) {
    if (!buttons_.contains(key) || key == current_) {
        return;
    }
    current_ = key;
    restyle();
    if (notify) {
        emit changed(key);
    }
}

void Segmented::restyle() {
    const QString active =
        QStringLiteral(
            "QPushButton { color: #eaf3ff; background: %1; border: 1px solid %2; border-radius: 7px; "
            "padding: %3; font-size: 13px; font-weight: 600; }")
            .arg(C.BLUE_DIM, C.LINE_HI, padding_);
    const QString idle =
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; border-radius: 7px; "
                       "padding: %2; font-size: 13px; }"
                       "QPushButton:hover { color: %3; background: rgba(143,192,255,18); }")
            .arg(C.TX_2, padding_, C.TX);
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it) {
        it.value()->setStyleSheet(it.key() == current_ ? active : idle);
    }
}

NumberField::NumberField(const QString& label, const QString& unit, int width, const QString& placeholder,
                         QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* caption = new QLabel(label);
    caption->setObjectName(QStringLiteral("Dim"));
    const QString small_dim = QStringLiteral("color: %1; font-size: 11px;").arg(C.TX_3);
    caption->setStyleSheet(small_dim);
    edit_->setFixedWidth(width);
    edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit_->setPlaceholderText(placeholder);
    edit_->setAcceptDrops(false);
    auto* unit_label = new QLabel(unit);
    unit_label->setStyleSheet(small_dim);
    row->addWidget(caption);
    row->addWidget(edit_);
    row->addWidget(unit_label);
    connect(edit_, &QLineEdit::textChanged, this, &NumberField::changed);
}

std::optional<double> NumberField::value() const {
    // Optional sign, digits with at most one point, optional exponent: nothing else is a number here
    // (no "inf", "nan" or digit groups).
    static const QRegularExpression DECIMAL(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString text = edit_->text().trimmed().replace(',', '.');
    if (!DECIMAL.match(text).hasMatch()) {
        return std::nullopt;
    }
    const double number = text.toDouble();
    // An exponent may overflow to infinity, which is no usable optics value.
    if (!(number > 0.0) || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

void NumberField::set_value(std::optional<double> value) {
    if (!value) {
        edit_->clear();
        return;
    }
    QString text = QString::number(*value, 'g', 6);
    if (language() == QLatin1String("de")) {
        text.replace('.', ',');
    }
    edit_->setText(text);
}

void NumberField::set_missing(bool missing) {
    edit_->setStyleSheet(
        missing ? QStringLiteral("border: 1px solid %1; background: rgba(79, 141, 224, 34);").arg(C.BLUE)
                : QString());
}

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

void WarningBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(224, 138, 68, 68), 1.0));
    painter.setBrush(QColor(224, 138, 68, 20));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

Lamp::Lamp(std::optional<keenstack::Lamp> lamp, int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size + 4, size + 4);
    set_lamp(lamp);
}

void Lamp::set_lamp(std::optional<keenstack::Lamp> lamp) {
    lamp_ = lamp;
    color_ = qcolor(lamp ? lamp_color(lamp_key(*lamp)) : QString(C.MID));
    update();
}

void Lamp::paintEvent(QPaintEvent* /*event*/) {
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

} // namespace keenstack::ui
