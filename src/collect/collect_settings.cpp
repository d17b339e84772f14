/*
 * Copies the main window's form values into a CollectSettings, one control per field: numbers
 * through text_to_int, check boxes through is_checked, and the rest as text or a path.
 */
#include "collect/collect_settings.h"

#include "settings/form_values.h"
#include "text/text_to_int.h"

namespace qm {

CollectSettings collect_settings_from(const FormValues& values) {
    CollectSettings s;
    s.min_chars = text_to_int(values.text(controls::min_chars()));
    s.page_limit = text_to_int(values.text(controls::page_limit()));
    s.preview = values.is_checked(controls::preview_only());
    s.output_directory = values.path(controls::output_directory());
    // The extension text is appended, so txt gives "*.txt" and an empty extension leaves "*.".
    s.output_pattern = "*.";
    s.output_pattern += values.text(controls::output_extension());
    // The selected index of the review-type control, not its text.
    s.review_type = values.selected_index(controls::review_type());
    s.template_text = values.text(controls::template_text());
    s.replace_enabled = values.is_checked(controls::replace_enabled());
    s.regex_mode = values.is_checked(controls::regex_mode());
    s.match_list = values.text(controls::match_list());
    s.replacement_list = values.text(controls::replacement_list());
    s.content_shuffle = values.is_checked(controls::content_shuffle());
    s.title_shuffle = values.is_checked(controls::title_shuffle());
    s.only_new = values.is_checked(controls::only_new());
    return s;
}

}  // namespace qm
