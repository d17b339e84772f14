/*
 * Serves the fixture shops' listing pages (/search.htm) as GBK. serve_shop_page matches the path
 * and host. It sends a broken_redirect shop into the loop path; otherwise it renders
 * shop_listing_page and sends it either whole or, for never_finishes, as a stream that never ends.
 * The listing markup holds only the counts and the page indicator. The items sit in a script array
 * that fill turns into a list, at once or after load. Hostile settings add dialogs, window
 * openings or an endless loop.
 */
#include "shop_pages.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

#include "market_pages.h"
#include "sim_hosts.h"
#include "text/gbk.h"

namespace qm::sim {

namespace {

// Any text that is not wholly an int gives the fallback, so "" and "2x" both do.
int to_number(std::string_view s, int fallback) {
    int n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && p == s.data() + s.size() ? n : fallback;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Tmall items get the Tmall host; Taobao items and unknown ids get the Taobao host.
std::string item_link(const std::string& id, const Fixture& fixture) {
    const Item* item = fixture.find_item(id);
    const std::string_view host = item && item->market == Market::Tmall ? kTmallItemHost : kTaobaoItemHost;
    return "http://" + std::string(host) + "/item.htm?id=" + id;
}

// A title as a JavaScript string body.
std::string script_text(const std::string& id, const Fixture& fixture) {
    // Unknown or untitled items show as "宝贝 <id>". Quotes and backslashes are escaped and CR/LF
    // are dropped so the title fits inside a "..." literal: a"b becomes a\"b.
    const Item* item = fixture.find_item(id);
    const std::string title = item && !item->title.empty() ? item->title : "宝贝 " + id;
    std::string out;
    for (char c : title) {
        if (c == '"' || c == '\\') out += '\\';
        if (c != '\n' && c != '\r') out += c;
    }
    return out;
}

}  // namespace

// Only the fixture side is lowered, so host must arrive in lower case to match.
const Shop* find_shop(const Fixture& fixture, std::string_view host) {
    for (const Shop& shop : fixture.shops)
        if (lower(shop.host) == host) return &shop;
    return nullptr;
}

std::string shop_listing_page(const Shop& shop, std::string_view page_num, const Fixture& fixture) {
    const int per_page = shop.per_page > 0 ? shop.per_page : 20;
    // The page count is rounded up and is at least 1: 45 ids at 20 a page give 3 pages, and no ids
    // give 1.
    const int pages = std::max<int>(1, static_cast<int>((shop.item_ids.size() + per_page - 1) / per_page));
    // A missing, unparsable or non-positive pageNum means page 1. A page past the end renders an
    // empty items array.
    const int page = std::max(1, to_number(page_num, 1));
    // hostile_page 0 makes every page hostile; any other value marks just that page number.
    const bool hostile = shop.hostile_page == 0 || shop.hostile_page == page;
    const int claimed = shop.claimed_pages > 0 ? shop.claimed_pages : pages;
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"gbk\" /><title>" + shop.host +
                      " - 全部宝贝</title></head><body>\n";
    out += "<div class=\"search-result\">共搜索到 " + std::to_string(shop.item_ids.size()) +
           " 个符合条件的商品</div>\n";
    out += "<div class=\"pagination\"><span class=\"page-info\">" + std::to_string(page) + "/" +
           std::to_string(claimed) + "</span></div>\n";
    // A list filled in late is added whole: until then the page has none.
    const bool looping = hostile && shop.script_loop;
    // The empty list is in the markup only when fill runs during loading. A delayed fill creates
    // the list itself, and a looping page has none.
    if (shop.fill_delay_ms == 0 && !looping) out += "<ul class=\"shop-list\"></ul>\n";
    if (shop.popup) {
        // Both ways a page asks for a new window: a script and a link aimed at one.
        out += "<a id=\"ad\" href=\"http://" + shop.host + "/popup.htm?by=link\" target=\"_blank\">广告</a>\n";
    }

    // The list is filled in by a script, as the real shop pages do: while the
    // page loads, or some time after it finished (list and all).
    out += "<script>(function(){";
    if (hostile && shop.dialogs)
        out += "alert('店铺公告：欢迎光临');if(confirm('是否关注本店？')){document.title='关注';}"
               "var answer=prompt('请输入优惠码','');if(answer!==null){document.title='优惠码';}";
    if (hostile && shop.popups > 0)
        out += "for(var w=0;w<" + std::to_string(shop.popups) + ";w++)window.open('http://" + shop.host +
               "/popup.htm?n='+w,'_blank');";
    // This branch returns before the items array is written, so a looping page never carries its
    // entries.
    if (looping) {
        // Once the page has finished, a script that never ends holds its process.
        out += "window.addEventListener('load',function(){setTimeout(function(){for(;;){}},0);});})();</script>\n";
        if (!shop.never_finishes) out += "</body></html>\n";
        return out;
    }
    out += "var items=[";
    // Indices count through the whole list, so the link pattern continues across pages: page 2 at
    // 20 a page covers ids 20 to 39.
    const size_t first = static_cast<size_t>(page - 1) * per_page;
    const size_t end = std::min(shop.item_ids.size(), first + per_page);
    for (size_t i = first; i < end; ++i) {
        const std::string& id = shop.item_ids[i];
        // Every other link carries the ID as its last parameter.
        const std::string link = (i % 2 == 0) ? item_link(id, fixture) + "&ns=1"
                                              : "http://" + std::string(kTaobaoItemHost) + "/item.htm?spm=a1z10.3&id=" + id;
        if (i > first) out += ',';
        out += "[\"" + link + "\",\"" + script_text(id, fixture) + "\"]";
    }
    out += "];function fill(){var ul=document.querySelector('ul.shop-list');"
           "if(!ul){ul=document.createElement('ul');ul.className='shop-list';document.body.appendChild(ul);}"
           "for(var i=0;i<items.length;i++){var li=document.createElement('li');"
           "var a=document.createElement('a');a.setAttribute('href',items[i][0]);a.textContent=items[i][1];"
           "li.appendChild(a);ul.appendChild(li);}}";
    // A delayed fill waits for the load event and then the given milliseconds; otherwise fill runs
    // as the script is parsed.
    if (shop.fill_delay_ms > 0) {
        out += "window.addEventListener('load',function(){setTimeout(fill," + std::to_string(shop.fill_delay_ms) +
               ");});";
    } else {
        out += "fill();";
    }
    if (shop.popup) {
        // Clicking the target=_blank link is the second way the page asks for a window.
        out += "window.open('http://" + shop.host + "/popup.htm?by=script','_blank');"
               "document.getElementById('ad').click();";
    }
    out += "})();</script>\n";
    // A never-finishing page also lacks its closing tags.
    if (!shop.never_finishes) out += "</body></html>\n";
    return out;
}

bool serve_shop_page(const Fixture& fixture, std::string_view host, std::string_view path, std::string_view query,
                     httplib::Response& res, std::function<bool()> stopping) {
    // Returning false leaves the request to the other handlers.
    if (path != "/search.htm") return false;
    const Shop* shop = find_shop(fixture, host);
    if (!shop) return false;
    if (shop->broken_redirect) {
        const int page = to_number(pages::query_value(query, "pageNum"), 1);
        // The redirect hits the same pages that hostile_page selects. The loop path then redirects
        // to itself for ever.
        if (shop->hostile_page == 0 || shop->hostile_page == page) {
            res.status = 302;
            res.set_header("Location", "http://redirect.example.com/__sim/loop");
            return true;
        }
    }
    // The page is rendered in UTF-8 and converted to GBK once, before the way of sending it is
    // chosen.
    std::string page = utf8_to_gbk(shop_listing_page(*shop, pages::query_value(query, "pageNum"), fixture));
    if (!shop->never_finishes) {
        res.set_content(page, "text/html; charset=GBK");
        return true;
    }
    // The document arrives, but its end never does.
    res.set_chunked_content_provider(
        "text/html; charset=GBK", [page = std::move(page), stopping](size_t offset, httplib::DataSink& sink) {
            // The whole page goes out in the first call; every later call sees a nonzero offset.
            if (offset == 0) return sink.write(page.data(), page.size());
            // After that, one space every 200 ms keeps the response open. Returning false once the
            // simulator stops or the client leaves ends the stream.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return !stopping() && sink.is_writable() && sink.write(" ", 1);
        });
    return true;
}

}  // namespace qm::sim
