#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "market/market_rules.h"

namespace qm {

// The user's rules file: an INI file in GBK beside the settings file, one
// section per part of the marketplace, keys named for what they hold. Any
// entry it gives overrides the built-in one, so a changed marker is mended
// without a new build.

// A line of the rules file that could not be used, and why (GBK).
struct RulesProblem {
    int line = 0;
    std::string why;
};

// The built-in description with the entries of `text` laid over it. An
// unknown section or key, a missing placeholder in an address, an empty
// marker or text that is not GBK is a problem; that entry keeps its
// built-in value.
MarketRules read_market_rules(std::string_view text, std::vector<RulesProblem>& problems);

// A description as a rules file (GBK, CR LF): reading it back gives the same
// description.
std::string print_market_rules(const MarketRules& rules);

// "市场规则.ini" beside the settings file.
std::filesystem::path rules_file_beside(const std::filesystem::path& settings_file);

// The description a program works with: the built-in one, with the file's
// entries when the file exists. Each problem becomes one message (GBK) that
// names the file and the line; a file that cannot be read gives one too.
MarketRules load_market_rules(const std::filesystem::path& path,
                              std::vector<std::string>& messages);

}  // namespace qm
