#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "settings/main_window_settings.h"

namespace qm {

class WindowAccess;

// The main window's step-two and step-three settings as one item sees them.
// Taken afresh before every item, so a change made during a run applies
// from the next item on.
struct CollectSettings {
    int min_chars = 0;
    int page_limit = 0;
    bool preview = false;
    std::filesystem::path output_directory;
    // The output file's name: "*." and the extension; "*" stands for the title.
    std::string output_pattern;
    int review_type = 0;
    std::string template_text;
    bool replace_enabled = false;
    bool regex_mode = false;
    std::string match_list;
    std::string replacement_list;
    bool content_shuffle = false;
    bool title_shuffle = false;
};


CollectSettings read_collect_settings(WindowAccess& window);

}  // namespace qm
