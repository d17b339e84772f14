#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Everything the programs read from or ask of the marketplace: the addresses
// they request (templates with placeholders such as "{商品ID}") and the text
// markers around every field they cut out of its pages. A default-made
// description is the built-in one; the user's rules file may override any
// entry by name (rules_file.h). All texts are GBK.

// The item page: where it is, how a Taobao address forwards to Tmall, and
// where the seller ID and the title stand.
struct ItemPageRules {
    std::string taobao_address;  // {商品ID}
    std::string tmall_address;   // {商品ID}
    // The exact script with which the Taobao item page forwards to Tmall.
    std::string tmall_redirect;
    std::string seller_left, seller_right;
    // Tried when the first pair finds nothing.
    std::string seller_left_2, seller_right_2;
    std::string title_left;
    // The title's ending tells a Tmall page from a Taobao one.
    std::string tmall_title_right, taobao_title_right;
};

// One marketplace's review list: its address, its records, their fields and
// the rules that end the paging.
struct ReviewListRules {
    std::string address;  // {商品ID} {卖家ID} {页码}, Taobao also {评论类型}
    std::string record_left, record_right;
    std::string content_left, content_right;
    std::string buyer_left, buyer_right;
    std::string date_left, date_right;
    // Where the bought variant's attributes stand; without markers the whole
    // record is searched for them.
    std::string attribute_left, attribute_right;
    // How the list writes a line break inside a review; read as CR LF.
    std::string line_break;
    // How many reviews the list says the item has: a page that answers with
    // a number above 0 and gives no record is not an item without reviews.
    std::string total_left, total_right;
    // A page holding this ends the list; empty: none.
    std::string end_mark;
    // A page whose first record is the previous page's first ends the list.
    bool ends_on_repeated_first = false;
    // "rateType" for 全部, 好评, 中评, 差评, 追评 (Taobao only).
    std::array<std::string, 5> type_codes;
};

// The keyword search's result pages.
struct SearchRules {
    std::string address;                   // {关键词} {排序} {偏移}
    std::array<std::string, 3> sort_keys;  // 人气, 销量, 信用
    int page_step = 0;                     // the offset grows by this much per page
    // Markers as stored: two apostrophes stand for each double quote.
    std::string list_block_left, list_block_right, list_entry_left, list_entry_right;
    std::string grid_block_left, grid_block_right, grid_entry_left, grid_entry_right;
};

// An element of a page shown in the browser pane: its tag and a text its
// class name contains.
struct ElementRule {
    std::string tag;
    std::string class_text;
};

// The shop's listing pages, read through the browser pane.
struct ShopRules {
    std::string list_address;      // {店铺} {页码}
    ElementRule page_count;        // its text is "1/N"
    std::string page_count_strip;  // removed from that text before reading N
    ElementRule item_list;
    ElementRule result_count;  // holds the shop's item count
    std::string count_left, count_right;
    std::string entry_left, entry_right;
    std::string link_left, link_right;
    std::string id_left, id_right;
};

// What tells the marketplace's check or sign-in answer from a page.
struct VerificationRules {
    std::vector<std::string> exact_markers;  // letter case counts
    std::vector<std::string> host_markers;   // ASCII letter case ignored
    std::string url_left, url_right;         // where the answer names its check
    std::string sign_in_address;             // when it names none
};

struct MarketRules {
    MarketRules();  // the built-in description

    ItemPageRules item;
    ReviewListRules tmall_reviews;
    ReviewListRules taobao_reviews;
    SearchRules search;
    ShopRules shop;
    VerificationRules verification;
};

// The built-in description, for callers given none.
const MarketRules& built_in_market_rules();

// An address template with every "{name}" replaced by its value.
struct Placeholder {
    std::string_view name;  // GBK, with its braces
    std::string_view value;
};
std::string fill_address(std::string_view address_template,
                         std::initializer_list<Placeholder> values);

// The placeholders' names, GBK with braces.
const std::string& placeholder_item_id();
const std::string& placeholder_seller_id();
const std::string& placeholder_page();
const std::string& placeholder_review_type();
const std::string& placeholder_keyword();
const std::string& placeholder_sort();
const std::string& placeholder_offset();
const std::string& placeholder_shop();

}  // namespace qm
