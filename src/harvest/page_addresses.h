#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "market/market_rules.h"

namespace qm {

// The addresses of a keyword search's result pages, as keyword_search_address
// makes them, for a harvest that asks for page after page of one word. The
// template is filled once per word with a zero byte for the offset, and a
// page's address joins the pieces around those bytes with its own offset:
// the same bytes as filling the template whole, since a value is put in as
// it stands and never read as template. Where a zero byte is already in the
// template or the sort key, every address is filled whole. Never copied.
class PageAddresses {
public:
    PageAddresses(const SearchRules& rules, std::string_view sort_key);
    PageAddresses(const PageAddresses&) = delete;
    PageAddresses& operator=(const PageAddresses&) = delete;

    // As keyword_search_address(word, sort_key, page, rules).
    std::string address(std::string_view word, int page);

private:
    void plan(std::string_view word);

    const SearchRules& rules_;
    std::string sort_key_;
    std::string word_;  // whose pieces are planned
    bool planned_ = false;
    bool whole_ = false;
    std::vector<std::string> pieces_;  // around the offset's places
    size_t size_ = 0;                  // of the pieces together
};

}  // namespace qm
