/*
 * Builds the UTF-8 texts the simulated marketplace answers with: Taobao and Tmall item pages, the
 * redirect and missing-item pages, the two review-list formats and the anti-robot answers, along
 * with the query-string, percent-coding and escaping helpers that these builders and the server
 * share. Each builder depends only on its arguments and returns a whole body, and the caller picks
 * the content type and converts to GBK. Both review lists cut the item's reviews into pages with
 * page_count. The Tmall list clamps the requested page. The Taobao list first filters by rate type
 * and answers an out-of-range page with a null comment list.
 */
#include "market_pages.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "sim_hosts.h"

namespace qm::sim::pages {

namespace {

// Makes an owned copy of a view so it can be joined with +.
std::string sv(std::string_view s) { return std::string(s); }

// JSON string body: quotes and backslashes escaped; the line breaks are
// written by each list in its own way.
std::string json_text(std::string_view text, std::string_view line_break) {
    // Only quotes, backslashes and line breaks are rewritten, and every other byte is copied as it
    // is. A carriage return is dropped, so "\r\n" and "\n" both become one line_break.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') continue;
        // line_break goes in verbatim. The C++ literal "\\\\r\\\\n" puts the characters \\r\\n
        // into the JSON, which decodes to the text \r\n. The literal "<br/>\\n" decodes to "<br/>"
        // followed by a real newline.
        if (c == '\n') out += line_break;
        else if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

}  // namespace

// Rounds up and never returns less than 1, and a non-positive page_size falls back to 20. For
// example, 45 entries at size 20 give (45 + 19) / 20 = 3 pages, and 0 entries give 1, so an empty
// list still has one page.
int page_count(size_t entries, int page_size) {
    if (page_size <= 0) page_size = 20;
    return std::max<int>(1, static_cast<int>((entries + page_size - 1) / page_size));
}

// The Tmall host is used only when the fixture knows the id and marks it Tmall, and unknown ids
// get the Taobao host. The id is inserted without encoding.
std::string item_link(std::string_view id, const Fixture& fixture) {
    const Item* item = fixture.find_item(id);
    std::string host = sv(item && item->market == Market::Tmall ? kTmallItemHost : kTaobaoItemHost);
    return "http://" + host + "/item.htm?id=" + sv(id);
}

// Unknown items and items with an empty title get "宝贝 " followed by the id.
std::string item_title(std::string_view id, const Fixture& fixture) {
    const Item* item = fixture.find_item(id);
    return item && !item->title.empty() ? item->title : "宝贝 " + sv(id);
}

// Only angle brackets are escaped; ampersands and quotes are left as they are.
std::string html_text(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// Walks the &-separated pairs and returns the first whose name equals key. A pair without '='
// matches on its whole text and yields "". For example, "a=1&b" with key "b" gives "". After the
// last pair, start becomes size + 1 and the loop ends.
std::string query_value(std::string_view query, std::string_view key) {
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        std::string_view pair = query.substr(start, end - start);
        size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) return eq == std::string_view::npos ? "" : sv(pair.substr(eq + 1));
        start = end + 1;
    }
    return {};
}

// '+' becomes a space. A '%' followed by two hex digits becomes one byte, and a '%' too near the
// end or followed by non-hex characters is copied as is. For example, "%41+b" becomes "A b", and
// "a%4" stays "a%4".
std::string percent_decode(std::string_view text) {
    std::string out;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Keeps only ASCII letters and digits. Every other byte, including '-', '.', '_', '~' and each
// byte of a multi-byte character, becomes %XX in upper-case hex. For example, "a b/" becomes
// "a%20b%2F", and percent_decode turns it back into the same bytes.
std::string percent_encode(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80) out += static_cast<char>(c);
        else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// The title goes raw into <title> but escaped into the heading, and extra_html is inserted
// unchanged. When the item has a seller id, it appears in the microscope-data meta as ";userid=",
// the marker the server rewrites when renamed_markers is set.
std::string taobao_item_page(const Item& item) {
    std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\" />\n";
    page += "<title>" + item.title + "-淘宝网</title>\n";
    page += "<meta name=\"microscope-data\" content=\"pageId=1;prototypeId=2;siteCategory=1;shopId=7";
    if (!item.seller_id.empty()) page += ";userid=" + item.seller_id;
    page += ";\">\n</head>\n<body>\n<div class=\"tb-detail-hd\"><h3 class=\"tb-main-title\">" +
            html_text(item.title) + "</h3></div>\n";
    page += item.extra_html;
    page += "\n<script>var g_config = { itemId: '" + item.id + "', pageType: 'item' };</script>\n";
    page += "</body>\n</html>\n";
    return page;
}

// Same skeleton as the Taobao page, but the seller id and the review-list address go into the
// TShop.Setup script instead of a meta tag.
std::string tmall_item_page(const Item& item) {
    std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\" />\n";
    page += "<title>" + item.title + "-" + sv(kTmallDomain) + "天猫</title>\n</head>\n<body>\n";
    page += "<div class=\"tb-detail-hd\"><h1>" + html_text(item.title) + "</h1></div>\n";
    page += item.extra_html;
    page += "\n<script>TShop.Setup({ itemId: '" + item.id + "'";
    if (!item.seller_id.empty()) page += ", userid: '" + item.seller_id + "'";
    page += ", rateUrl: '//" + sv(kTmallRateHost) + "/list_detail_rate.htm' });</script>\n";
    page += "</body>\n</html>\n";
    return page;
}

// The script appends the browser's current query string, which holds the item's id, to the Tmall
// item address, so the same item opens on the Tmall host.
std::string tmall_redirect_page() {
    const std::string address = "http://" + sv(kTmallItemHost) + "/item.htm";
    return "<html><head><meta charset=\"gbk\" />"
           "<script>(function(){if('" + address + "'){window.location.href='" + address +
           "'+window.location.search;}})()</script></head><body></body></html>";
}

std::string missing_item_page() {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"gbk\" /><title>淘宝网 - 页面不存在</title></head>"
           "<body><div class=\"error-notice\">很抱歉，您查看的宝贝不存在，可能已下架或者被转移。</div></body></html>\n";
}

// The text starts at the "rateDetail" key with no enclosing braces. An out-of-range page is
// clamped, so page 0 gives page 1 and page 9 of 3 gives page 3.
std::string tmall_review_list(const Item& item, int page_size, int page) {
    const int last = page_count(item.reviews.size(), page_size);
    page = std::clamp(page, 1, last);
    std::string out = "\"rateDetail\":{\"rateCount\":{\"total\":" + std::to_string(item.reviews.size()) +
                      ",\"shop\":0,\"picNum\":0,\"used\":0},\"rateDanceInfo\":{\"currentMilles\":0,"
                      "\"intervalMilles\":0,\"showChooseTopic\":false,\"storeType\":4},"
                      "\"paginator\":{\"items\":" + std::to_string(item.reviews.size()) +
                      ",\"lastPage\":" + std::to_string(last) + ",\"page\":" + std::to_string(page) +
                      "},\"rateList\":[";
    // For example, 45 reviews at size 20 on page 3 give first = 40 and end = min(45, 60) = 45, so
    // the page holds five entries.
    const size_t first = static_cast<size_t>(page - 1) * page_size;
    const size_t end = std::min(item.reviews.size(), first + page_size);
    for (size_t i = first; i < end; ++i) {
        const Review& r = item.reviews[i];
        std::string sku;
        // SKU attributes are joined as name:value pairs separated by ';'.
        for (const Attribute& a : r.attributes) {
            if (!sku.empty()) sku += ';';
            sku += a.name + ":" + a.value;
        }
        if (i > first) out += ',';
        out += "{\"aliMallSeller\":false,\"anony\":true,\"appendComment\":";
        // A review without a follow-up gets JSON null rather than an empty object.
        if (r.append.empty()) out += "null";
        else
            out += "{\"commentTime\":\"\",\"content\":\"" + json_text(r.append, "\\\\r\\\\n") +
                   "\",\"days\":7,\"pics\":[],\"reply\":\"\"}";
        // The id is 900000 plus the review's index in the whole list, so it stays the same on
        // whichever page shows the review.
        out += ",\"attributes\":\"\",\"auctionSku\":\"" + json_text(sku, " ") +
               "\",\"buyCount\":0,\"cmsSource\":\"天猫\",\"displayRatePic\":\"\",\"displayUserNick\":\"" +
               json_text(r.buyer, " ") + "\",\"fromMall\":true,\"id\":" + std::to_string(900000 + i) +
               ",\"pics\":\"\",\"rateContent\":\"" + json_text(r.content, "\\\\r\\\\n") +
               "\",\"rateDate\":\"" + json_text(r.date, " ") + "\",\"reply\":\"\",\"sellerId\":\"" +
               item.seller_id + "\",\"tradeEndTime\":\"\",\"useful\":true,\"userVipLevel\":0,\"userVipPic\":\"\"}";
    }
    out += "],\"tags\":\"\"}";
    return out;
}

// The answer for an unknown item: all totals are zero and there is one empty page.
std::string empty_tmall_review_list() {
    return "\"rateDetail\":{\"rateCount\":{\"total\":0,\"shop\":0,\"picNum\":0,\"used\":0},"
           "\"paginator\":{\"items\":0,\"lastPage\":1,\"page\":1},\"rateList\":[],\"tags\":\"\"}";
}

// rate_type "1", "0" and "-1" keep good, neutral and bad reviews, "2" keeps reviews with a
// follow-up, and any other value keeps all of them. The result is JSONP: one object wrapped in a
// call to the callback name, which defaults to jsonp_reviews_list.
std::string taobao_review_list(const Item& item, int page_size, int page, std::string_view rate_type,
                               std::string_view callback) {
    std::vector<const Review*> chosen;
    for (const Review& r : item.reviews) {
        bool take = true;
        if (rate_type == "1") take = r.rate == RateType::Good;
        else if (rate_type == "0") take = r.rate == RateType::Neutral;
        else if (rate_type == "-1") take = r.rate == RateType::Bad;
        else if (rate_type == "2") take = !r.append.empty();
        if (take) chosen.push_back(&r);
    }
    const std::string name = callback.empty() ? std::string("jsonp_reviews_list") : sv(callback);
    const int last = page_count(chosen.size(), page_size);
    std::string head = name + "({\"qnaDisabled\":true,\"watershed\":100,\"search\":\"false\",\"total\":" +
                       std::to_string(chosen.size()) + ",\"maxPage\":" + std::to_string(last) +
                       ",\"currentPageNum\":" + std::to_string(page);
    // The page is not clamped here. An empty selection or a page outside 1..last gives
    // "comments":null, while currentPageNum still echoes the requested number.
    if (chosen.empty() || page < 1 || page > last) return head + ",\"comments\":null})";

    std::string out = head + ",\"comments\":[";
    // For example, 25 chosen reviews at size 10 on page 3 give first = 20 and end = 25.
    const size_t first = static_cast<size_t>(page - 1) * page_size;
    const size_t end = std::min(chosen.size(), first + page_size);
    for (size_t i = first; i < end; ++i) {
        const Review& r = *chosen[i];
        std::string sku;
        for (const Attribute& a : r.attributes) {
            // Attributes are separated by the literal text "&nbsp&nbsp".
            if (!sku.empty()) sku += "&nbsp&nbsp";
            sku += a.name + ":" + a.value;
        }
        // Any rate other than Good or Neutral is reported as "-1".
        const char* rate = r.rate == RateType::Good ? "1" : r.rate == RateType::Neutral ? "0" : "-1";
        if (i > first) out += ',';
        out += "{\"append\":";
        if (r.append.empty()) out += "null";
        else
            out += "{\"content\":\"" + json_text(r.append, "<br/>\\n") +
                   "\",\"dayAfterConfirm\":7,\"photos\":[],\"reply\":null,\"vicious\":\"\"}";
        // rateId is 800000 plus the index in the filtered list, so one review can get a different
        // id under another rateType.
        out += ",\"aucNumId\":" + item.id + ",\"auction\":{\"aucNumId\":\"" + item.id +
               "\",\"auctionPic\":\"\",\"link\":\"\",\"sku\":\"" + json_text(sku, " ") +
               "\",\"title\":\"\"},\"award\":\"\",\"buyAmount\":1,\"content\":\"" +
               json_text(r.content, "<br/>\\n") + "\",\"creditFraudRule\":0,\"date\":\"" + json_text(r.date, " ") +
               "\",\"dayAfterConfirm\":0,\"from\":\"\",\"lastModifyFrom\":0,\"photos\":[],\"propertiesAvg\":\"0.0\","
               "\"rate\":\"" + rate + "\",\"rateId\":" + std::to_string(800000 + i) +
               ",\"raterType\":0,\"reply\":null,\"tag\":\"\",\"user\":{\"anony\":true,\"nick\":\"" +
               json_text(r.buyer, " ") + "\",\"nickUrl\":\"\",\"rank\":1,\"vipLevel\":0},\"useful\":0,\"validscore\":1}";
    }
    out += "]})";
    return out;
}

// The JSON the server sends, without GBK conversion, in place of a review list when an AntiRobot
// fault is chosen.
std::string anti_robot_list() {
    return "{\"rgv587_flag\":\"sm\",\"url\":\"https://sec.taobao.com/query.htm?action=QueryAction&event_submit_do_login="
           "ok&smApp=ratemanager&smPolicy=ratemanager-list-anti_Spider-checklogin&smCharset=GBK&smTag="
           "MTI3LjAuMC4x&smReturn=http%3A%2F%2Frate.taobao.com%2FfeedRateList.htm&smSign=c2ltdWxhdGVk\"}";
}

// The HTML answer for pages other than review lists under the same faults; the server converts it
// to GBK.
std::string anti_robot_page() {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"gbk\" /><title>淘宝网 - 淘！我喜欢</title></head>"
           "<body><div class=\"warnning-text\">亲，小二正忙，滑动一下马上回来</div>"
           "<div id=\"nocaptcha\"></div></body></html>\n";
}

}  // namespace qm::sim::pages
