// A place under the temporary folder that is this test process's own: two
// checkouts running their tests at once must not share a fixed name.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace qm::test {

inline std::filesystem::path test_temp_path(std::string_view name) {
    return std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
}

}  // namespace qm::test
