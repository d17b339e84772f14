#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "files/file_lock.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "settings/ini_file.h"
#include "text/gbk.h"
#include "text/text_primitives.h"

namespace qm {

namespace {

// Multi-line texts are kept on one INI line with this mark for each line break.
const std::string& line_break_mark() {
    static const std::string mark = "\xA9\xAE*\xA9\xAE";  // "┊*┊"
    return mark;
}

std::string_view skip_leading_blanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) >= 1 &&
           static_cast<unsigned char>(s.front()) <= 32)
        s.remove_prefix(1);
    return s;
}

// Every line break becomes the mark. A lone CR or LF counts as one too: left
// raw it would end the INI line and the rest of the value would become a key.
std::string escape_line_breaks(std::string_view value) {
    std::string out = replace_text(value, "\r\n", line_break_mark());
    out = replace_text(out, "\r", line_break_mark());
    return replace_text(out, "\n", line_break_mark());
}

std::string unescape_line_breaks(std::string_view value) {
    return replace_text(value, line_break_mark(), "\r\n");
}

enum class ReadStatus { ok, missing, failed };

// The whole file and what it was when read; `error` says why it failed.
struct FileRead {
    ReadStatus status = ReadStatus::failed;
    std::string text;
    struct stat identity {};
    int error = 0;
};

FileRead read_whole_file(const std::string& native_path) {
    FileRead r;
    int fd = ::open(native_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.error = errno;
        r.status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::missing : ReadStatus::failed;
        return r;
    }
    if (::fstat(fd, &r.identity) != 0) {
        r.error = errno;
        ::close(fd);
        return r;
    }
    if (S_ISREG(r.identity.st_mode)) r.text.reserve(static_cast<size_t>(r.identity.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = errno;
            ::close(fd);
            r.text.clear();
            return r;
        }
        r.text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    r.status = ReadStatus::ok;
    return r;
}

// The same file as when it was read: same place, size and times. A file
// replaced by a rename has another inode.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::string error_text(int error) { return system_error_text(error); }

// The file a write goes to: the target of a symbolic link, so that the
// rename does not replace the link itself.
std::string write_target(const std::string& native_path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(native_path, ec)) {
        auto target = std::filesystem::canonical(native_path, ec);
        if (!ec) return target.string();
    }
    return native_path;
}

std::string number_text(double value) {
    if (value == 0) return "0";  // also for -0
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

double parse_number(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);  // from_chars takes no sign
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
    return value;
}

const std::string& true_text() { return "真"_gbk; }
const std::string& false_text() { return "假"_gbk; }

}  // namespace

// The file's text as last read or written, parsed when first needed.
struct SettingsFile::Parsed {
    std::string native_path;
    struct stat identity {};
    std::string text;
    std::optional<IniValues> values;
};

SettingsFile::SettingsFile() = default;
SettingsFile::~SettingsFile() = default;

void SettingsFile::open(std::filesystem::path path, std::string_view section) {
    path_ = std::move(path);
    if (!section.empty()) section_ = std::string(section);
    parsed_.reset();
}

void SettingsFile::set_section(std::string_view name) { section_ = std::string(name); }

// The raw INI value of key in the current section; nullopt when the file,
// the section or the key is missing (the caller's default then applies).
std::optional<std::string> SettingsFile::read_raw(std::string_view key) {
    const std::string native(skip_leading_blanks(path_.native()));
    std::string_view s = skip_leading_blanks(section_);
    key = skip_leading_blanks(key);
    if (native.empty() || s.empty() || key.empty()) return std::string();
    // A save in progress: its writes count as written.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
        if (ini_names_equal(it->section, s) && ini_names_equal(it->key, key)) return it->value;
    struct stat now;
    const bool unchanged = parsed_ && parsed_->native_path == native && ::stat(native.c_str(), &now) == 0 &&
                           same_file(now, parsed_->identity);
    if (!unchanged) {
        parsed_.reset();
        FileRead r = read_whole_file(native);
        if (r.status != ReadStatus::ok) return std::nullopt;
        parsed_ = std::make_unique<Parsed>();
        parsed_->native_path = native;
        parsed_->identity = r.identity;
        parsed_->text = std::move(r.text);
    }
    if (!parsed_->values) {
        parsed_->values.emplace(parsed_->text);
        ++parse_count_;
        parsed_->text = std::string();  // the values hold all that is read
    }
    return parsed_->values->find(s, key);
}

bool SettingsFile::fail(std::string reason, int count) {
    failures_.count += count;
    failures_.reason = std::move(reason);
    return false;
}

