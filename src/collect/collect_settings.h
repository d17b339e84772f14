#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "settings/main_window_settings.h"

namespace qm {

class FormValues;

// The main window's step-two and step-three settings as one item sees them.
// Made afresh before every item, so a change made during a run applies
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
    // An item whose list was read to the end stops paging at the first page
    // that holds no review the store lacks.
    bool only_new = false;
};

// From the values of the main window's form.
CollectSettings collect_settings_from(const FormValues& values);

}  // namespace qm
