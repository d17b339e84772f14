#pragma once

#include <string>
#include <string_view>

#include "market/market_rules.h"

namespace qm {

class MessageBoxes;
class PageCapture;
class WindowAccess;

// What the shop harvest works on: the shop window's controls (by objectName,
// its title by the window's own name), its message boxes, and the capture
// that loads the listing pages in its pane.
struct ShopHarvestEnvironment {
    WindowAccess& window;
    MessageBoxes& messages;
    PageCapture& capture;
    // How the marketplace is read; none: the built-in description.
    const MarketRules* rules = nullptr;
};

// How the last press of the start button ended.
enum class HarvestEnd {
    none,           // no harvest started yet
    bad_address,    // the shop address lies under neither marketplace
    file_unusable,  // the output file cannot be created; no page was loaded
    no_pages,       // the page count could not be read
    cancelled,      // stopped while the page count was read, before the file was touched
    harvested,      // the listing pages were read, all of them or up to a stop
};

// The handlers of the shop window's buttons. The start button's caption is
// the state of a harvest: "开始采集" starts one, any other caption stops it.
// While a count query or a harvest is under way, a count query does
// nothing; a press of the start button while the page count is read ends
// that harvest before its file is touched. Never copied.
class ShopHarvest {
public:
    explicit ShopHarvest(ShopHarvestEnvironment env);
    ShopHarvest(const ShopHarvest&) = delete;
    ShopHarvest& operator=(const ShopHarvest&) = delete;

    // The list-address template "http://<host>/search.htm?pageNum=*" from
    // the shop address, into the capture's current address. A shop under
    // neither marketplace shows the address message and gives false.
    bool prepare_shop_address();

    void click_count();         // 按钮查询宝贝数
    void click_start();         // 按钮开始
    void click_address_help();  // 按钮1

    // Ends whatever is under way: a count query and the page-count step at
    // their next pause, a harvest after the page in hand. For a closing window.
    void stop();
    bool busy() const { return work_ != Work::idle; }

    void set_market_rules(const MarketRules* rules) { env_.rules = rules; }

    HarvestEnd last_end() const { return end_; }
    int last_count() const { return count_; }  // IDs written by the last harvest

private:
    enum class Work { idle, counting, page_count, harvesting };

    void harvest();
    void set_title(std::string_view title);
    const MarketRules& rules() const { return env_.rules ? *env_.rules : built_in_market_rules(); }
    void show(std::string_view text);

    ShopHarvestEnvironment env_;
    Work work_ = Work::idle;
    HarvestEnd end_ = HarvestEnd::none;
    int count_ = 0;
};

// The item IDs of a listing page's item list, one per line ending in CR LF;
// adds their number to `count`. Reads the "<li>" entries in order, each
// entry's ID from the "id=" parameter of its first link, and stops at the
// first entry that yields none.
std::string extract_shop_item_ids(std::string_view markup, int& count,
                                  const ShopRules& rules = built_in_market_rules().shop);

// Whether a file can be written at that path (GBK) without creating or
// changing anything: an existing file that opens for writing, or a new name
// in a folder that can be written.
bool file_can_be_created(std::string_view path);

}  // namespace qm
