#include "ui/verification_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "collect/verification.h"
#include "ui/browser_pane.h"
#include "ui/place_control.h"
#include "ui/qt_text.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

namespace {

constexpr int kClientWidth = 820;
constexpr int kClientHeight = 600;
// Below the line with the buttons and the line with the address.
constexpr int kPaneTop = 72;
constexpr int kMargin = 8;

QString usual_line() { return u"请在下方完成验证，然后点“继续”。"_s; }

}  // namespace

VerificationWindow::VerificationWindow(BrowserEngine& engine, QWidget* owner, QString sign_in_address)
    : QWidget(owner, Qt::Window), engine_(engine), sign_in_address_(std::move(sign_in_address)) {
    setObjectName(u"验证窗口"_s);
    setWindowTitle(u"需要验证"_s);
    resize(kClientWidth, kClientHeight);
    setMinimumSize(480, 240);
    auto* line = place(new QLabel(usual_line(), this), u"标签说明"_s, kMargin, 8, kClientWidth - 216, 24);
    line->setTextFormat(Qt::PlainText);
    auto* address = place(new QLineEdit(this), u"编辑框地址"_s, kMargin, 40, kClientWidth - 2 * kMargin, 24);
    address->setReadOnly(true);
    auto* go_on = place(new QPushButton(u"继续"_s, this), u"按钮继续"_s, kClientWidth - 192, 6, 88, 28);
    auto* skip = place(new QPushButton(u"跳过"_s, this), u"按钮跳过"_s, kClientWidth - 96, 6, 88, 28);
    connect(go_on, &QPushButton::clicked, this, [this] { choice_ = Choice::retry; });
    connect(skip, &QPushButton::clicked, this, [this] { choice_ = Choice::skip; });
}

VerificationWindow::~VerificationWindow() = default;

VerificationPrompt::Choice VerificationWindow::ask(std::string_view address, const std::function<bool()>& stopped) {
    choice_.reset();
    if (!pane_) pane_ = create_browser_pane(engine_, *this, kPaneTop, {}, false);
    // The same check again keeps the page as the user left it.
    if (address != asked_address_ || !isVisible()) {
        asked_address_ = std::string(address);
        // The address came in a plain-HTTP answer: another site is not opened.
        const bool marketplace = is_marketplace_check_address(address);
        const std::string shown = marketplace ? std::string(address) : to_gbk(sign_in_address_);
        auto* line = findChild<QLabel*>(u"标签说明"_s);
        line->setText(marketplace ? usual_line()
                                  : u"验证的应答指向了别的网站（"_s + from_gbk(browser_host(address)) +
                                        u"），没有打开它；请在下方登录淘宝，然后点“继续”。"_s);
        line->setToolTip(marketplace ? QString() : from_gbk(address));
        findChild<QLineEdit*>(u"编辑框地址"_s)->setText(from_gbk(shown));
        pane_->navigate(shown);
    }
    show();
    raise();
    activateWindow();
    // Window events run while the user works in the pane; a stop press of
    // the run ends the wait as a skip.
    QEventLoop wait;
    QTimer check;
    connect(&check, &QTimer::timeout, &wait, [&] {
        if (choice_ || (stopped && stopped())) wait.quit();
    });
    check.start(20);
    wait.exec();
    return stopped && stopped() ? Choice::skip : choice_.value_or(Choice::skip);
}

void VerificationWindow::dismiss() {
    asked_address_.clear();
    hide();
}

// Closing the window is skipping.
void VerificationWindow::closeEvent(QCloseEvent* event) {
    choice_ = Choice::skip;
    asked_address_.clear();
    event->accept();
}

// The buttons keep to the right edge and the address line to the width; the
// pane follows by itself.
void VerificationWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    findChild<QPushButton*>(u"按钮继续"_s)->move(width() - 192, 6);
    findChild<QPushButton*>(u"按钮跳过"_s)->move(width() - 96, 6);
    findChild<QLabel*>(u"标签说明"_s)->resize(std::max(0, width() - 216), 24);
    findChild<QLineEdit*>(u"编辑框地址"_s)->resize(std::max(0, width() - 2 * kMargin), 24);
}

}  // namespace qm