bool SettingsFile::write_raw(std::string_view key, std::string_view value) {
    Write write{std::string(skip_leading_blanks(section_)), std::string(skip_leading_blanks(key)), std::string(value)};
    // Refused at once, so that one unstorable key does not sink the others of its save.
    if (!ini_set_value({}, write.section, write.key, write.value)) return fail("这个键无法写入配置文件"_gbk);
    if (save_depth_ > 0) {
        pending_.push_back(std::move(write));
        return true;
    }
    return save({std::move(write)});
}

void SettingsFile::begin_save() { ++save_depth_; }

bool SettingsFile::end_save() {
    if (save_depth_ == 0 || --save_depth_ > 0) return true;
    std::vector<Write> writes = std::exchange(pending_, {});
    return writes.empty() || save(writes);
}

// One read-modify-write of the file under its lock, one rename.
bool SettingsFile::save(const std::vector<Write>& writes) {
    const int count = static_cast<int>(writes.size());
    const std::string native(skip_leading_blanks(path_.native()));
    if (native.empty()) return fail("没有配置文件的路径"_gbk, count);
    const std::string target = write_target(native);

    FileLock lock(target + ".lock", 0666);
    if (!lock.held()) return fail(error_text(lock.error()), count);
    // Read again under the lock: another program may have saved since.
    FileRead current = read_whole_file(target);
    // An existing file that cannot be read must not be replaced by one holding only these keys.
    if (current.status == ReadStatus::failed) return fail(error_text(current.error), count);
    if (current.status == ReadStatus::ok) {
        // The user made it read-only. The superuser may write anyway, so the
        // mode bits are asked as well as the system.
        if ((current.identity.st_mode & 0222) == 0) return fail("文件为只读"_gbk, count);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return fail(errno == EACCES ? "文件为只读"_gbk : error_text(errno), count);
    }
    std::string updated = std::move(current.text);
    for (const Write& w : writes) {
        std::optional<std::string> next = ini_set_value(updated, w.section, w.key, w.value);
        if (!next) return fail("这个键无法写入配置文件"_gbk, count);
        updated = std::move(*next);
    }
    if (WriteResult written = replace_file(target, updated); !written.ok)
        return fail(std::move(written.reason), count);

    // What was written is what the next read would parse.
    struct stat written;
    if (::stat(native.c_str(), &written) == 0) {
        parsed_ = std::make_unique<Parsed>();
        parsed_->native_path = native;
        parsed_->identity = written;
        parsed_->text = std::move(updated);
    } else {
        parsed_.reset();
    }
    return true;
}

bool SettingsFile::write_path(std::string_view key, const std::filesystem::path& value) {
    const std::optional<std::string> text = path_to_gbk(value);
    if (!text)
        return fail("路径中有配置文件（GBK）存不下的字符，没有保存："_gbk + path_display_text(value));
    return write_text(key, *text);
}

std::filesystem::path SettingsFile::read_path(std::string_view key, const std::filesystem::path& default_value) {
    std::optional<std::string> raw = read_raw(key);
    return raw ? to_fs_path(unescape_line_breaks(*raw)) : default_value;
}

bool SettingsFile::write_text(std::string_view key, std::string_view value) {
    return write_raw(key, escape_line_breaks(value));
}

std::string SettingsFile::read_text(std::string_view key, std::string_view default_value) {
    std::optional<std::string> raw = read_raw(key);
    return unescape_line_breaks(raw ? *raw : escape_line_breaks(default_value));
}

bool SettingsFile::write_number(std::string_view key, double value) { return write_raw(key, number_text(value)); }

double SettingsFile::read_number(std::string_view key, double default_value) {
    std::optional<std::string> raw = read_raw(key);
    return parse_number(raw ? *raw : number_text(default_value));
}

bool SettingsFile::write_bool(std::string_view key, bool value) {
    return write_raw(key, value ? true_text() : false_text());
}

bool SettingsFile::read_bool(std::string_view key, bool default_value) {
    std::optional<std::string> raw = read_raw(key);
    return (raw ? *raw : (default_value ? true_text() : false_text())) == true_text();
}

WriteFailures SettingsFile::take_write_failures() { return std::exchange(failures_, WriteFailures{}); }

std::string SettingsFile::save_failed_message(const WriteFailures& failures) const {
    return "保存失败！配置文件无法写入：\r\n"_gbk + path_display_text(path_) + "\r\n（"_gbk + failures.reason + "）"_gbk;
}

int SettingsFile::parse_count() const { return parse_count_; }

}  // namespace qm
