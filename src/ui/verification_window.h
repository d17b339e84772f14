#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "collect/verification.h"
#include "window/verification_prompt.h"

namespace qm {

class BrowserEngine;
class BrowserPane;

// "需要验证": the marketplace's check in a browser pane, while a run started
// from a window waits. Its cookies go to the requests' store through the
// shared store, so "继续" asks for the refused page with them.
class VerificationWindow : public QWidget, public VerificationPrompt {
    Q_OBJECT
public:
    // The pane, and with it the engine, comes with the first check. A check
    // whose address is not the marketplace's shows `sign_in_address` instead.
    VerificationWindow(BrowserEngine& engine, QWidget* owner,
                       QString sign_in_address = QString::fromUtf8(kMarketplaceSignInPage.data(),
                                                                   kMarketplaceSignInPage.size()));
    ~VerificationWindow() override;

    Choice ask(std::string_view address, const std::function<bool()>& stopped) override;
    void dismiss() override;

    // Null until the first check.
    BrowserPane* pane() const { return pane_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    BrowserEngine& engine_;
    std::unique_ptr<BrowserPane> pane_;
    QString sign_in_address_;
    std::string asked_address_;
    std::optional<Choice> choice_;
};

}  // namespace qm
