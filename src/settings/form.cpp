#include "settings/form.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "files/path_text.h"
#include "settings/form_values.h"
#include "text/gbk.h"
#include "text/text_primitives.h"
#include "window/window_access.h"

namespace qm {

namespace {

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
    // Captions of the controls that hold no value; the values come from the
    // one rule a program reading the file uses too.
    for (const FormControl& c : form.controls)
        if (!c.holds_value()) window.set_text(c.name, c.initial);
    apply_form_values(form, initial_form_values(form), window);
}

void load_form(SettingsFile& settings, const Form& form, WindowAccess& window) {
    apply_stored_values(form, load_form_values(settings, form, read_form_values(form, window)), window);
}

void save_form(SettingsFile& settings, const Form& form, WindowAccess& window) {
    save_form_values(settings, form, read_form_values(form, window));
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
