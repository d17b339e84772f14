#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "window/verification_prompt.h"

namespace qm {

class BrowserPane;

// "需要验证": the marketplace's check in a browser pane, while a run started
// from a window waits. Its cookies go to the requests' store through the
// shared store, so "继续" asks for the refused page with them.
class VerificationWindow : public QWidget, public VerificationPrompt {
    Q_OBJECT
public:
    explicit VerificationWindow(QWidget* owner);
    ~VerificationWindow() override;

    Choice ask(std::string_view address, const std::function<bool()>& stopped) override;
    void dismiss() override;

    BrowserPane* pane() const { return pane_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<BrowserPane> pane_;
    std::string shown_address_;
    std::optional<Choice> choice_;
};

}  // namespace qm
