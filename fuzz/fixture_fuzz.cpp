// The simulator's fixture parser on any text: it parses or says why not.
#include "fuzz_input.h"
#include "market_sim.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto fixture = qm::sim::parse_fixture(text, &error);
    QM_FUZZ_CHECK(fixture.has_value() || !error.empty());
    return 0;
}
