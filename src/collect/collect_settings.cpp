#include "collect/collect_settings.h"

#include "text/text_to_int.h"
#include "window/window_access.h"

namespace qm {

CollectSettings read_collect_settings(WindowAccess& window) {
    CollectSettings s;
    s.min_chars = text_to_int(window.text(controls::min_chars()));
    s.page_limit = text_to_int(window.text(controls::page_limit()));
    s.preview = window.is_checked(controls::preview_only());
    s.output_directory = window.path(controls::output_directory());
    s.output_pattern = "*.";
    s.output_pattern += window.text(controls::output_extension());
    s.review_type = window.selected_index(controls::review_type());
    s.template_text = window.text(controls::template_text());
    s.replace_enabled = window.is_checked(controls::replace_enabled());
    s.regex_mode = window.is_checked(controls::regex_mode());
    s.match_list = window.text(controls::match_list());
    s.replacement_list = window.text(controls::replacement_list());
    s.content_shuffle = window.is_checked(controls::content_shuffle());
    s.title_shuffle = window.is_checked(controls::title_shuffle());
    return s;
}

}  // namespace qm
