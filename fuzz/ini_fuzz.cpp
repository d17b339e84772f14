// The INI functions on any file text and names: a value written reads back
// as given, and the parsed index reads what a scan of the text reads.
#include "fuzz_input.h"
#include "settings/ini_file.h"

#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto f = qm::fuzz::fields(data, size, 4);
    const std::string_view file = f[0], section = f[1], key = f[2], value = f[3];

    const qm::IniValues values(file);
    QM_FUZZ_CHECK(values.find(section, key) == qm::ini_find_value(file, section, key));

    const std::optional<std::string> written = qm::ini_set_value(file, section, key, value);
    if (!written) return 0;
    QM_FUZZ_CHECK(qm::ini_find_value(*written, section, key) == std::string(value));
    QM_FUZZ_CHECK(qm::IniValues(*written).find(section, key) == std::string(value));
    return 0;
}
