#pragma once

#include <optional>
#include <string>

namespace qm {

// What quillmere-harvest was told besides its mode.
struct HarvestOptions {
    std::optional<std::string> settings_path;  // UTF-8; the window program's file when absent
    std::optional<std::string> proxy;          // "host:port"; the settings file's when absent
};

}  // namespace qm
