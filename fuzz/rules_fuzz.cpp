// The marketplace's rules file on any text: every problem names a line of
// it, and whatever description comes out prints as a file that reads back
// to the same description without a problem.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "market/rules_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<qm::RulesProblem> problems;
    const qm::MarketRules rules = qm::read_market_rules(text, problems);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const qm::RulesProblem& p : problems)
        QM_FUZZ_CHECK(p.line >= 1 && p.line <= lines && !p.why.empty());

    const std::string printed = qm::print_market_rules(rules);
    std::vector<qm::RulesProblem> again;
    QM_FUZZ_CHECK(qm::print_market_rules(qm::read_market_rules(printed, again)) == printed);
    QM_FUZZ_CHECK(again.empty());
    return 0;
}
