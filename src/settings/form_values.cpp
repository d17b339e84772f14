/*
 * Keeps each value-holding control's value in a map keyed by the control's name, apart from any
 * window, so that a window and a headless program read and write the settings file by the same
 * steps. Values start from the form's initial content or from a window's current state.
 * load_form_values then lays the stored entries over them, and the result goes back to a window or
 * out to the file. Loading and saving each select the form's section before touching any key.
 */
#include "settings/form_values.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "files/path_text.h"
#include "settings/form.h"
#include "settings/settings_file.h"
#include "window/window_access.h"

namespace qm {

namespace {

// A hand-edited number may be anything: cut it to a whole position of the list.
int entry_index(double stored, size_t entry_count, bool first_when_out_of_range) {
    // With no entries there is no position to give, so the answer is -1, the same as the selection
    // of a control that has no value.
    if (entry_count == 0) return -1;
    const double whole = std::trunc(stored);
    const double last = static_cast<double>(entry_count - 1);
    // Example with 3 entries: a stored 7.9 truncates to 7 while last is 2, so it gives 0 with
    // first_when_out_of_range and 2 without. A stored -0.5 truncates to -0, which counts as in
    // range and gives 0.
    if (first_when_out_of_range && !(whole >= 0 && whole <= last)) return 0;
    return static_cast<int>(std::clamp(whole, 0.0, last));
}

}  // namespace

// A control with no value yields a shared static empty value here and in the three getters below,
// rather than inserting an entry, so the returned reference stays valid.
const std::string& FormValues::text(std::string_view control) const {
    static const std::string none;
    const auto it = values_.find(control);
    return it == values_.end() ? none : it->second.text;
}

const std::filesystem::path& FormValues::path(std::string_view control) const {
    static const std::filesystem::path none;
    const auto it = values_.find(control);
    return it == values_.end() ? none : it->second.path;
}

bool FormValues::is_checked(std::string_view control) const {
    const auto it = values_.find(control);
    return it != values_.end() && it->second.checked;
}

int FormValues::selected_index(std::string_view control) const {
    const auto it = values_.find(control);
    return it == values_.end() ? -1 : it->second.selected;
}

// The first write to a control inserts a default Value, so the setters can come in any order.
FormValues::Value& FormValues::at(std::string_view control) {
    auto it = values_.find(control);
    if (it == values_.end()) it = values_.emplace(std::string(control), Value()).first;
    return it->second;
}

void FormValues::set_text(std::string_view control, std::string_view value) { at(control).text = value; }
void FormValues::set_path(std::string_view control, std::filesystem::path value) {
    at(control).path = std::move(value);
}
void FormValues::set_checked(std::string_view control, bool checked) { at(control).checked = checked; }
void FormValues::set_selected_index(std::string_view control, int index) { at(control).selected = index; }

FormValues initial_form_values(const Form& form) {
    FormValues values;
    for (const FormControl& c : form.controls) {
        if (!c.holds_value()) continue;
        switch (c.kind) {
        case ControlKind::combo:
            values.set_selected_index(c.name, c.selected);
            break;
        case ControlKind::check_box:
            values.set_text(c.name, c.initial);
            values.set_checked(c.name, c.checked);
            break;
        default:
            // An edit box stored as a path keeps a filesystem path so that it reaches the file
            // through write_path. Only controls marked `path` are fitted to this platform.
            if (c.stored == Stored::path)
                values.set_path(c.name, c.path ? platform_initial_file_path(c.initial) : to_fs_path(c.initial));
            else
                values.set_text(c.name, c.path ? platform_initial_path(c.initial) : c.initial);
            break;
        }
    }
    return values;
}

// Switches on kind exactly as initial_form_values and apply_form_values do, so each value-holding
// control gets the same fields in all three.
FormValues read_form_values(const Form& form, WindowAccess& window) {
    FormValues values;
    for (const FormControl& c : form.controls) {
        if (!c.holds_value()) continue;
        switch (c.kind) {
        case ControlKind::combo:
            values.set_selected_index(c.name, window.selected_index(c.name));
            break;
        case ControlKind::check_box:
            values.set_text(c.name, window.text(c.name));
            values.set_checked(c.name, window.is_checked(c.name));
            break;
        default:
            if (c.stored == Stored::path)
                values.set_path(c.name, window.path(c.name));
            else
                values.set_text(c.name, window.text(c.name));
            break;
        }
    }
    return values;
}

void apply_form_values(const Form& form, const FormValues& values, WindowAccess& window) {
    for (const FormControl& c : form.controls) {
        if (!c.holds_value()) continue;
        switch (c.kind) {
        case ControlKind::combo:
            window.set_selected_index(c.name, values.selected_index(c.name));
            break;
        case ControlKind::check_box:
            window.set_text(c.name, values.text(c.name));
            window.set_checked(c.name, values.is_checked(c.name));
            break;
        default:
            if (c.stored == Stored::path)
                window.set_path(c.name, values.path(c.name));
            else
                window.set_text(c.name, values.text(c.name));
            break;
        }
    }
}

// The callable holds references to form and window, so both must outlive it. Each call reads the
// window afresh.
FormSource window_form_source(const Form& form, WindowAccess& window) {
    return [&form, &window] { return read_form_values(form, window); };
}

// Each stored key is read with the current value as its default, so a key missing from the file
// leaves that value unchanged. `defaults` is taken by value and changed through the alias.
FormValues load_form_values(SettingsFile& settings, const Form& form, FormValues defaults) {
    FormValues& values = defaults;
    settings.set_section(form.section);
    for (const FormControl& c : form.controls) {
        switch (c.stored) {
        case Stored::no:
            break;
        case Stored::text:
            values.set_text(c.name, settings.read_text(c.key, values.text(c.name)));
            break;
        case Stored::path:
            values.set_path(c.name, settings.read_path(c.key, values.path(c.name)));
            break;
        case Stored::number:
            // Example: a stored 5 with 3 entries and no flag gives position 2.
            values.set_selected_index(c.name, entry_index(settings.read_number(c.key, values.selected_index(c.name)),
                                                          c.entries.size(), c.first_when_out_of_range));
            break;
        case Stored::check_box:
            // A check box's key is its caption, taken from the values, so the caption must already
            // be in `defaults` before this read.
            values.set_checked(c.name, settings.read_bool(values.text(c.name), values.is_checked(c.name)));
            break;
        }
    }
    return defaults;
}

// Without a window, the form's initial content stands as the defaults.
FormValues load_form_values(SettingsFile& settings, const Form& form) {
    return load_form_values(settings, form, initial_form_values(form));
}

// Only stored controls are touched, and a check box's caption is left as it is. Unlike
// apply_form_values, this leaves unstored controls with whatever the window shows.
void apply_stored_values(const Form& form, const FormValues& values, WindowAccess& window) {
    for (const FormControl& c : form.controls) {
        switch (c.stored) {
        case Stored::no:
            break;
        case Stored::text:
            window.set_text(c.name, values.text(c.name));
            break;
        case Stored::path:
            window.set_path(c.name, values.path(c.name));
            break;
        case Stored::number:
            window.set_selected_index(c.name, values.selected_index(c.name));
            break;
        case Stored::check_box:
            window.set_checked(c.name, values.is_checked(c.name));
            break;
        }
    }
}

void save_form_values(SettingsFile& settings, const Form& form, const FormValues& values) {
    settings.set_section(form.section);
    // Every write below falls between begin_save and end_save, which is what makes the save land
    // whole. The keys go out in table order.
    settings.begin_save();
    for (const FormControl& c : form.controls) {
        switch (c.stored) {
        case Stored::no:
            break;
        case Stored::text:
            settings.write_text(c.key, values.text(c.name));
            break;
        case Stored::path:
            settings.write_path(c.key, values.path(c.name));
            break;
        case Stored::number:
            settings.write_number(c.key, values.selected_index(c.name));
            break;
        case Stored::check_box:
            settings.write_bool(values.text(c.name), values.is_checked(c.name));
            break;
        }
    }
    settings.end_save();
}

}  // namespace qm
