#include "harvest/page_addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harvest/keyword_harvest.h"
#include "text/gbk.h"

namespace qm {
namespace {

// Page after page, the word changing between some of them: every address
// is the template filled whole, whatever the template does with its offset.
TEST(PageAddresses, AreTheTemplateFilledWhole) {
    const std::string offset = placeholder_offset();
    const std::string templates[] = {
        built_in_market_rules().search.address,
        "http://s/search?s=" + offset + "&again=" + offset + "&q=" + placeholder_keyword(),
        "http://s/search?q=" + placeholder_keyword() + "&sort=" + placeholder_sort(),  // no offset
        offset + offset,
        "http://s/\xB0" + offset + "?s=" + offset,  // a "{" that is a trail byte opens nothing
        "http://s/" + offset.substr(0, offset.size() - 1) + offset + "{",
        std::string("http://s/\0?s=", 13) + offset,  // a zero byte of its own
        "",
    };
    const std::vector<std::pair<std::string, int>> requests = {
        {"女装"_gbk, 1}, {"女装"_gbk, 2}, {"a b&c"_gbk, 2}, {"a b&c"_gbk, 99}, {"", 3}, {"女装"_gbk, 4}};
    for (const std::string& address : templates) {
        for (const std::string& sort : {std::string("renqi-desc"), std::string("x\0y", 3)}) {
            SearchRules rules = built_in_market_rules().search;
            rules.address = address;
            PageAddresses addresses(rules, sort);
            for (const auto& [word, page] : requests)
                EXPECT_EQ(addresses.address(word, page), keyword_search_address(word, sort, page, rules))
                    << testing::PrintToString(address) << " " << testing::PrintToString(word) << " page " << page;
        }
    }
}

}  // namespace
}  // namespace qm
