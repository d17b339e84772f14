#include "ui/verification_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "ui/browser_pane.h"

using namespace Qt::Literals::StringLiterals;

namespace qm {

namespace {

constexpr int kClientWidth = 820;
constexpr int kClientHeight = 600;

}  // namespace

VerificationWindow::VerificationWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(u"验证窗口"_s);
    setWindowTitle(u"需要验证"_s);
    resize(kClientWidth, kClientHeight);
    auto* line = new QLabel(u"请在下方完成验证，然后点“继续”。"_s, this);
    line->setObjectName(u"标签说明"_s);
    line->setGeometry(8, 8, 560, 24);
    auto* go_on = new QPushButton(u"继续"_s, this);
    go_on->setObjectName(u"按钮继续"_s);
    go_on->setGeometry(kClientWidth - 192, 6, 88, 28);
    auto* skip = new QPushButton(u"跳过"_s, this);
    skip->setObjectName(u"按钮跳过"_s);
    skip->setGeometry(kClientWidth - 96, 6, 88, 28);
    pane_ = create_browser_pane(*this, QRect(8, 40, kClientWidth - 16, kClientHeight - 48), {}, false);
    connect(go_on, &QPushButton::clicked, this, [this] { choice_ = Choice::retry; });
    connect(skip, &QPushButton::clicked, this, [this] { choice_ = Choice::skip; });
}

VerificationWindow::~VerificationWindow() = default;

VerificationPrompt::Choice VerificationWindow::ask(std::string_view address, const std::function<bool()>& stopped) {
    choice_.reset();
    // The same check again keeps the page as the user left it.
    if (address != shown_address_ || !isVisible()) {
        shown_address_ = std::string(address);
        pane_->navigate(address);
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
    shown_address_.clear();
    hide();
}

// Closing the window is skipping.
void VerificationWindow::closeEvent(QCloseEvent* event) {
    choice_ = Choice::skip;
    shown_address_.clear();
    event->accept();
}

}  // namespace qm
