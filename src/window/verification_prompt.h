#pragma once

#include <functional>
#include <string_view>

namespace qm {

// Asks the user to pass the marketplace's verification in a browser pane,
// while a run waits for the page it was refused. The window program shows
// it; the headless programs have none.
class VerificationPrompt {
public:
    enum class Choice { retry, skip };

    virtual ~VerificationPrompt() = default;
    // Shows the check at `address` (GBK), or keeps showing it, and waits while
    // window events run until the user continues or skips; closing the
    // prompt is skipping, and so is `stopped` turning true.
    virtual Choice ask(std::string_view address, const std::function<bool()>& stopped) = 0;
    // The run goes on (or gives up): the prompt goes away.
    virtual void dismiss() = 0;
};

}  // namespace qm
