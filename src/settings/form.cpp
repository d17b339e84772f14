#include "settings/form.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "files/path_text.h"
#include "settings/settings_file.h"
#include "text/gbk.h"
#include "text/text_primitives.h"
#include "window/window_access.h"

namespace qm {

namespace {

// A hand-edited number may be anything: cut it to a whole position of the list.
int entry_index(double stored, size_t entry_count, bool first_when_out_of_range) {
    if (entry_count == 0) return -1;
    const double whole = std::trunc(stored);
    const double last = static_cast<double>(entry_count - 1);
    if (first_when_out_of_range && !(whole >= 0 && whole <= last)) return 0;
    return static_cast<int>(std::clamp(whole, 0.0, last));
}

// The home folder as the system names it, without a trailing "/".
std::string home_directory() {
    const char* home = std::getenv("HOME");
    std::string dir = home ? home : "";
    if (dir.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid())) dir = entry->pw_dir ? entry->pw_dir : "";
    }
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
}

bool starts_with_drive_c(std::string_view path) {
    return path.size() >= 2 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':';
}

}  // namespace

const FormControl& Form::control(std::string_view name) const {
    for (const FormControl& c : controls)
        if (c.name == name) return c;
    static const FormControl none;
    return none;
}

void apply_initial_values(const Form& form, WindowAccess& window) {
    window.set_text(form.name, form.title);
    for (const FormControl& c : form.controls) {
        switch (c.kind) {
        case ControlKind::combo:
            window.set_selected_index(c.name, c.selected);
            break;
        case ControlKind::check_box:
            window.set_text(c.name, c.initial);
            window.set_checked(c.name, c.checked);
            break;
        default:
            if (c.stored == Stored::path)
                window.set_path(c.name, c.path ? platform_initial_file_path(c.initial) : to_fs_path(c.initial));
            else
                window.set_text(c.name, c.path ? platform_initial_path(c.initial) : c.initial);
            break;
        }
    }
}

void load_form(SettingsFile& settings, const Form& form, WindowAccess& window) {
    settings.set_section(form.section);
    for (const FormControl& c : form.controls) {
        switch (c.stored) {
        case Stored::no:
            break;
        case Stored::text:
            window.set_text(c.name, settings.read_text(c.key, window.text(c.name)));
            break;
        case Stored::path:
            window.set_path(c.name, settings.read_path(c.key, window.path(c.name)));
            break;
        case Stored::number:
            window.set_selected_index(
                c.name, entry_index(settings.read_number(c.key, window.selected_index(c.name)), c.entries.size(),
                                    c.first_when_out_of_range));
            break;
        case Stored::check_box:
            window.set_checked(c.name, settings.read_bool(window.text(c.name), window.is_checked(c.name)));
            break;
        }
    }
}

void save_form(SettingsFile& settings, const Form& form, WindowAccess& window) {
    settings.set_section(form.section);
    settings.begin_save();
    for (const FormControl& c : form.controls) {
        switch (c.stored) {
        case Stored::no:
            break;
        case Stored::text:
            settings.write_text(c.key, window.text(c.name));
            break;
        case Stored::path:
            settings.write_path(c.key, window.path(c.name));
            break;
        case Stored::number:
            settings.write_number(c.key, window.selected_index(c.name));
            break;
        case Stored::check_box:
            settings.write_bool(window.text(c.name), window.is_checked(c.name));
            break;
        }
    }
    settings.end_save();
}

std::string platform_initial_path(std::string_view windows_path) {
#ifdef _WIN32
    return std::string(windows_path);
#else
    std::string path(windows_path);
    if (starts_with_drive_c(path)) path = utf8_to_gbk(home_directory()) + path.substr(2);
    // Boundary-aware: a two-byte character may end in the byte of "\".
    return replace_text(path, "\\", "/");
#endif
}

std::filesystem::path platform_initial_file_path(std::string_view windows_path) {
#ifdef _WIN32
    return to_fs_path(windows_path);
#else
    // The home folder joins as the system's bytes: its name may be one GBK cannot hold.
    const bool home = starts_with_drive_c(windows_path);
    const std::string rest = replace_text(home ? windows_path.substr(2) : windows_path, "\\", "/");
    if (!home) return to_fs_path(rest);
    return std::filesystem::path(home_directory() + to_fs_path(rest).native());
#endif
}

}  // namespace qm
