#include "collect/collect_settings.h"

#include <climits>

#include "window/window_access.h"

namespace qm {

int text_to_int(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

CollectSettings read_collect_settings(WindowAccess& window) {
    CollectSettings s;
    s.min_chars = text_to_int(window.text(controls::min_chars()));
    s.page_limit = text_to_int(window.text(controls::page_limit()));
    s.preview = window.is_checked(controls::preview_only());
    s.output_pattern = window.text(controls::output_directory());
    s.output_pattern += kPathSeparator;
    s.output_pattern += "*.";
    s.output_pattern += window.text(controls::output_extension());
    s.review_type = window.selected_index(controls::review_type());
    s.template_text = window.text(controls::template_text());
    s.replace_enabled = window.is_checked(controls::replace_enabled());
    s.regex_mode = window.is_checked(controls::regex_mode());
    s.match_list = window.text(controls::match_list());
    s.replacement_list = window.text(controls::replacement_list());
    s.content_shuffle = window.is_checked(controls::content_shuffle());
    s.title_shuffle = window.is_checked(controls::title_shuffle());
    s.only_new = window.is_checked(controls::only_new());
    return s;
}

}  // namespace qm
