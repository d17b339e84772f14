/*
 * Makes a word's result-page addresses: plan fills the template once, with a zero byte marking
 * each place for the offset, and splits it there; address joins the pieces with each page's
 * offset, or fills the template whole when planning cannot.
 */
#include "harvest/page_addresses.h"

#include "harvest/keyword_harvest.h"

namespace qm {

PageAddresses::PageAddresses(const SearchRules& rules, std::string_view sort_key)
    : rules_(rules), sort_key_(sort_key) {}

std::string PageAddresses::address(std::string_view word, int page) {
    if (!planned_ || word != word_) plan(word);
    if (whole_) return keyword_search_address(word, sort_key_, page, rules_);
    // Page 3 with a step of 44 gives the offset 88, and page 1 always gives 0.
    const std::string offset = std::to_string((static_cast<long long>(page) - 1) * rules_.page_step);
    std::string out;
    out.reserve(size_ + offset.size() * (pieces_.size() - 1));
    for (size_t i = 0; i < pieces_.size(); ++i) {
        if (i > 0) out += offset;
        out += pieces_[i];
    }
    return out;
}

void PageAddresses::plan(std::string_view word) {
    word_.assign(word);
    planned_ = true;
    // The encoded word is letters, digits and "%XX" only: never a zero byte.
    const std::string encoded = url_encode(word);
    // A zero byte already in the template or sort key could not be told apart from a slot.
    whole_ = rules_.address.find('\0') != std::string::npos || sort_key_.find('\0') != std::string::npos;
    if (whole_) return;
    constexpr std::string_view slot("\0", 1);
    const std::string filled = fill_address(
        rules_.address, {{placeholder_keyword(), encoded}, {placeholder_sort(), sort_key_}, {placeholder_offset(), slot}});
    pieces_.clear();
    size_ = 0;
    for (size_t from = 0;;) {
        const size_t at = filled.find('\0', from);
        // The text after the last zero byte is the final piece, so n slots give n+1 pieces.
        pieces_.push_back(filled.substr(from, at == std::string::npos ? std::string::npos : at - from));
        size_ += pieces_.back().size();
        if (at == std::string::npos) break;
        from = at + 1;
    }
}

}  // namespace qm
