#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace qm {

struct Form;
class SettingsFile;
class WindowAccess;

// The values of a form's controls at one moment, by control name: what the
// user set, taken from a window or from the settings file, so that the work
// reads its settings without a window. Controls that hold a value are the
// edit boxes (text, or a path where the form keeps a path), check boxes
// (checked state and caption: the caption is the key it is stored under) and
// combo boxes (selected position). Texts are GBK. A control the snapshot
// lacks reads as empty text, an empty path, not checked and position -1.
class FormValues {
public:
    const std::string& text(std::string_view control) const;
    const std::filesystem::path& path(std::string_view control) const;
    bool is_checked(std::string_view control) const;
    int selected_index(std::string_view control) const;

    void set_text(std::string_view control, std::string_view value);
    void set_path(std::string_view control, std::filesystem::path value);
    void set_checked(std::string_view control, bool checked);
    void set_selected_index(std::string_view control, int index);

    bool operator==(const FormValues&) const = default;

private:
    struct Value {
        std::string text;
        std::filesystem::path path;
        bool checked = false;
        int selected = -1;
        bool operator==(const Value&) const = default;
    };
    Value& at(std::string_view control);

    std::map<std::string, Value, std::less<>> values_;
};

// Where the work gets its settings as they stand now: a window program reads
// its window each time, a headless program gives what it loaded.
using FormSource = std::function<FormValues()>;

// Each value control's initial value (a path written for Windows fitted to
// this platform, see platform_initial_path).
FormValues initial_form_values(const Form& form);

// The values the window's controls hold now.
FormValues read_form_values(const Form& form, WindowAccess& window);
// Gives each control of the window that holds a value its value (a check
// box its caption and checked state).
void apply_form_values(const Form& form, const FormValues& values, WindowAccess& window);
// A source that reads the window afresh each time it is asked.
FormSource window_form_source(const Form& form, WindowAccess& window);

// Sets the form's section and reads each stored control's value from the
// file, `defaults` standing for a missing key: a stored position is cut to
// the combo box's entries (or the first, see FormControl), a path stays a
// path, a check box is looked up under its caption in `defaults`.
FormValues load_form_values(SettingsFile& settings, const Form& form, FormValues defaults);
// The same over the form's initial values: the window as it would be after
// opening, without a window.
FormValues load_form_values(SettingsFile& settings, const Form& form);

// Gives each stored control of the window its value (a check box its
// checked state; its caption stays).
void apply_stored_values(const Form& form, const FormValues& values, WindowAccess& window);

// Sets the form's section and writes every stored control, in table order,
// as one save of the file. A path GBK cannot hold is not written (see
// SettingsFile::write_path).
void save_form_values(SettingsFile& settings, const Form& form, const FormValues& values);

}  // namespace qm
