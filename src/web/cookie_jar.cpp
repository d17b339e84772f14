/*
 * Reads and writes cookies as lines of the Netscape cookie-file format, and finds the signed-in
 * nickname among them. parse_cookie_line and cookie_line convert between a line and a Cookie, and
 * cookie_key says which cookies count as the same one. read_cookie_file first checks that the file
 * is a regular file owned by this user. It then reads the file in 64 KiB blocks, joins the pieces
 * into lines capped at kMaxCookieLine, parses each line, and keeps cookies whose expiry is still
 * to come. write_cookie_file filters the cookies, fixes the old file's owner and mode, and then
 * hands the text to replace_file.
 */
#include "web/cookie_jar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <unordered_map>

#include "files/replace_file.h"
#include "text/gbk.h"
#include "web/market_hosts.h"
#include "web/web_access.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// A tab, CR, LF or NUL inside a field would break the tab-and-line layout, so write_cookie_file
// leaves out any cookie that has one.
bool fits_field(std::string_view s) {
    for (char c : s)
        if (c == '\t' || c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

// Only the exact uppercase words are accepted; on failure `flag` is left as it was.
bool parse_flag(std::string_view field, bool& flag) {
    if (field == "TRUE") flag = true;
    else if (field == "FALSE") flag = false;
    else return false;
    return true;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '%' is decoded only when two hex digits follow it; otherwise it stays literal. For example,
// "a%2Fb" becomes "a/b" and a trailing "%4" stays "%4".
std::string percent_decoded(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Callers pass at most four hex digits, so three bytes are enough. For example, 0x6D4B becomes E6
// B5 8B.
void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// "\u6d4b" escapes as the marketplace writes them, to UTF-8; surrogates and
// broken escapes stay as they stand.
std::string unicode_unescaped(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 5 < s.size() && s[i + 1] == 'u') {
            unsigned code = 0;
            bool ok = true;
            for (size_t k = 2; ok && k < 6; ++k) {
                const int v = hex_value(s[i + k]);
                ok = v >= 0;
                code = code * 16 + static_cast<unsigned>(v < 0 ? 0 : v);
            }
            if (ok && (code < 0xD800 || code > 0xDFFF)) {
                append_utf8(out, code);
                i += 5;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The match must start at a dot boundary: "a.example.com" ends with "example.com", but
// "badexample.com" does not.
bool ends_with_domain(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.substr(host.size() - domain.size()) == domain &&
           host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

// Trailing CR and LF are stripped. A "#HttpOnly_" prefix sets http_only and is removed; any other
// line starting with '#' and any empty line give no cookie.
std::optional<Cookie> parse_cookie_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    Cookie c;
    if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
        c.http_only = true;
        line.remove_prefix(kHttpOnlyPrefix.size());
    } else if (line.empty() || line.front() == '#') {
        return std::nullopt;
    }
    // The first six fields must each end at a tab, and the seventh takes the rest of the line, so
    // a value may be empty. A tab inside that rest means the line has more than seven fields, and
    // it is rejected.
    std::string_view fields[7];
    for (int i = 0; i < 7; ++i) {
        const size_t tab = line.find('\t');
        if (i < 6 && tab == std::string_view::npos) return std::nullopt;
        fields[i] = i < 6 ? line.substr(0, tab) : line;
        if (i < 6) line.remove_prefix(tab + 1);
    }
    if (fields[6].find('\t') != std::string_view::npos) return std::nullopt;
    std::string_view domain = fields[0];
    // The leading dot is dropped; the subdomains flag comes only from the second field. The domain
    // and name must not be empty, and the path must start with '/'.
    if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
    if (domain.empty() || fields[5].empty() || fields[2].empty() || fields[2].front() != '/') return std::nullopt;
    if (!parse_flag(fields[1], c.subdomains) || !parse_flag(fields[3], c.secure)) return std::nullopt;
    // The whole field must be decimal digits, so "+5", " 5" and "-1" are refused, while "0" gives
    // a session cookie.
    const auto [end, ec] = std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), c.expires);
    if (ec != std::errc() || end != fields[4].data() + fields[4].size() || c.expires < 0) return std::nullopt;
    c.domain = std::string(domain);
    c.path = std::string(fields[2]);
    c.name = std::string(fields[5]);
    c.value = std::string(fields[6]);
    return c;
}

// The leading dot separates a cookie for subdomains from a host-only cookie. For example,
// ".example.com\t/\tsid" and "example.com\t/\tsid" are different keys, while value, flags and
// expiry play no part.
std::string cookie_key(const Cookie& c) {
    std::string key = c.subdomains ? "." : "";
    key += c.domain;
    key += '\t';
    key += c.path;
    key += '\t';
    key += c.name;
    return key;
}

// The output has the same layout parse_cookie_line reads, so a cookie whose fields pass fits_field
// reads back unchanged.
std::string cookie_line(const Cookie& c) {
    std::string line;
    if (c.http_only) line += kHttpOnlyPrefix;
    if (c.subdomains) line += '.';
    line += c.domain;
    line += c.subdomains ? "\tTRUE\t" : "\tFALSE\t";
    line += c.path;
    line += c.secure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(c.expires);
    line += '\t';
    line += c.name;
    line += '\t';
    line += c.value;
    return line;
}

CookieFileContents read_cookie_file(const fs::path& path, std::time_t now) {
    CookieFileContents contents;
    // With O_NONBLOCK, opening a FIFO does not hang. A missing file gives empty contents with
    // nothing counted as damaged; any other open failure counts as one damaged line.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) contents.damaged = 1;
        return contents;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        contents.damaged = 1;
        return contents;
    }
    // As ssh does with its keys: credentials that someone else could have
    // put there are not used.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        contents.unsafe = true;
        return contents;
    }
    // Because a later duplicate overwrites at its stored index, it keeps the position of the first
    // occurrence.
    std::unordered_map<std::string, size_t> at;  // key -> index in contents.cookies
    std::string line;
    bool too_long = false;
    // An over-long line counts as damaged. Empty lines and '#' comments other than "#HttpOnly_"
    // are skipped without counting. Expired cookies are dropped silently, and so are session
    // cookies, because an expiry of 0 is never greater than `now`.
    const auto take_line = [&] {
        if (too_long) {
            ++contents.damaged;
        } else {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && !(line.front() == '#' && line.rfind(kHttpOnlyPrefix, 0) != 0)) {
                std::optional<Cookie> cookie = parse_cookie_line(line);
                if (!cookie) {
                    ++contents.damaged;
                } else if (cookie->expires > now) {
                    const auto [it, added] = at.emplace(cookie_key(*cookie), contents.cookies.size());
                    if (added) contents.cookies.push_back(std::move(*cookie));
                    else contents.cookies[it->second] = std::move(*cookie);
                }
            }
        }
        line.clear();
        too_long = false;
    };
    // A line can span two reads, so `line` carries the unfinished part from one block to the next.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ++contents.damaged;
            break;
        }
        if (n == 0) break;
        for (std::string_view rest(buffer, static_cast<size_t>(n)); !rest.empty();) {
            const size_t end = rest.find('\n');
            const std::string_view piece = rest.substr(0, end);
            // A line of exactly 8192 characters fits, but one of 8193 is marked too long; its
            // newline still ends it.
            if (!too_long && line.size() + piece.size() <= kMaxCookieLine) line.append(piece);
            else too_long = true;
            if (end == std::string_view::npos) break;
            take_line();
            rest.remove_prefix(end + 1);
        }
    }
    // The last line is taken even when the file does not end with a newline.
    if (!line.empty() || too_long) take_line();
    ::close(fd);
    // Replaced cookies keep their first place; kept in the file's order otherwise.
    return contents;
}

