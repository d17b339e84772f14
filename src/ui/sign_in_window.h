#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "ui/qt_window_access.h"

namespace qm {

class BrowserEngine;
class BrowserPane;
class MessageBoxes;
class SharedCookies;

// The marketplace's sign-in page; a program's tests reach the simulated one
// over plain HTTP.
inline constexpr char kSignInAddress[] = "https://login.taobao.com/member/login.jhtml";

// The window "登录淘宝": a browser pane on the marketplace's sign-in page,
// where the user signs in by hand once (its checks refuse scripts); the
// cookies it sets go into the store every request shares. A status line
// says who is signed in, and "退出登录" drops the marketplace's cookies
// everywhere. Owned by the main window, not modal; closing only hides it.
class SignInWindow : public QWidget {
    Q_OBJECT
public:
    SignInWindow(SharedCookies& cookies, BrowserEngine& engine, MessageBoxes& messages, QWidget* owner,
                 QString address = QString::fromUtf8(kSignInAddress));
    ~SignInWindow() override;

    WindowAccess& access() { return access_; }
    BrowserPane& pane() { return *pane_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void show_status();
    void sign_out();

    SharedCookies& cookies_;
    MessageBoxes& messages_;
    int listener_ = -1;
    QString address_;
    QtWindowAccess access_;
    std::unique_ptr<BrowserPane> pane_;
    bool visited_ = false;
};

}  // namespace qm
