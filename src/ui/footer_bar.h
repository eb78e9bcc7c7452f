// SPDX-License-Identifier: MIT
#pragma once

// The band at the foot of the window: the maker's links, About, and the two exports.

#include <QFrame>
#include <QUrl>

class QPushButton;

namespace keenstack::ui {

class FooterBar final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FooterBar)

public:
    /// The exports start disabled (`_build_footer`).
    explicit FooterBar(QWidget* parent = nullptr);

    void set_exports_enabled(bool enabled);

    QPushButton* about_button() const { return about_; }
    QPushButton* csv_button() const { return csv_; }
    QPushButton* html_button() const { return html_; }

signals:
    /// A link was clicked; the owner opens it, so that every link goes to the browser by one road.
    void link_activated(const QUrl& url);
    void about_requested();
    void csv_requested();
    void html_requested();

private:
    QPushButton* about_ = nullptr;
    QPushButton* csv_ = nullptr;
    QPushButton* html_ = nullptr;
};

} // namespace keenstack::ui