WriteResult write_cookie_file(const fs::path& path, const std::vector<Cookie>& cookies, std::time_t now) {
    // read_cookie_file skips this first line as a comment.
    std::string text = "# Quillmere cookies: the marketplace sign-in. Keep this file private.\n";
    for (const Cookie& c : cookies) {
        if (c.expires <= now || !fits_field(c.domain) || !fits_field(c.path) || !fits_field(c.name) ||
            !fits_field(c.value))
            continue;
        text += cookie_line(c);
        text += '\n';
    }
    // The file holds credentials: the user's own, readable by nobody else.
    // A file someone else owns was never read; it is replaced by this user's
    // own, not written into.
    struct stat st {};
    // A file owned by someone else is unlinked rather than written into, and this user's own file
    // is narrowed to 0600 before it is replaced.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (st.st_uid != ::geteuid()) ::unlink(path.c_str());
        else if ((st.st_mode & 07777) != (S_IRUSR | S_IWUSR)) ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    }
    return replace_file(path, text, fs::perms::owner_read | fs::perms::owner_write);
}

std::string damaged_cookie_file_message(const fs::path& path, int damaged) {
    return "登录信息文件中有 "_gbk + std::to_string(damaged) + " 条无法读取，已跳过；需要时请重新登录淘宝。\r\n"_gbk +
           utf8_to_gbk(path.string());
}

std::string unsafe_cookie_file_message(const fs::path& path) {
    return "登录信息文件属于别的用户，或别人也能修改它，所以没有读取（登录信息只从你自己的文件读取）；需要时请重新登录淘宝。\r\n"_gbk +
           utf8_to_gbk(path.string());
}

fs::path cookie_file_beside(const fs::path& settings_file) {
    return settings_file.parent_path() / "quillmere-cookies.txt";
}

std::string signed_in_nickname(const std::vector<Cookie>& cookies) {
    for (std::string_view name : {"_nk_", "tracknick"}) {
        for (const Cookie& c : cookies) {
            if (c.name != name || c.value.empty() || !is_marketplace_cookie(c)) continue;
            return utf8_to_gbk(unicode_unescaped(percent_decoded(c.value)));
        }
    }
    return {};
}

bool is_marketplace_cookie(const Cookie& cookie) {
    return ends_with_domain(cookie.domain, kTaobaoDomain) || ends_with_domain(cookie.domain, kTmallDomain);
}

}  // namespace qm
