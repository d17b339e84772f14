// RegexObject with any pattern, replacement and text (GBK bytes, valid or
// not): every match is a piece of the text, replacing each match by itself
// gives the text back, nothing runs away, and an object without the work
// budget finds the same first match.
#include "fuzz_input.h"
#include "text/regex_object.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto f = qm::fuzz::fields(data, size, 4);
    const std::string_view pattern = f[0], replacement = f[1], text = f[2];
    const unsigned options = qm::fuzz::option_bits(f[3]);

    qm::RegexObject re;
    re.set_pattern(pattern, !(options & 1), !(options & 2), !(options & 4));
    const int count = re.execute(text);
    QM_FUZZ_CHECK(count >= 0 && count == re.match_count());
    for (int i = 1; i <= count; ++i) {
        const std::string whole = re.match_text(i);
        QM_FUZZ_CHECK(whole.empty() || text.find(whole) != std::string_view::npos);
        for (int k = 1; k <= re.submatch_count(); ++k) {
            const std::string group = re.match_text(i, k);
            QM_FUZZ_CHECK(group.empty() || text.find(group) != std::string_view::npos);
        }
    }
    // Each match put back as it was: the text unchanged, unless the pattern
    // was rejected (then nothing matched either).
    const std::string same = re.replace(text, "$&");
    QM_FUZZ_CHECK(same == text || (same.empty() && count == 0));
    re.replace(text, replacement);
    re.test(text);

    // Without the work budget the first match is the same, wherever the
    // text's Chinese begins. (Only when both find one: the engine's limits
    // may stop either where the other goes on.)
    qm::RegexObject counted, unbudgeted(qm::RegexObject::Budget::none);
    counted.set_pattern(pattern, !(options & 1), !(options & 2), false);
    unbudgeted.set_pattern(pattern, !(options & 1), !(options & 2), false);
    if (counted.execute(text) > 0 && unbudgeted.execute(text) > 0) {
        QM_FUZZ_CHECK(counted.submatch_count() == unbudgeted.submatch_count());
        for (int k = 0; k <= counted.submatch_count(); ++k)
            QM_FUZZ_CHECK(counted.match_view(1, k) == unbudgeted.match_view(1, k));
    }
    return 0;
}
