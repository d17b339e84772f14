#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "market/market_rules.h"

namespace qm {

class VerificationPrompt;
class WebAccess;

// Whether a page is the marketplace's anti-robot check or login answer.
bool is_verification_page(std::string_view page,
                          const VerificationRules& rules = built_in_market_rules().verification);

// Where the user passes the check a page stands for: the "url" the answer
// carries, else the marketplace's sign-in page.
std::string verification_address(std::string_view page,
                                 const VerificationRules& rules = built_in_market_rules().verification);

// A page request that may meet the marketplace's check.
struct GuardedFetch {
    WebAccess& web;
    VerificationPrompt* prompt = nullptr;  // none: a check ends the request
    int request_interval_ms = 0;           // also before a request made again
    std::function<bool()> stopped;
    // Shown while the user is asked; called with empty text when that ends.
    std::function<void(std::string_view)> waiting;
    // Whether an answer is the check; empty: is_verification_page.
    std::function<bool(std::string_view)> is_check = {};
    // How the check is told and where it is passed; none: the built-in way.
    const VerificationRules* rules = nullptr;
};

// The page `first_answer` answered for `address`, or, while that is the
// marketplace's check and the user passes it, the page asked for again.
// Empty with `refused` set when the check stands: no prompt, the user
// skipped or closed it, or a stop came.
std::string past_verification(const GuardedFetch& fetch, const std::string& address, std::string first_answer,
                              bool& refused);

}  // namespace qm
