#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "collect/run_context.h"

namespace qm {

class WindowAccess;
class MessageBoxes;
class VerificationPrompt;
class WebAccess;
struct RegexInstances;

// What a collection run reads from and writes to: the main window's controls
// (by objectName), its message boxes, the page fetcher, the three regular
// expressions, and the pause before each review-page request.
struct CollectEnvironment {
    WindowAccess& window;
    MessageBoxes& messages;
    WebAccess& web;
    RegexInstances& regex;
    int request_interval_ms = 0;
    // How the marketplace is read; none: the built-in description.
    const MarketRules* rules = nullptr;
};

// What the last run did, beyond the files it wrote.
struct RunSummary {
    bool item_list_opened = false;
    int files_written = 0;
    int failed_writes = 0;
    std::filesystem::path first_failed_path;
    std::string first_write_error;   // the system's text for it, GBK
    int items_stopped_by_verification = 0;
    // Lines whose item page could not be read, and lines too long to be an
    // item address; the first line numbers of them.
    int failed_items = 0;
    std::vector<int> failed_lines;
    // Of the failed items, those whose item page was read but whose review
    // list, which says it has reviews, gave none.
    int failed_review_lists = 0;
    // The first failed item's line and the step that failed (GBK).
    int first_failed_line = 0;
    std::string first_failed_step;
    // The line whose item was in hand when a stop ended the run; 0 when the
    // run was not stopped.
    int stopped_line = 0;
    bool stopped_item_written = false;

    // Some item could not be read, written or read to its end.
    bool any_failure() const {
        return failed_items > 0 || failed_writes > 0 || items_stopped_by_verification > 0;
    }
};

// The start button's handler. A window calls click_start() for every click;
// a click that arrives while a run is in progress (nested, through the
// pending-events hook) requests a stop. Never copied.
class CollectionRun {
public:
    explicit CollectionRun(CollectEnvironment env);
    CollectionRun(const CollectionRun&) = delete;
    CollectionRun& operator=(const CollectionRun&) = delete;

    void click_start();

    // Applies from the next run on.
    void set_request_interval_ms(int interval_ms) { env_.request_interval_ms = interval_ms; }
    // Lets the user pass the marketplace's check and the run go on (the
    // window program); without one a check ends the item's paging.
    void set_verification_prompt(VerificationPrompt* prompt) { context_.verification = prompt; }
    // How the marketplace is read from the next item on; none: the built-in description.
    void set_market_rules(const MarketRules* rules) { context_.market = rules; }
    bool running() const { return running_; }
    const RunSummary& last_summary() const { return summary_; }

private:
    void run();

    CollectEnvironment env_;
    RunContext context_;
    RunSummary summary_;
    bool running_ = false;
};

}  // namespace qm
