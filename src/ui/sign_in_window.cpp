#include "ui/sign_in_window.h"

#include <QLabel>
#include <QPushButton>

#include <ctime>

#include "settings/sign_in_window_settings.h"
#include "web/sign_in_status.h"
#include "ui/browser_pane.h"
#include "ui/form_widgets.h"
#include "ui/qt_text.h"
#include "text/gbk.h"
#include "web/shared_cookies.h"
#include "window/message_box.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

namespace {

constexpr int kClientWidth = 900;
constexpr int kClientHeight = 640;
constexpr int kPaneTop = 40;
constexpr int kMargin = 8;

}  // namespace

SignInWindow::SignInWindow(SharedCookies& cookies, BrowserEngine& engine, MessageBoxes& messages, QWidget* owner,
                           QString address)
    : QWidget(owner, Qt::Window), cookies_(cookies), messages_(messages), address_(std::move(address)), access_(*this) {
    setObjectName(u"登录窗口"_s);
    resize(kClientWidth, kClientHeight);
    setMinimumSize(480, 240);

    auto* status = new QLabel(this);
    status->setObjectName(u"标签状态"_s);
    status->setTextFormat(Qt::PlainText);
    status->setGeometry(kMargin, 8, 560, 24);
    auto* sign_out = new QPushButton(this);
    sign_out->setObjectName(u"按钮退出登录"_s);
    sign_out->setGeometry(kClientWidth - kMargin - 120, 8, 120, 24);
    // Only the start page that this window asks for: not the harvesting one.
    pane_ = create_browser_pane(engine, *this, kPaneTop, {}, false);
    apply_form(*this, access_, sign_in_window_form());

    connect(sign_out, &QPushButton::clicked, this, &SignInWindow::sign_out);
    listener_ = cookies_.add_listener([this] { show_status(); });
    show_status();
}

SignInWindow::~SignInWindow() { cookies_.remove_listener(listener_); }

void SignInWindow::show_status() {
    findChild<QLabel*>(u"标签状态"_s)->setText(from_gbk(sign_in_status(cookies_.cookies())));
}

// A sign-out that could not be written to the file is not done: the next
// start would be signed in again. Say so.
void SignInWindow::sign_out() {
    const CookieSaveResult saved = cookies_.sign_out(std::time(nullptr));
    if (!saved.ok) messages_.show_message(saved.message, "信息："_gbk, MessageIcon::warning);
}

// The sign-in page the first time the window shows; later it stays where the user left it.
void SignInWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (visited_) return;
    visited_ = true;
    pane_->navigate(to_gbk(address_));
}

void SignInWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (auto* button = findChild<QPushButton*>(u"按钮退出登录"_s))
        button->move(width() - kMargin - button->width(), button->y());
}

}  // namespace qm
