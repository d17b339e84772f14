#pragma once

#include <functional>
#include <string_view>

#include "collect/verification.h"
#include "market/market_rules.h"
#include "text/random_source.h"

namespace qm {

class StepLog;
class ReviewStore;
class VerificationPrompt;
class WebAccess;
struct RegexInstances;

// The state of one collection run, shared by the per-item routine and the
// review-page loops it calls. Made once by the run's owner and never copied.
struct RunContext {
    RunContext(WebAccess& web_access, RegexInstances& regex_instances)
        : web(web_access), regex(regex_instances) {}
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    WebAccess& web;
    RegexInstances& regex;

    // Set by a second click on the start button; never cleared during a run.
    bool stop_requested = false;
    int files_written = 0;
    // Shows a progress text as the start button's caption; may be empty.
    std::function<void(std::string_view)> set_status;

    // Pause before each review-page request, in milliseconds, so a run can
    // stay under the marketplace's rate limit. Window events keep running.
    int request_interval_ms = 0;
    // Items whose paging ended because the marketplace answered with its
    // verification or login page instead of reviews.
    int items_stopped_by_verification = 0;
    // Lets the user pass the marketplace's check and the run go on; none in
    // the headless programs.
    VerificationPrompt* verification = nullptr;
    // Every review read is kept here and an item cut short continues from
    // where it stopped; none when the store is not in use.
    ReviewStore* store = nullptr;
    // Items are made from the store alone, without a request.
    bool from_store = false;
    // The run's own random numbers (title rebuild, template pieces, content
    // shuffle). Rendering seeds it from the clock; tests that seed it
    // themselves switch this off.
    RandomSource random;
    bool seed_random_from_clock = true;

    // How the marketplace is read; none: the built-in description.
    const MarketRules* market = nullptr;
    const MarketRules& rules() const { return market ? *market : built_in_market_rules(); }
    // Hears every step of an item (the diagnosis); GBK lines. Empty: only
    // the step that failed is kept.
    std::function<void(std::string_view)> trace;
    // The step log of the item in hand; set by collect_item while it runs.
    StepLog* steps = nullptr;

    // For page waits: once a stop is requested, a page still awaited is given up.
    std::function<bool()> stop_check() const {
        return [this] { return stop_requested; };
    }

    // A page request of this run that may meet the marketplace's check.
    GuardedFetch guarded_fetch() {
        return {web, verification, request_interval_ms, stop_check(),
                [this](std::string_view text) {
                    if (!text.empty()) status(text);
                },
                {}, &rules().verification};
    }

    void status(std::string_view text) {
        if (set_status) set_status(text);
    }
};

}  // namespace qm
