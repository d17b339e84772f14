#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The INI settings file. Names and values are GBK; its own path is a path as
// the system gave it. Never copied.
//
// Reads look the key up in the file's parsed text, which is parsed again only
// when the file changed (its identity, size or times differ). Each save
// locks the file against other processes, reads it again under the lock and
// replaces it whole, so two programs saving at once keep each other's keys
// and a save that fails or is killed leaves the old file as it was. A file
// without write permission is not replaced: the save fails. The writes
// between begin_save and end_save are one save.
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

    void open(std::filesystem::path path, std::string_view section = {});
    // A GBK text is no path: it would turn every character GBK lacks into "?".
    void open(std::string_view, std::string_view = {}) = delete;
    void set_section(std::string_view name);
    const std::filesystem::path& path() const { return path_; }
    const std::string& section() const { return section_; }

    bool write_text(std::string_view key, std::string_view value);
    std::string read_text(std::string_view key, std::string_view default_value = {});
    bool write_number(std::string_view key, double value);
    double read_number(std::string_view key, double default_value = 0);
    bool write_bool(std::string_view key, bool value);
    bool read_bool(std::string_view key, bool default_value = false);
    // A path is stored as GBK text. One that GBK cannot hold is not stored
    // (it would come back as another path): the write fails and says why.
    bool write_path(std::string_view key, const std::filesystem::path& value);
    std::filesystem::path read_path(std::string_view key, const std::filesystem::path& default_value = {});

    // The writes until the matching end_save reach the file together: one
    // lock, one read, one rename, so the file holds all of them or none.
    // Reads in between see them. end_save returns whether they all landed.
    void begin_save();
    bool end_save();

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
    struct Write {
        std::string section;
        std::string key;
        std::string value;
    };
    bool write_raw(std::string_view key, std::string_view value);
    bool save(const std::vector<Write>& writes);
    std::optional<std::string> read_raw(std::string_view key);
    bool fail(std::string reason, int count = 1);

    std::filesystem::path path_;
    std::string section_;
    std::unique_ptr<Parsed> parsed_;
    int save_depth_ = 0;
    std::vector<Write> pending_;
    WriteFailures failures_;
    int parse_count_ = 0;
};

}  // namespace qm
