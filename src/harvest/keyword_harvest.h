#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "harvest/harvest_report.h"
#include "market/market_rules.h"
#include "settings/form_values.h"
#include "text/regex_object.h"

namespace qm {

class VerificationPrompt;

class WindowAccess;
class MessageBoxes;
class WebAccess;

// The search word as the query needs it: ASCII letters and digits stay, every
// other GBK byte becomes "%XX" (upper-case hex).
std::string url_encode(std::string_view text);

// The sort key of an entry of 组合框排序 (0 人气, 1 销量, 2 信用); any other
// position, "no entry" included, gives the first one's.
const std::string& keyword_sort_key(int position, const SearchRules& rules = built_in_market_rules().search);

// The address of result page `page` (from 1) of a keyword search (GBK word).
std::string keyword_search_address(std::string_view keyword, std::string_view sort_key, int page,
                                   const SearchRules& rules = built_in_market_rules().search);

// At most this many result pages per harvest.
inline constexpr int kMaxKeywordPages = 99;

// What a harvest takes from the keyword window's form. The search word is
// taken afresh for every page, the rest once at the start.
struct KeywordInputs {
    std::string output_path;  // GBK, as typed
    int sort_position = 0;    // of 组合框排序; -1: none selected
    int page_count = 0;       // as typed, read as a whole number (not cut)
    std::string keyword;      // GBK
};
KeywordInputs keyword_inputs_from(const FormValues& values);

// What a harvest reads from and writes to: the keyword window (by objectName:
// its title is the progress, the collect button's caption the state), its
// settings, its message boxes, the page fetcher, and the pause before each
// result page. The pause keeps window
// events running; tests put one in that only notes its length.
struct HarvestEnvironment {
    WindowAccess& window;
    MessageBoxes& messages;
    WebAccess& web;
    int request_interval_ms = 0;
    std::function<void(int ms)> pause = {};  // empty: pause_with_events
    // Lets the user pass the marketplace's check and the harvest go on; none
    // in the headless program.
    VerificationPrompt* verification = nullptr;
    // How the marketplace is read; none: the built-in description.
    const MarketRules* rules = nullptr;
    // The keyword window's settings as they stand now, asked for at the
    // start and before every page; none: the window's own controls.
    FormSource settings = {};
};

// What the last harvest did, beyond the file it wrote.
struct HarvestSummary {
    // The harvest started: its file could be written. The file itself is
    // written whole at the end (see file_written).
    bool file_created = false;
    std::string path;  // GBK
    int ids_written = 0;  // IDs read
    bool file_written = false;
    std::string file_error;  // why the file could not be written (GBK); empty: no failure
    std::vector<LostPage> lost;
    // Result pages asked for, one asked for ahead and dropped by a stop included.
    int pages_requested = 0;
    // The result page that came back as the marketplace's verification or
    // login answer (0: none); the harvest ended there.
    int verification_page = 0;
    // Whether every page asked for was read and the file written.
    bool complete() const { return lost.empty() && verification_page == 0 && file_error.empty(); }
};

// Where a keyword harvest stands. The collect button's caption follows it:
// "采集" idle, "停止" running, "等待验证.." while the user passes the
// marketplace's check, "停止中" once a stop is asked for.
enum class KeywordHarvestState { idle, running, waiting_for_check, stopping };

// The collect button's handler. A window calls click_harvest() for every
// click; a click that arrives while a harvest runs (nested, through the
// pending-events hook) asks it to stop, and the harvest ends at its next
// check. Without a request interval the next result page is asked for
// before the current one is read. Never copied.
class KeywordHarvest {
public:
    explicit KeywordHarvest(HarvestEnvironment env);
    KeywordHarvest(const KeywordHarvest&) = delete;
    KeywordHarvest& operator=(const KeywordHarvest&) = delete;

    void click_harvest();
    // Asks a running harvest to end after the entry in hand; sets the
    // stopping caption each time, as a press does. Nothing when idle.
    void request_stop();
    // See HarvestEnvironment::verification.
    void set_verification_prompt(VerificationPrompt* prompt) { env_.verification = prompt; }
    void set_market_rules(const MarketRules* rules) { env_.rules = rules; }

    KeywordHarvestState state() const { return state_; }
    bool running() const { return state_ != KeywordHarvestState::idle; }
    const HarvestSummary& last_summary() const { return summary_; }

private:
    void run();
    std::string keyword_now();
    bool still_running() const { return state_ == KeywordHarvestState::running; }
    void set_state(KeywordHarvestState state);

    HarvestEnvironment env_;
    HarvestSummary summary_;
    KeywordHarvestState state_ = KeywordHarvestState::idle;
    bool reads_window_ = false;  // the settings are the window's own controls
    // An entry's item ID; made once, for every harvest of the window.
    RegexObject id_regex_{RegexObject::Budget::none};
};

}  // namespace qm
