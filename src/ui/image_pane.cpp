// SPDX-License-Identifier: MIT
#include "ui/image_pane.h"

#include "base/palette.h"
#include "i18n/i18n.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace keenstack::ui {

WindowMode window_mode(const Comparison& comparison, const QString& path) {
    return comparison.rect_is_auto                     ? WindowMode::Auto
           : comparison.per_image_rects.contains(path) ? WindowMode::Single
                                                       : WindowMode::Shared;
}

ImagePane::ImagePane(QWidget* parent) : Card(t("image.card"), QString(), parent) {
    strip_ = new QWidget(this);
    strip_row_ = new QHBoxLayout(strip_);
    strip_row_->setContentsMargins(16, 10, 16, 2);
    strip_row_->setSpacing(8);
    body()->addWidget(strip_);
    auto* view_row = new QHBoxLayout;
    view_row->setContentsMargins(0, 0, 0, 0);
    view_row->setSpacing(0);
    image_view_ = new ImageView(this);
    connect(image_view_, &ImageView::rect_drawn, this, &ImagePane::window_drawn);
    loupe_ = new LoupePanel(this);
    view_row->addWidget(image_view_, 1);
    view_row->addWidget(loupe_);
    body()->addLayout(view_row, 1);

    align_check_ = new QCheckBox(t("image.align"), this);
    align_check_->setChecked(true);
    align_check_->setCursor(Qt::PointingHandCursor);
    align_check_->setToolTip(t("image.align_tip"));
    connect(align_check_, &QCheckBox::toggled, this, &ImagePane::align_toggled);
    only_this_ = new QCheckBox(t("image.only_this"), this);
    only_this_->setCursor(Qt::PointingHandCursor);
    only_this_->setToolTip(t("image.only_this_tip"));
    reset_button_ = new QPushButton(t("image.reset"), this);
    reset_button_->setObjectName("Ghost");
    reset_button_->setCursor(Qt::PointingHandCursor);
    connect(reset_button_, &QPushButton::clicked, this, &ImagePane::reset_requested);
    head_slot()->addWidget(align_check_);
    head_slot()->addWidget(only_this_);
    head_slot()->addWidget(reset_button_);
}

void ImagePane::show_run(const RunView& run) {
    clear_layout(strip_row_);
    thumbs_.clear();
    const std::vector<Metrics>& records = run.metrics;
    strip_->setVisible(records.size() > 1);
    if (records.size() <= 1) {
        return;
    }
    const QString caption = QStringLiteral("color: %1;").arg(C.TX_3);
    strip_row_->addWidget(styled_label(t("image.version"), caption, 11.5, strip_));
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const Metrics& record = records[static_cast<std::size_t>(i)];
        auto* thumb = new Pressable<QLabel>([this, i] { emit image_clicked(i); }, strip_);
        thumb->setFixedSize(38, 38);
        thumb->setScaledContents(true);
        thumb->setPixmap(thumb_for(record));
        thumb->setToolTip(
            Qt::convertFromPlainText(record.name + "\n" + t("col.quality") + ": " + record.quality_label));
        strip_row_->addWidget(thumb);
        thumbs_.append(thumb);
    }
    strip_row_->addWidget(styled_label(t("image.switch_keys"), caption + " font-size: 11px;", strip_));
    strip_row_->addStretch(1);
}

void ImagePane::select(const RunView& run, int index, WindowMode mode) {
    const Metrics& record = run.metrics[static_cast<std::size_t>(index)];
    restyle_thumbs(index);
    const auto image =
        std::find_if(run.images.begin(), run.images.end(),
                     [&record](const LoadedImage& loaded) { return loaded.path == record.path; });
    if (image != run.images.end()) {
        image_view_->set_image(image->preview, QSize(image->width(), image->height()), image->name);
        image_view_->set_rect(record.rect, mode);
    }
    loupe_->set_content(thumb_for(record), QFileInfo(record.name).completeBaseName(), record.verdict);
    set_subtitle({});
}

void ImagePane::clear() {
    clear_layout(strip_row_);
    thumbs_.clear();
    image_view_->clear();
}

void ImagePane::set_align(bool align) {
    // Only the check mark: whoever sets it starts the run that uses it.
    const QSignalBlocker quiet(align_check_);
    align_check_->setChecked(align);
}

bool ImagePane::align() const {
    return align_check_->isChecked();
}

bool ImagePane::only_this() const {
    return only_this_->isChecked();
}

void ImagePane::restyle_thumbs(int selected) {
    for (int i = 0; i < thumbs_.size(); ++i) {
        thumbs_[i]->setStyleSheet(
            i == selected ? QStringLiteral("border: 2px solid %1; border-radius: 8px;").arg(C.ACCENT_HI)
                          : QStringLiteral("border: 1px solid %1; border-radius: 8px;").arg(C.LINE));
    }
}

} // namespace keenstack::ui
