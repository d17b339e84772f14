/*
 * Searches a page document's elements of one tag for a text in a chosen property. match_property
 * maps a match kind to the property that is read, and elements_by_tag returns the values.
 * find_element tests each value, using contains_all_parts for markup and a case-blind contains for
 * the other kinds.
 */
#include "harvest/find_element.h"

#include <string>

#include "text/text_primitives.h"
#include "window/pending_events.h"

namespace qm {

namespace {

bool contains_ignoring_case(std::string_view text, std::string_view part) {
    return find_text(text, part, 1, true) > 0;
}

}  // namespace

std::string_view match_property(int kind) {
    static constexpr std::string_view properties[] = {"outerHTML", "className", "id",   "style", "href",
                                                      "value",     "type",      "name", "class"};
    // A kind outside the table gives an empty property, which find_element never matches.
    if (kind < 0 || kind >= static_cast<int>(std::size(properties))) return {};
    return properties[kind];
}

bool contains_all_parts(std::string_view text, std::string_view pattern, bool any) {
    const std::vector<std::string> parts = split_text(pattern, "[fg]");
    // Parts are separated by "[fg]". When there are none, all-mode holds and any-mode fails. For
    // example, "cart[fg]buy" needs both parts with any false, and one with any true.
    if (parts.empty()) return !any;
    for (const std::string& part : parts) {
        const bool contained = contains_ignoring_case(text, part);
        if (any && contained) return true;
        if (!any && !contained) return false;
    }
    return !any;
}

PageElement find_element(const PageDocument& document, std::string_view tag, int kind, std::string_view search,
                         std::vector<PageElement>& matches, bool collect_all, bool backwards) {
    matches.clear();
    const std::shared_ptr<BrowserDocument>& held = document.document();
    if (!held) return {};
    const std::string_view property = match_property(kind);
    const ElementList list = held->elements_by_tag(tag, property);
    const int n = static_cast<int>(list.values.size());
    for (int step = 0; step < n; ++step) {
        const int index = backwards ? n - 1 - step : step;
        const std::string& value = list.values[index];
        bool match = false;
        if (kind == match_kind::markup)
            match = contains_all_parts(value, search);
        else if (!property.empty())
            match = contains_ignoring_case(value, search);
        if (match) {
            PageElement element(held, list.id, index);
            // Without collect_all, the first match is returned and matches stays empty. With it,
            // every match is collected and an empty element is returned.
            if (!collect_all) return element;
            matches.push_back(std::move(element));
        }
        // Pending window events run after each element that does not end the search.
        run_pending_events();
    }
    return {};
}

}  // namespace qm
