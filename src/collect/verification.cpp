/*
 * Recognises the marketplace's anti-robot check in a page, finds where the user can pass it, and
 * runs the retry loop around it. VerificationCheck prepares its markers once, while
 * is_verification_page builds a throwaway one for each call. past_verification keeps prompting and
 * fetching again while the answer is still the check. browser_host and
 * is_marketplace_check_address vet an address by its host.
 */
#include "collect/verification.h"

#include "text/gbk.h"
#include "text/text_between.h"
#include "text/text_primitives.h"
#include "web/market_hosts.h"
#include "web/web_access.h"
#include "window/pending_events.h"
#include "window/verification_prompt.h"

namespace qm {

bool is_verification_page(std::string_view page, const VerificationRules& rules) {
    return VerificationCheck(rules).matches(page);
}

VerificationCheck::VerificationCheck(const VerificationRules& rules) {
    for (const std::string& marker : rules.exact_markers) exact_.emplace_back(marker);
    for (const std::string& marker : rules.host_markers) hosts_.emplace_back(marker);
}

bool VerificationCheck::matches(std::string_view page) const {
    for (const ExactMarker& marker : exact_)
        if (marker.find(page) > 0) return true;
    for (const FoldedMarker& marker : hosts_)
        if (marker.find(page) > 0) return true;
    return false;
}

std::string verification_address(std::string_view page, const VerificationRules& rules) {
    std::string url = text_between(page, rules.url_left, rules.url_right);
    // Escaped slashes such as "https:\/\/" become plain ones. The text is kept only when "http",
    // in any case, matches at position 1, so an empty or relative value falls back to the sign-in
    // address.
    url = replace_text(url, "\\/", "/");
    if (find_text(url, "http", 1, true) == 1) return url;
    return rules.sign_in_address;
}

std::string browser_host(std::string_view address) {
    std::string lower(address.substr(0, 8));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    size_t start = 0;
    if (lower.rfind("http://", 0) == 0) start = 7;
    else if (lower.rfind("https://", 0) == 0) start = 8;
    else return {};
    std::string_view authority = address.substr(start);
    authority = authority.substr(0, authority.find_first_of("/\\?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A port, or an IPv6 literal that no marketplace address uses.
    authority = authority.substr(0, authority.find(':'));
    if (!authority.empty() && authority.back() == '.') authority.remove_suffix(1);
    std::string host(authority);
    for (char& c : host) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Anything but a plain host name is no marketplace's.
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return {};
    }
    return host;
}

bool is_marketplace_check_address(std::string_view address) {
    const std::string host = browser_host(address);
    const auto within = [&](std::string_view domain) {
        // A subdomain must meet the domain at a dot, so a host that only ends with the domain's
        // text with another character before it fails.
        return host == domain ||
               (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
    };
    // The check's sign-in also runs on the group's passport site.
    return within(kTaobaoDomain) || within(kTmallDomain) || host == "passport.alibaba.com";
}

std::string past_verification(const GuardedFetch& fetch, const std::string& address, std::string answer,
                              bool& refused) {
    refused = false;
    const VerificationRules& rules = fetch.rules ? *fetch.rules : built_in_market_rules().verification;
    const auto is_check = [&](std::string_view page) {
        return !page.empty() && (fetch.is_check ? fetch.is_check(page) : is_verification_page(page, rules));
    };
    // An empty answer never counts as the check, so an empty second fetch ends the loop below with
    // refused left false and an empty result.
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
        // Only a retry choice with no stop asks for the page again; any other choice leaves the
        // check standing.
        if (choice != VerificationPrompt::Choice::retry || stopped()) break;
        // The page asked for again, with the cookies the pane has now.
        pause_with_events(fetch.request_interval_ms);
        PendingFetch pending = fetch.web.start_fetch(address);
        answer = fetch.web.finish_fetch(pending, nullptr, fetch.stopped);
    }
    // The prompt is dismissed once, however the loop ended.
    if (fetch.prompt) fetch.prompt->dismiss();
    if (is_check(answer)) {
        refused = true;
        return {};
    }
    return answer;
}

}  // namespace qm
