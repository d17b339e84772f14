/*
 * Turns one line of the item list into an item. The ID comes from the line, then the Taobao item
 * page is fetched and, when it holds the Tmall redirect marker, the Tmall page too. The seller ID
 * and title are cut from the last page between the rule markers. Every request goes through one
 * lambda, which logs it, passes the answer through past_verification and gathers any refusal. An
 * unresolved item leaves one failed step in the log, tested in order: refusal, unreadable page,
 * missing title, missing seller.
 */
#include "collect/item_info.h"

#include <chrono>

#include "collect/step_log.h"
#include "text/gbk.h"
#include "text/regex_object.h"
#include "text/text_between.h"
#include "text/text_primitives.h"
#include "web/market_hosts.h"
#include "web/web_access.h"

namespace qm {

std::string taobao_item_address(std::string_view item_id, const ItemPageRules& rules) {
    return fill_address(rules.taobao_address, {{placeholder_item_id(), item_id}});
}

std::string tmall_item_address(std::string_view item_id, const ItemPageRules& rules) {
    return fill_address(rules.tmall_address, {{placeholder_item_id(), item_id}});
}

std::string tmall_redirect_script() { return built_in_market_rules().item.tmall_redirect; }

std::string tmall_title_ending() { return built_in_market_rules().item.tmall_title_right; }

ItemInfo resolve_item(std::string_view line, WebAccess& web, RegexObject& regex_a,
                      const std::function<bool()>& stopped) {
    bool refused = false;
    // The short form has no check of its own, drops `refused`, and uses the built-in rules with no
    // log.
    return resolve_item(line, GuardedFetch{web, nullptr, 0, stopped, {}}, regex_a, refused);
}

ItemInfo resolve_item(std::string_view line, const GuardedFetch& guarded, RegexObject& regex_a, bool& refused,
                      const ItemPageRules& rules, StepLog* log) {
    StepLog quiet;
    // Without a log the local quiet one takes the steps, so every call below can be made
    // unconditionally.
    StepLog& steps = log ? *log : quiet;
    refused = false;
    // Shared by both requests: after a Tmall request it holds the Tmall page's headers, which
    // response_status reads below.
    std::string headers;
    const auto fetch = [&](const std::string& address, std::string_view what) {
        const auto started = std::chrono::steady_clock::now();
        PendingFetch pending = guarded.web.start_fetch(address);
        std::string answer = guarded.web.finish_fetch(pending, &headers, guarded.stopped);
        steps.request(what, address, headers, answer, std::chrono::steady_clock::now() - started);
        bool this_refused = false;
        std::string page = past_verification(guarded, address, std::move(answer), this_refused);
        // Ored in, so a refusal of the Taobao page still counts when the Tmall page passes.
        refused = refused || this_refused;
        return page;
    };
    ItemInfo item;
    // "&id=" or "?id=" with five or more digits; e.g. "item.htm?id=123456&x=1" gives "123456".
    regex_a.set_pattern("[&\\?]id=(\\d{5,})", true, true, true);
    if (regex_a.execute(line) > 0) item.item_id = regex_a.match_text(1, 1);
    // A line with no such parameter is taken whole as the ID.
    if (item.item_id.empty()) item.item_id = std::string(line);
    steps.say("商品ID："_gbk + item.item_id);

    std::string page = fetch(taobao_item_address(item.item_id, rules), "淘宝商品页"_gbk);
    steps.marker("天猫跳转"_gbk, rules.tmall_redirect, page);
    // find_text gives a position above 0 when the marker is found; an empty page is never sent on
    // to Tmall.
    if (!page.empty() && find_text(page, rules.tmall_redirect, 1, true) > 0)
        page = fetch(tmall_item_address(item.item_id, rules), "天猫商品页"_gbk);

    item.seller_id = text_between(page, rules.seller_left, rules.seller_right);
    if (item.seller_id.empty()) item.seller_id = text_between(page, rules.seller_left_2, rules.seller_right_2);

    // A title closed by the Tmall ending makes the item Tmall; otherwise it is Taobao, even when
    // the Taobao search also finds no title.
    item.title = text_between(page, rules.title_left, rules.tmall_title_right);
    if (!item.title.empty()) {
        item.marketplace = Marketplace::Tmall;
    } else {
        item.title = text_between(page, rules.title_left, rules.taobao_title_right);
        item.marketplace = Marketplace::Taobao;
    }
    item.page_title = item.title;

    // The markers are searched again only for a printing log.
    if (steps.printing() && !page.empty()) {
        steps.marker("卖家ID左"_gbk, rules.seller_left, page);
        steps.marker("卖家ID备用左"_gbk, rules.seller_left_2, page);
        steps.marker("标题左"_gbk, rules.title_left, page);
        steps.marker("天猫标题右"_gbk, rules.tmall_title_right, page);
        steps.marker("淘宝标题右"_gbk, rules.taobao_title_right, page);
        steps.say("卖家ID："_gbk + item.seller_id + "，标题："_gbk + item.title + "，"_gbk +
                  (item.marketplace == Marketplace::Tmall ? "天猫"_gbk : "淘宝"_gbk));
    }
    if (item.resolved()) return item;
    if (refused) {
        steps.fail("商品页是淘宝的安全验证或登录页，未能通过"_gbk);
        return item;
    }
    // An error page (a missing item's) is no item page, whatever it holds.
    if (page.empty() || response_status(headers) >= 400) {
        steps.fail("商品页无法读取："_gbk + empty_answer_reason(headers));
    } else if (item.title.empty()) {
        // Where the title stands on a page that has one at all.
        const int title_at = find_text(page, rules.title_left, 1, true);
        // When the left marker is found, the failure points at the right marker from that 1-based
        // position turned 0-based (title_at - 1); otherwise at the left marker from the start.
        steps.fail("商品页中找不到标题标记 "_gbk + rules.title_left + " … "_gbk + rules.taobao_title_right,
                   title_at > 0 ? std::string_view(rules.taobao_title_right) : std::string_view(rules.title_left),
                   page, title_at > 0 ? static_cast<size_t>(title_at - 1) : 0);
    } else if (item.seller_id.empty()) {
        steps.fail("商品页中找不到卖家ID标记 "_gbk + rules.seller_left + " 或 "_gbk + rules.seller_left_2,
                   rules.seller_left_2, page, 0);
    }
    return item;
}

}  // namespace qm
