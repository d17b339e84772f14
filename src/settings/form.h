#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class SettingsFile;
class WindowAccess;

enum class ControlKind { edit, text_area, check_box, combo, button, label, group, link };

// How a control's value is kept in the settings file.
enum class Stored {
    no,         // not kept
    text,       // its text under `key`
    path,       // an edit box's path under `key` (see SettingsFile::write_path)
    number,     // a combo box's selected position under `key`
    check_box,  // its checked state under its caption
};

// One control of a window's form: its objectName, its initial content and
// where its value is kept. Texts are GBK.
struct FormControl {
    ControlKind kind = ControlKind::label;
    std::string name = {};
    // Caption or text; a combo box's selected entry is `selected` instead.
    std::string initial = {};
    bool checked = false;
    int selected = -1;
    std::vector<std::string> entries = {};  // a combo box's entries
    Stored stored = Stored::no;
    std::string key = {};
    // The initial text is a path written for Windows (see platform_initial_path).
    bool path = false;
    // A stored position outside the entries selects the first entry instead
    // of the nearest one.
    bool first_when_out_of_range = false;

    // Whether the user sets a value here (edit boxes, check boxes, combo
    // boxes), rather than only reading a caption.
    bool holds_value() const {
        return kind == ControlKind::edit || kind == ControlKind::text_area || kind == ControlKind::check_box ||
               kind == ControlKind::combo;
    }
};

// A window's controls, the stored ones first and in the order they are
// written to the window's settings section.
struct Form {
    std::string name = {};   // the window's objectName
    std::string title = {};  // its initial title
    std::string section = {};
    std::vector<FormControl> controls = {};

    // The control of that name; the form must have it.
    const FormControl& control(std::string_view name) const;
};

// Gives the window its title and every control its initial content (texts,
// checked states, selection).
void apply_initial_values(const Form& form, WindowAccess& window);

// Sets the form's section, then gives each stored control its stored value,
// its current one standing as the default. A stored position that is not one
// of the combo box's entries is cut to the nearest entry (or to the first, see
// FormControl). Both go through the form's values (form_values.h), as the
// headless programs do, so a window and a program read a file alike.
void load_form(SettingsFile& settings, const Form& form, WindowAccess& window);
// Sets the form's section and writes every stored control, in table order,
// as one save of the file: it lands whole or not at all.
void save_form(SettingsFile& settings, const Form& form, WindowAccess& window);

// An initial path as written for Windows, fitted to this platform: elsewhere
// a leading "C:" becomes the user's home directory and "\" becomes "/".
std::string platform_initial_path(std::string_view windows_path);
// The same as a path, for the controls that hold one.
std::filesystem::path platform_initial_file_path(std::string_view windows_path);

}  // namespace qm
