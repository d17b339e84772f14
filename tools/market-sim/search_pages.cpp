/*
 * Builds the keyword search result page as UTF-8 HTML. search_page turns the "s" offset into a
 * page step, cuts that step's tokens with page_of, and renders them as a list block, a grid block
 * or both. entry_links turns each token into markup, using the shared item_link and item_title
 * helpers. A null search gives the no-result page.
 */
#include "search_pages.h"

#include <algorithm>
#include <vector>

#include "market_pages.h"

namespace qm::sim::pages {

namespace {

// True only for a non-empty run of ASCII digits, so an empty variant adds no second link.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The links of one entry, from its token (see Search).
std::string entry_links(std::string_view token, const Fixture& fixture) {
    // A "-" token is an advertisement: a fixed link that carries no item id.
    if (token == "-")
        return "<a href=\"http://click.simba.taobao.com/cc_im?p=%C5%AE%D7%B0&s=1\" target=\"_blank\">掌柜热卖</a>";
    // The token splits at its first colon, so "1003:9001" gives id 1003 and variant 9001. Without
    // a colon the whole token is the id.
    const size_t colon = token.find(':');
    const std::string_view id = token.substr(0, colon);
    const std::string_view variant = colon == std::string_view::npos ? "" : token.substr(colon + 1);
    std::string link = item_link(id, fixture);
    // "caps" rewrites the last "id=" of the link, turning "item.htm?id=1002" into
    // "item.htm?ID=1002".
    if (variant == "caps") link.replace(link.rfind("id="), 3, "ID=");
    std::string out = "<a href=\"" + link + "\" target=\"_blank\">" + html_text(item_title(id, fixture)) + "</a>";
    // A digit variant appends a second link, so its id follows the item's own id in the markup.
    if (all_digits(variant))
        out += "<a class=\"same\" href=\"http://s.taobao.com/search?type=samestyle&amp;id=" + std::string(variant) +
               "\">找同款</a>";
    return out;
}

// Entries `first` to `first + per_page` of a list, those that exist.
std::vector<std::string> page_of(const std::vector<std::string>& tokens, size_t first, int per_page) {
    // Both bounds are clamped to the list size, so a step past the end gives an empty page: with 5
    // tokens and first 40, begin and end are both 5.
    const size_t begin = std::min(tokens.size(), first);
    const size_t end = std::min(tokens.size(), first + static_cast<size_t>(per_page));
    return {tokens.begin() + static_cast<std::ptrdiff_t>(begin), tokens.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::string list_block(const std::vector<std::string>& tokens, std::string_view q, const Fixture& fixture) {
    const std::string quote(q);
    // q is a double quote or empty. Only these outer classes use it; the summary and price classes
    // stay quoted.
    std::string out = "<div class=\"m-itemlist\">\n<ul class=" + quote + "list-view-enlarge-4pic clearfix" + quote +
                      ">\n";
    for (const std::string& token : tokens)
        out += "<li class=" + quote + "list-item" + quote + "><h3 class=\"summary\">" + entry_links(token, fixture) +
               "</h3><div class=\"price\"><em>99.00</em></div></li>\n";
    return out + "</ul>\n<!-- end list view -->\n</div>\n";
}

std::string grid_block(const std::vector<std::string>& tokens, std::string_view q, const Fixture& fixture) {
    const std::string quote(q);
    std::string out = "<div class=" + quote + "row grid-view" + quote + ">\n";
    for (const std::string& token : tokens)
        out += "<div class=" + quote + "col item icon-datalink" + quote + " data-category=\"auctions\">" +
               entry_links(token, fixture) + "<span class=\"price\">99.00</span></div>\n";
    return out + "</div>\n<!--结果内容区-->\n";
}

}  // namespace

std::string search_page(const Search* search, std::string_view keyword, int offset, const Fixture& fixture) {
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"gbk\" /><title>" + html_text(keyword) +
                       " - 淘宝网搜索</title></head><body>\n<div class=\"site-nav\"><a href=\"http://login.taobao.com/"
                       "member/login.jhtml\">亲，请登录</a></div>\n<div class=\"m-header\">搜索：" +
                       html_text(keyword) + "</div>\n";
    if (!search) return page + "<div class=\"no-result\">没有找到与“" + html_text(keyword) +
                        "”相关的宝贝</div>\n</body></html>\n";
    const std::string_view q = search->unquoted ? "" : "\"";
    // A step is 40 in the "s" value whatever per_page is. With per_page 10, s=80 gives step 2,
    // first 20 and entries 20 to 29. s=50 falls in step 1, and a negative offset acts as 0.
    const size_t step = offset < 0 ? 0 : static_cast<size_t>(offset) / 40;
    const size_t first = step * static_cast<size_t>(search->per_page);
    const auto entries = page_of(search->item_ids, first, search->per_page);
    if (search->both) {
        // The grid block pages grid_ids with the same first index, so both blocks advance
        // together.
        page += grid_block(page_of(search->grid_ids, first, search->per_page), q, fixture);
        page += list_block(entries, q, fixture);
    } else if (search->grid) {
        page += grid_block(entries, q, fixture);
    } else {
        page += list_block(entries, q, fixture);
    }
    // The page total counts item_ids only, in every layout.
    page += "<div class=\"page-bottom\">共 " + std::to_string(page_count(search->item_ids.size(), search->per_page)) +
            " 页</div>\n</body></html>\n";
    return page;
}

}  // namespace qm::sim::pages
