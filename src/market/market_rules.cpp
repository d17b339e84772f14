/*
 * Builds the built-in marketplace description and fills address templates. The constructor
 * assembles every address from host constants, a path and placeholder names, and sets the text
 * markers. built_in_market_rules keeps one such description for the whole program. fill_address
 * turns a template and its placeholder values into a request address, stepping over bytes that
 * cannot start a GBK character.
 */
#include "market/market_rules.h"

#include <cstring>

#include "text/gbk.h"
#include "text/text_primitives.h"
#include "web/market_hosts.h"

namespace qm {

namespace {

std::string on_host(std::string_view host, std::string_view rest) {
    std::string address = "http://";
    address += host;
    address += rest;
    return address;
}

}  // namespace

// Each placeholder name is the GBK form of its braced text; rules_file checks templates against
// these names and fill_address matches them byte for byte, so a template must spell a name exactly
// like this.
const std::string& placeholder_item_id() {
    return "{商品ID}"_gbk;
}
const std::string& placeholder_seller_id() {
    return "{卖家ID}"_gbk;
}
const std::string& placeholder_page() {
    return "{页码}"_gbk;
}
const std::string& placeholder_review_type() {
    return "{评论类型}"_gbk;
}
const std::string& placeholder_keyword() {
    return "{关键词}"_gbk;
}
const std::string& placeholder_sort() {
    return "{排序}"_gbk;
}
const std::string& placeholder_offset() {
    return "{偏移}"_gbk;
}
const std::string& placeholder_shop() {
    return "{店铺}"_gbk;
}

MarketRules::MarketRules() {
    const std::string tmall_item_page = on_host(kTmallItemHost, "/item.htm");
    item.taobao_address = on_host(kTaobaoItemHost, "/item.htm?id=") + placeholder_item_id();
    item.tmall_address = tmall_item_page + "?id=" + placeholder_item_id();
    // The redirect marker embeds the item page address twice, so changing the host constant also
    // changes this marker.
    item.tmall_redirect = "<script>(function(){if('" + tmall_item_page +
                          "'){window.location.href='" + tmall_item_page +
                          "'+window.location.search;}})()</script>";
    item.seller_left = "userid: '";
    item.seller_right = "'";
    item.seller_left_2 = "userid=";
    item.seller_right_2 = ";";
    item.title_left = "<title>";
    // The title ending joins the domain constant with GBK text, so it is built at run time rather
    // than written as one literal.
    item.tmall_title_right = "-" + std::string(kTmallDomain) + "天猫</title>"_gbk;
    item.taobao_title_right = "-淘宝网</title>"_gbk;

    ReviewListRules& tmall = tmall_reviews;
    tmall.address = on_host(kTmallRateHost, "/list_detail_rate.htm?itemId=") +
                    placeholder_item_id() + "&spuId=&sellerId=" + placeholder_seller_id() +
                    "&order=0&forShop=1&append=0&currentPage=" + placeholder_page() +
                    "&ismore=1&content=1";
    tmall.record_left = "{\"aliMallSeller\"";
    tmall.record_right = "\"userVipPic\":\"\"}";
    tmall.content_left = "\"rateContent\":\"";
    tmall.content_right = "\",\"rateDate\"";
    tmall.buyer_left = "\"displayUserNick\":\"";
    tmall.buyer_right = "\"";
    tmall.date_left = "\"rateDate\":\"";
    tmall.date_right = "\"";
    tmall.attribute_left = "\"auctionSku\":\"";
    tmall.attribute_right = "\"";
    tmall.review_id_left = "\"id\":";
    tmall.review_id_right = ",";
    // The C++ escapes leave backslashes in the marker itself, so it matches the escaped line break
    // as the response text writes it, not a real CR or LF; the same holds for the other list's
    // marker.
    tmall.line_break = "\\\\r\\\\n";
    tmall.total_left = "\"total\":";
    tmall.total_right = ",";
    // This list's end_mark is left empty, so this flag is what ends its paging; the other list
    // ends on its end mark instead.
    tmall.ends_on_repeated_first = true;

    ReviewListRules& taobao = taobao_reviews;
    taobao.address = on_host(kTaobaoRateHost, "/feedRateList.htm?userNumId=") +
                     placeholder_seller_id() + "&auctionNumId=" + placeholder_item_id() +
                     "&siteID=7&currentPageNum=" + placeholder_page() +
                     "&rateType=" + placeholder_review_type() +
                     "&orderType=sort_weight&showContent=1&attribute=&callback=jsonp_reviews_list";
    taobao.record_left = "{\"append\":";
    taobao.record_right = "\"validscore\":";
    taobao.content_left = "\"content\":\"";
    taobao.content_right = "\",\"";
    taobao.buyer_left = "\"nick\":\"";
    taobao.buyer_right = "\"";
    taobao.date_left = "\"date\":\"";
    taobao.date_right = "\"";
    taobao.review_id_left = "\"rateId\":";
    taobao.review_id_right = ",";
    taobao.line_break = "<br/>\\n";
    taobao.total_left = "\"total\":";
    taobao.total_right = ",";
    taobao.end_mark = ",\"comments\":null})";
    taobao.ends_on_repeated_first = false;
    // Slots follow the header's order 全部, 好评, 中评, 差评, 追评; the empty first code sends rateType with
    // no value.
    taobao.type_codes = {"", "1", "0", "-1", "2"};

    search.address = on_host(kTaobaoSearchHost, "/search?&style=grid&q=") + placeholder_keyword() +
                     "&sort=" + placeholder_sort() +
                     "&bcoffset=1&newpre=null&s=" + placeholder_offset();
    search.sort_keys = {"renqi-desc", "sale-desc", "credit-desc"};
    // Consecutive result pages differ by 40 in the {偏移} value.
    search.page_step = 40;
    search.list_block_left = "<ul class=''list-view-enlarge-4pic";
    search.list_block_right = "<!-- end list view -->";
    search.list_entry_left = "<li class=''list-item";
    search.list_entry_right = "</li>";
    search.grid_block_left = "<div class=''row grid-view''";
    search.grid_block_right = "<!--结果内容区-->"_gbk;
    search.grid_entry_left = "<div class=''col item icon-datalink''";
    search.grid_entry_right = "</div>";

    // Unlike the other addresses this one has no host constant: {店铺} stands for the host itself,
    // which is why the rules file accepts it where a marketplace host is expected.
    shop.list_address =
        "http://" + placeholder_shop() + "/search.htm?pageNum=" + placeholder_page();
    shop.page_count = {"span", "page-info"};
    // Removing it from the indicator's text leaves the page count, e.g. "1/37" gives "37".
    shop.page_count_strip = "1/";
    shop.item_list = {"ul", "shop-list"};
    shop.result_count = {"div", "search-result"};
    shop.count_left = "共搜索到 "_gbk;
    shop.count_right = " 个符合条件的商品"_gbk;
    shop.entry_left = "<li>";
    shop.entry_right = "</li>";
    shop.link_left = "href=\"";
    shop.link_right = "\"";
    // An entry's ID is what lies between "id=" and the next "&" within its link.
    shop.id_left = "id=";
    shop.id_right = "&";

    verification.exact_markers = {"rgv587_flag", "亲，小二正忙"_gbk};
    verification.host_markers = {"sec.taobao.com", "login.taobao.com"};
    verification.url_left = "\"url\":\"";
    verification.url_right = "\"";
    verification.sign_in_address = "https://login.taobao.com/member/login.jhtml";
}

const MarketRules& built_in_market_rules() {
    // A function-local static: built once on the first call, with the initialisation the language
    // makes thread-safe, and shared by every caller.
    static const MarketRules rules;
    return rules;
}

std::string fill_address(std::string_view address_template,
                         std::initializer_list<Placeholder> values) {
    // One pass over the template: a value is never searched for placeholders
    // (an item line is put in as it stands, braces and all), and a "{" that
    // is the second byte of a character is not one. Such a "{" follows an
    // odd run of bytes of 0x80 and up: a byte below 0x80 always ends a
    // character. The text between placeholders goes in as whole runs.
    size_t room = address_template.size();
    // Enough room for each value used once; a placeholder that appears twice only makes the string
    // grow past it.
    for (const Placeholder& p : values) room += p.value.size();
    std::string address;
    address.reserve(room);
    const char* const t = address_template.data();
    const size_t n = address_template.size();
    size_t run = 0;  // where the literal text not yet copied starts
    size_t at = 0;   // where the next "{" is looked for
    // Example: "a{页码}b" with {页码} set to "7" copies "a", appends "7", moves run and at past the
    // name, and the final append adds "b", giving "a7b".
    while (at < n) {
        const void* brace = std::memchr(t + at, '{', n - at);
        if (!brace) break;
        const size_t b = static_cast<size_t>(static_cast<const char*>(brace) - t);
        // Bytes of 0x80 and up right before the brace, back to the end of
        // the last placeholder at most: a character starts there.
        size_t high = 0;
        while (high < b - run && static_cast<unsigned char>(t[b - 1 - high]) >= 0x80) ++high;
        // A brace that is not taken is stepped over by one byte, so the search resumes right after
        // it.
        at = b + 1;
        // One high byte before the brace makes the brace the second byte of that character; two
        // high bytes form a whole character, so a brace after them is a real one.
        if (high % 2 == 1) continue;
        const Placeholder* hit = nullptr;
        // No break: when several names match at this brace, the last one in the list wins.
        for (const Placeholder& p : values)
            if (address_template.substr(b).starts_with(p.name)) hit = &p;
        // A "{" that starts no given name stays in the output as literal text.
        if (!hit) continue;
        address.append(address_template.substr(run, b - run));
        address.append(hit->value);
        // Jumping past the template's name, not the inserted value, keeps values out of the
        // search.
        at = b + hit->name.size();
        run = at;
    }
    // Copies the tail after the last placeholder, or the whole template when none matched.
    address.append(address_template.substr(run));
    return address;
}

}  // namespace qm
