#pragma once

// The shops' listing pages http://<shop host>/search.htm?pageNum=N, as a
// browser sees them: the item count, the page indicator, the item list that
// a script fills in, and the shop variants the browser tests need (a list
// filled in late, a pop-up, a page that never finishes). Inside the
// simulator only.

#include <functional>
#include <string>
#include <string_view>

#include "market_sim.h"

namespace httplib {
struct Response;
}

namespace qm::sim {

// The shop of that host (lower case), or null.
const Shop* find_shop(const Fixture& fixture, std::string_view host);

// The listing page (UTF-8); `page_num` is the raw "pageNum" value: "*" or a
// non-number shows page 1.
std::string shop_listing_page(const Shop& shop, std::string_view page_num, const Fixture& fixture);

// Answers a request for a listing page of a fixture shop; false when the
// request is for something else. A page that never finishes keeps sending
// until the browser goes away or `stopping` says the simulator stops.
bool serve_shop_page(const Fixture& fixture, std::string_view host, std::string_view path, std::string_view query,
                     httplib::Response& res, std::function<bool()> stopping);

}  // namespace qm::sim
