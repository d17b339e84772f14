#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "harvest/harvest_report.h"
#include "market/market_rules.h"
#include "settings/form_values.h"

namespace qm {

class MessageBoxes;
class PageCapture;
class WindowAccess;

// What the shop window's buttons take from its form, when pressed.
struct ShopInputs {
    std::string shop_address;  // GBK, as typed
    std::string output_path;   // GBK, as typed
};
ShopInputs shop_inputs_from(const FormValues& values);

// What the shop harvest works on: the shop window (by objectName: its title
// by the window's own name, the start button's caption), its settings, its
// message boxes, and the capture that loads the listing pages in its pane.
struct ShopHarvestEnvironment {
    WindowAccess& window;
    MessageBoxes& messages;
    PageCapture& capture;
    // The user's pause before each listing page ("请求间隔" of the section
    // "网络"), as before review and search pages; it keeps window events
    // running. Tests put one in that only notes its length.
    int request_interval_ms = 0;
    std::function<void(int ms)> pause = {};  // empty: pause_with_events
    // How the marketplace is read; none: the built-in description.
    const MarketRules* rules = nullptr;
    // The shop window's settings as they stand now, asked for when a button
    // is pressed; none: the window's own controls.
    FormSource settings = {};
};

// How the last press of the start button ended.
enum class HarvestEnd {
    none,           // no harvest started yet
    bad_address,    // the shop address lies under neither marketplace
    file_unusable,  // the output file cannot be created; no page was loaded
    no_pages,       // the page count could not be read
    cancelled,      // stopped while the page count was read, before the file was touched
    check,          // the page count met the marketplace's check; no file was touched
    harvested,      // the listing pages were read, all of them or up to a stop (see ShopHarvestReport)
};

// The marketplace's shop listings end at this page, whatever a page claims.
inline constexpr int kMaxShopPages = 100;
// No marketplace listing page holds more entries than this; a longer list is
// read only up to it.
inline constexpr int kMaxListEntries = 10000;

// What the last harvest met besides the IDs it read.
struct ShopHarvestReport {
    int pages_claimed = 0;        // the page indicator's count
    int pages = 0;                // the pages it meant to read (at most kMaxShopPages)
    std::vector<LostPage> lost;   // pages that could not be read
    std::vector<int> cut_pages;   // pages whose list was read only up to kMaxListEntries
    int check_page = 0;           // the page where the marketplace's check ended it; 0: none
    int skipped_links = 0;        // entries whose "id=" held no item ID
    bool file_written = false;
    std::string file_error;       // why the file could not be written (GBK); empty: no failure
    // Whether every page it meant to read was read whole and the file written.
    bool complete() const {
        return lost.empty() && cut_pages.empty() && check_page == 0 && file_error.empty();
    }
};

// Where the shop window's work stands. The start button's caption follows
// a harvest: "开始采集" while idle, counting, and while a harvest still reads
// its page count; "停止" while it reads the listing pages; "正在停止.." once a
// stop is asked for.
enum class ShopHarvestState { idle, counting, reading_page_count, harvesting, stopping };

// The handlers of the shop window's buttons. A press of the start button
// starts a harvest when idle and asks the harvest under way to stop
// otherwise, the page-count step included, which then ends before its file
// is touched. While a count query or a harvest is under way, a count query
// does nothing, and so does the start button during a count query. Never
// copied.
class ShopHarvest {
public:
    explicit ShopHarvest(ShopHarvestEnvironment env);
    ~ShopHarvest();
    ShopHarvest(const ShopHarvest&) = delete;
    ShopHarvest& operator=(const ShopHarvest&) = delete;

    // The list-address template "http://<host>/search.htm?pageNum=*" from
    // the shop address (the window's as it stands now when none is given),
    // into list_template(). A shop under neither marketplace shows the
    // address message and gives false.
    bool prepare_shop_address();
    bool prepare_shop_address(std::string_view shop_address);
    // The window's address text: the shop address as typed until a check
    // turns it into the template, whose "*" stands for the page number.
    const std::string& list_template() const { return list_template_; }

    void click_count();         // 按钮查询宝贝数
    void click_start();         // 按钮开始
    void click_address_help();  // 按钮1

    // Asks the harvest under way to stop, as a press of the start button
    // does: the page-count step at its next pause, the listing after the page
    // in hand. Nothing when no harvest is under way.
    void request_stop();
    // Ends whatever is under way, a count query too. For a closing window.
    void stop();
    ShopHarvestState state() const { return state_; }
    bool busy() const { return state_ != ShopHarvestState::idle; }

    void set_market_rules(const MarketRules* rules) { env_.rules = rules; }

    HarvestEnd last_end() const { return end_; }
    int last_count() const { return count_; }  // IDs read by the last harvest
    const ShopHarvestReport& last_report() const { return report_; }

private:
    void harvest();
    void finish(std::string_view path, const std::string& ids);
    void set_title(std::string_view title);
    const MarketRules& rules() const { return env_.rules ? *env_.rules : built_in_market_rules(); }
    void show(std::string_view text, bool warning = false);

    ShopHarvestEnvironment env_;
    ShopHarvestState state_ = ShopHarvestState::idle;
    std::string list_template_;
    HarvestEnd end_ = HarvestEnd::none;
    int count_ = 0;
    ShopHarvestReport report_;
};

// The item IDs of a listing page's item list, one per line ending in CR LF;
// adds their number to `count`. Reads the "<li>" entries in order, each
// entry's ID from the "id=" parameter of its first link, and stops at the
// first entry that yields none. What follows "id=" is written only when it is
// an item ID (five digits or more); anything else is skipped and counted in
// `skipped`, when given.
std::string extract_shop_item_ids(std::string_view markup, int& count, int* skipped = nullptr,
                                  const ShopRules& rules = built_in_market_rules().shop);

// Whether a text is an item ID: ASCII digits only, at least five of them.
bool is_item_id(std::string_view text);

// The marketplace's check, recognised from a page's summary.
bool is_shop_check(std::string_view summary);

}  // namespace qm
