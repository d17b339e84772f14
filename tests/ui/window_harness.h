#pragma once

// The main window as the app builds it, with message boxes and choosers the
// test answers, and its settings file in a directory of its own.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>

#include "collect/collection_run.h"
#include "fake_desktop.h"
#include "support/recording_message_boxes.h"
#include "settings/settings_file.h"
#include "text/gbk.h"
#include "text/regex_object.h"
#include "ui/browser_engine.h"
#include "ui/cookie_bridge.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/text_dialog.h"
#include "web/shared_cookies.h"
#include "web/web_access.h"

class WindowHarness {
public:
    // The windows' panes go through `pane_proxy`; by default a closed port keeps them offline.
    // `engine_check` says what keeps the engine from starting (the system's check by default).
    explicit WindowHarness(const QString& dir, std::string pane_proxy = "127.0.0.1:9",
                           qm::BrowserEngine::Check engine_check = qm::browser_engine_problem)
        : dir_(dir),
          cookies_(web_, QDir(dir).filePath(QStringLiteral("quillmere-cookies.txt")).toStdString()),
          engine_(std::move(pane_proxy), &messages_, std::move(engine_check)) {
        // As the window program does.
        qm::save_cookies_after_changes(cookies_, messages_, *qApp);
        qm::share_cookies_with_engine(cookies_, engine_);
        open_window();
    }

    // A new window on the same settings file, as after a restart.
    void open_window() {
        run_.reset();
        window_.reset();
        settings_ = std::make_unique<qm::SettingsFile>();
        settings_->open(std::filesystem::path(settings_path().toStdString()));
        window_ = std::make_unique<qm::MainWindow>(*settings_, messages_, desktop_, dialog_args_);
        run_ = std::make_unique<qm::CollectionRun>(
            qm::CollectEnvironment{window_->access(), messages_, web_, regex_, 0});
        window_->set_collection_run(run_.get());
        window_->set_web_access(web_);
        window_->set_shared_cookies(cookies_);
        window_->set_browser_engine(engine_);
    }

    // Shows the window and waits for its first activation (which loads).
    bool show_and_activate() {
        window_->show();
        window_->activateWindow();
        return QTest::qWaitForWindowActive(window_.get()) && window_->settings_loaded();
    }

    QString settings_path() const { return QDir(dir_).filePath(QStringLiteral("主配置文件.ini")); }
    QByteArray settings_bytes() const {
        QFile file(settings_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    template <class W>
    W* control(const char* utf8_name) const {
        return window_->findChild<W*>(QString::fromUtf8(utf8_name));
    }
    // GBK texts through the window interface, as the core sees them.
    std::string text(const char* utf8_name) { return window_->access().text(qm::utf8_to_gbk(utf8_name)); }
    void set_text(const char* utf8_name, const std::string& gbk) {
        window_->access().set_text(qm::utf8_to_gbk(utf8_name), gbk);
    }

    qm::MainWindow& window() { return *window_; }
    qm::RecordingMessageBoxes& messages() { return messages_; }
    FakeDesktop& desktop() { return desktop_; }
    qm::WebAccess& web() { return web_; }
    qm::BrowserEngine& engine() { return engine_; }
    qm::SharedCookies& cookies() { return cookies_; }
    qm::CollectionRun& run() { return *run_; }

private:
    QString dir_;
    qm::RecordingMessageBoxes messages_;
    FakeDesktop desktop_;
    qm::TextDialogArgs dialog_args_;
    qm::WebAccess web_;
    qm::RegexInstances regex_;
    qm::SharedCookies cookies_;
    qm::BrowserEngine engine_;
    std::unique_ptr<qm::SettingsFile> settings_;
    std::unique_ptr<qm::MainWindow> window_;
    std::unique_ptr<qm::CollectionRun> run_;
};
