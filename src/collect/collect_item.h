#pragma once

#include <string>
#include <string_view>

namespace qm {

struct CollectSettings;
struct RunContext;

struct ItemResult {
    std::string text;     // empty when the item yields nothing
    std::string title;    // as finally used; may be empty
    std::string item_id;  // as taken from the line
    // Whether the item page was read: a title and a seller ID were found.
    bool resolved = false;
    // The step that failed, in one short line (GBK): the item page could
    // not be read or lacked a marker, or the review list says the item has
    // reviews and none could be read. Empty for an item that did not fail.
    std::string failed_step;
};

// Everything done for one line of the item list: resolve it, page through its
// reviews, render them. Returns once done or once a stop was noticed.
ItemResult collect_item(std::string_view line, const CollectSettings& settings, RunContext& run);

}  // namespace qm
