#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

class WindowAccess;

// The INI settings file. Names, values and the path are GBK. Never copied.
//
// Reads look the key up in the file's parsed text, which is parsed again only
// when the file changed (its identity, size or times differ). Each write
// locks the file against other processes, reads it again under the lock and
// replaces it whole, so two programs saving at once keep each other's keys
// and a write that fails or is killed leaves the old file as it was. A file
// without write permission is not replaced: the write fails.
struct WriteFailures {
    int count = 0;
    std::string reason;  // why the last one failed (GBK)
};

class SettingsFile {
public:
    SettingsFile();
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    void open(std::string_view path, std::string_view section = {});
    void set_section(std::string_view name);
    const std::string& path() const { return path_; }
    const std::string& section() const { return section_; }

    bool write_text(std::string_view key, std::string_view value);
    std::string read_text(std::string_view key, std::string_view default_value = {});
    bool write_number(std::string_view key, double value);
    double read_number(std::string_view key, double default_value = 0);
    bool write_bool(std::string_view key, bool value);
    bool read_bool(std::string_view key, bool default_value = false);
    // Stored under the check box's caption.
    bool save_check_box(WindowAccess& window, std::string_view control);
    bool load_check_box(WindowAccess& window, std::string_view control);

    // The writes that failed since the last call, so that a save of many
    // keys can be reported once.
    WriteFailures take_write_failures();
    // What the user is told about a save with failures: it names the file
    // and says why (GBK).
    std::string save_failed_message(const WriteFailures& failures) const;

    // How often the file's text was parsed since open.
    int parse_count() const;

private:
    struct Parsed;
    bool write_raw(std::string_view key, std::string_view value);
    std::optional<std::string> read_raw(std::string_view key);
    bool fail(std::string reason);

    std::string path_;
    std::string section_;
    std::unique_ptr<Parsed> parsed_;
    WriteFailures failures_;
    int parse_count_ = 0;
};

}  // namespace qm
