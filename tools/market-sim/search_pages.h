#pragma once

// The keyword search's result pages, in UTF-8 (the server converts them).

#include <string>
#include <string_view>

#include "market_sim.h"

namespace qm::sim::pages {

// `offset` is the "s" query value (0, 40, 80, ...). search may be null: a
// page that found nothing.
std::string search_page(const Search* search, std::string_view keyword, int offset, const Fixture& fixture);

}  // namespace qm::sim::pages
