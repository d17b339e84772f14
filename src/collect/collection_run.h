#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "collect/run_context.h"
#include "settings/form_values.h"

namespace qm {

class WindowAccess;
class MessageBoxes;
class ReviewStore;
class VerificationPrompt;
class WebAccess;
struct RegexInstances;

// What a collection run reads from and writes to: the main window (by
// objectName: the start button's caption and the start index, which the run
// reads before every line and writes back), its message boxes, the page
// fetcher, the three regular expressions, and the pause before each
// review-page request.
struct CollectEnvironment {
    WindowAccess& window;
    MessageBoxes& messages;
    WebAccess& web;
    RegexInstances& regex;
    int request_interval_ms = 0;
    // How the marketplace is read; none: the built-in description.
    const MarketRules* rules = nullptr;
    // The main window's settings as they stand now, asked for at the start,
    // before and after every item, and at the end; none: the window's own
    // controls, read afresh each time.
    FormSource settings = {};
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
    // What the review store had to say: why it was not in use, or where a
    // damaged file was kept (GBK); empty when nothing.
    std::string store_notice;
    // The files were made from the store, without a request.
    bool from_store = false;

    // Some item could not be read, written or read to its end.
    bool any_failure() const {
        return failed_items > 0 || failed_writes > 0 || items_stopped_by_verification > 0;
    }
};

// Where a collection run stands. The start button's caption follows it:
// "开始采集" when idle, "正在采集.." and the progress texts while running,
// "正在停止.." once a stop is asked for.
enum class CollectionState { idle, running, stopping };

// The start button's handler. A window calls click_start() for every click;
// a click that arrives while a run is in progress (nested, through the
// pending-events hook) requests a stop. Never copied.
class CollectionRun {
public:
    explicit CollectionRun(CollectEnvironment env);
    CollectionRun(const CollectionRun&) = delete;
    CollectionRun& operator=(const CollectionRun&) = delete;

    void click_start();
    // Asks a run in progress to end at its next stop check; sets the
    // stopping caption each time, as a press does. Nothing when idle.
    void request_stop();

    // Applies from the next run on.
    void set_request_interval_ms(int interval_ms) { env_.request_interval_ms = interval_ms; }
    // Lets the user pass the marketplace's check and the run go on (the
    // window program); without one a check ends the item's paging.
    void set_verification_prompt(VerificationPrompt* prompt) { context_.verification = prompt; }
    // How the marketplace is read from the next item on; none: the built-in description.
    void set_market_rules(const MarketRules* rules) { context_.market = rules; }
    // Keeps every review read, and lets an item cut short continue in a
    // later run; opened at each run's start (a preview leaves it alone).
    void set_review_store(ReviewStore* store) { store_ = store; }
    // Makes the items' files from the store alone, without a request.
    void set_from_store(bool from_store) { from_store_ = from_store; }
    CollectionState state() const { return state_; }
    bool running() const { return state_ != CollectionState::idle; }
    const RunSummary& last_summary() const { return summary_; }

private:
    void run();
    FormValues settings_now() const { return env_.settings(); }

    CollectEnvironment env_;
    RunContext context_;
    RunSummary summary_;
    ReviewStore* store_ = nullptr;
    bool from_store_ = false;
    CollectionState state_ = CollectionState::idle;
};

}  // namespace qm
