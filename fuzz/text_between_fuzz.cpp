// text_between over any text and markers: what it gives is always a piece of
// the text, the position only moves within it, and a walk over the records
// always ends.
#include "fuzz_input.h"
#include "text/text_between.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto f = qm::fuzz::fields(data, size, 4);
    const std::string_view text = f[0], left = f[1], right = f[2];
    const unsigned options = qm::fuzz::option_bits(f[3]);
    const int start_offset = static_cast<int>(options % 7) - 3;
    const int end_trim = static_cast<int>(options / 7 % 7) - 3;
    const bool from_end = options & 0x100;
    const bool lenient = options & 0x200;
    const int size_now = static_cast<int>(text.size());

    int position = static_cast<int>(options >> 10 & 0xFFFF) % (size_now + 2) - 1;
    const int before = position;
    const std::string got = lenient ? qm::text_between_lenient(text, left, right, start_offset, end_trim, &position, from_end)
                                    : qm::text_between(text, left, right, start_offset, end_trim, &position, from_end);
    QM_FUZZ_CHECK(got.empty() || text.find(got) != std::string_view::npos);
    QM_FUZZ_CHECK(position == before || (position >= 0 && position <= size_now + 1));  // positions count from 1

    // A forward walk from the start moves on at every record, so it ends.
    // (Not with an empty left marker: that is found at 1 whatever the
    // position, and the system never walks with one.)
    if (left.empty()) return 0;
    int walk = 0;
    for (int records = 0;; ++records) {
        const int at = walk;
        if (qm::text_between(text, left, right, 0, 0, &walk).empty() && walk == at) break;
        QM_FUZZ_CHECK(walk > at && records <= size_now);
    }
    return 0;
}
