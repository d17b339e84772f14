#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "market/market_rules.h"
#include "text/text_primitives.h"

namespace qm {

class VerificationPrompt;
class WebAccess;

// Whether a page is the marketplace's anti-robot check or login answer.
bool is_verification_page(std::string_view page,
                          const VerificationRules& rules = built_in_market_rules().verification);

// is_verification_page with the rules' markers planned once, for a run that
// asks it of every page.
class VerificationCheck {
public:
    explicit VerificationCheck(const VerificationRules& rules);
    bool matches(std::string_view page) const;

private:
    std::vector<ExactMarker> exact_;
    std::vector<FoldedMarker> hosts_;  // host names, letter case ignored
};

// Where the user passes the check a page stands for: the "url" the answer
// carries, else the marketplace's sign-in page.
std::string verification_address(std::string_view page,
                                 const VerificationRules& rules = built_in_market_rules().verification);

// The marketplace's sign-in page, where a check that names no address of the
// marketplace's is passed instead.
inline constexpr std::string_view kMarketplaceSignInPage = "https://login.taobao.com/member/login.jhtml";

// The lower-case host an "http://" or "https://" address names, read as a
// browser reads it (a user part before "@" and a port are not the host; "\"
// ends the host like "/"); empty for any other address.
std::string browser_host(std::string_view address);

// Whether a check's address may be opened in a pane: the answer that names it
// came over plain HTTP, so only the marketplace's own sites (taobao.com,
// tmall.com and their subdomains) and the sign-in site its check uses.
bool is_marketplace_check_address(std::string_view address);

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
