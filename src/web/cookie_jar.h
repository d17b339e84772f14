#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/replace_file.h"

namespace qm {

// One cookie as a line of the Netscape cookie-file format, the form libcurl
// lists and takes its cookies in: domain, subdomains flag, path, secure
// flag, expiry (0: a session cookie), name, value, tab-separated; an
// "#HttpOnly_" prefix before the domain marks an HTTP-only cookie.
struct Cookie {
    std::string domain;  // without a leading dot
    bool subdomains = false;
    std::string path = "/";
    bool secure = false;
    bool http_only = false;
    long long expires = 0;
    std::string name;
    std::string value;
};

std::optional<Cookie> parse_cookie_line(std::string_view line);
std::string cookie_line(const Cookie& cookie);
// What tells one cookie from another in a store (its scope, path and name);
// a cookie with the same key replaces the one before.
std::string cookie_key(const Cookie& cookie);

// Lines longer than this are no cookie any server sends; they are skipped
// unread, so a damaged or hostile file cannot take up memory.
inline constexpr size_t kMaxCookieLine = 8192;

// The cookies kept across restarts, read from `path`: every well-formed line
// whose cookie has an expiry still to come, in the file's order, a later
// line replacing an earlier one of the same key. `damaged` counts the lines
// that could not be read (all of them, when the file exists but cannot be
// read). A file that another user owns, or that others may write, is not
// read at all (`unsafe`): credentials are not taken from it.
struct CookieFileContents {
    std::vector<Cookie> cookies;
    int damaged = 0;
    bool unsafe = false;
};
CookieFileContents read_cookie_file(const std::filesystem::path& path, std::time_t now);

// Writes the cookies that have an expiry still to come (session cookies live
// as long as the process) to `path`: a new file readable and writable by the
// user only, synced and renamed over the old one. Says why when that failed;
// the old file is then left as it was.
WriteResult write_cookie_file(const std::filesystem::path& path, const std::vector<Cookie>& cookies, std::time_t now);

// What a program says, once, when the file had entries it could not read (GBK).
std::string damaged_cookie_file_message(const std::filesystem::path& path, int damaged);
// What a program says, once, when it did not read a file others could change (GBK).
std::string unsafe_cookie_file_message(const std::filesystem::path& path);

// The cookie file beside the settings file.
std::filesystem::path cookie_file_beside(const std::filesystem::path& settings_file);

// The nickname of the visitor signed in to the marketplace, from its cookie
// "_nk_" (or "tracknick"): URL-escaped, with "\uXXXX" escapes for characters
// beyond ASCII. GBK; empty when no sign-in is held.
std::string signed_in_nickname(const std::vector<Cookie>& cookies);

// Whether a cookie belongs to one of the marketplaces' domains.
bool is_marketplace_cookie(const Cookie& cookie);

}  // namespace qm
