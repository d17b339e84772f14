// decode_entities on any text: every entity it knows is longer than what
// it becomes, so the text never grows, and a text without "&" stays as it is.
#include "fuzz_input.h"
#include "text/batch_replace.h"
#include "text/regex_object.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = qm::decode_entities(text);
    QM_FUZZ_CHECK(decoded.size() <= text.size());
    if (text.find('&') == std::string_view::npos) QM_FUZZ_CHECK(decoded == text);
    static qm::RegexObject leftover;
    const std::string stripped = qm::decode_entities(text, true, &leftover);
    QM_FUZZ_CHECK(stripped.size() <= decoded.size());
    return 0;
}
