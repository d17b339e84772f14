#pragma once

#include "collect/verification.h"
#include "market/market_rules.h"

#include <functional>
#include <string>
#include <string_view>

namespace qm {

class WebAccess;
class RegexObject;
class StepLog;

enum class Marketplace { Taobao, Tmall };

// One line of the item list, resolved. Texts are GBK.
struct ItemInfo {
    std::string item_id;
    Marketplace marketplace = Marketplace::Taobao;
    std::string seller_id;
    // The title as used; review assembly may clean or rebuild it.
    std::string title;
    // The title as found on the page; never changed.
    std::string page_title;

    bool resolved() const { return !title.empty() && !seller_id.empty(); }
};

// The addresses of an item's pages and the redirect script of the Taobao item
// page that forwards to Tmall.
std::string taobao_item_address(std::string_view item_id, const ItemPageRules& rules = built_in_market_rules().item);
std::string tmall_item_address(std::string_view item_id, const ItemPageRules& rules = built_in_market_rules().item);
std::string tmall_redirect_script();
// "-" + the Tmall domain + "天猫</title>", GBK.
std::string tmall_title_ending();

// Item ID from the line (instance A), the item page (and the Tmall page it
// forwards to), seller ID and title between markers. At most two requests;
// a page still awaited once `stopped` says true is given up.
ItemInfo resolve_item(std::string_view line, WebAccess& web, RegexObject& regex_a,
                      const std::function<bool()>& stopped = {});
// The same, where an item page may meet the marketplace's check; `refused`
// is set when it stood. The pages are read by `rules`; `log`, when given,
// hears every step and the one that failed.
ItemInfo resolve_item(std::string_view line, const GuardedFetch& fetch, RegexObject& regex_a, bool& refused,
                      const ItemPageRules& rules = built_in_market_rules().item, StepLog* log = nullptr);

}  // namespace qm
