#include "collect/verification.h"

#include "text/gbk.h"
#include "text/text_between.h"
#include "text/text_primitives.h"
#include "web/web_access.h"
#include "window/pending_events.h"
#include "window/verification_prompt.h"

namespace qm {

bool is_verification_page(std::string_view page, const VerificationRules& rules) {
    for (const std::string& marker : rules.exact_markers)
        if (find_text(page, marker) > 0) return true;
    for (const std::string& marker : rules.host_markers)
        if (find_text(page, marker, 1, true) > 0) return true;
    return false;
}

std::string verification_address(std::string_view page, const VerificationRules& rules) {
    std::string url = text_between(page, rules.url_left, rules.url_right);
    url = replace_text(url, "\\/", "/");
    if (find_text(url, "http", 1, true) == 1) return url;
    return rules.sign_in_address;
}

std::string past_verification(const GuardedFetch& fetch, const std::string& address, std::string answer,
                              bool& refused) {
    refused = false;
    const VerificationRules& rules = fetch.rules ? *fetch.rules : built_in_market_rules().verification;
    const auto is_check = [&](std::string_view page) {
        return !page.empty() && (fetch.is_check ? fetch.is_check(page) : is_verification_page(page, rules));
    };
    if (!is_check(answer)) return answer;
    const auto stopped = [&] { return fetch.stopped && fetch.stopped(); };
    const auto waiting = [&](std::string_view text) {
        if (fetch.waiting) fetch.waiting(text);
    };
    while (is_check(answer)) {
        if (!fetch.prompt || stopped()) break;
        waiting("等待验证.."_gbk);
        const auto choice = fetch.prompt->ask(verification_address(answer, rules), stopped);
        waiting({});
        if (choice != VerificationPrompt::Choice::retry || stopped()) break;
        // The page asked for again, with the cookies the pane has now.
        pause_with_events(fetch.request_interval_ms);
        PendingFetch pending = fetch.web.start_fetch(address);
        answer = fetch.web.finish_fetch(pending, nullptr, fetch.stopped);
    }
    if (fetch.prompt) fetch.prompt->dismiss();
    if (is_check(answer)) {
        refused = true;
        return {};
    }
    return answer;
}

}  // namespace qm
