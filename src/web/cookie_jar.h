#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class WebAccess;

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

// The cookies kept across restarts, read from `path`: every well-formed line
// whose cookie has an expiry still to come. `damaged` counts the lines that
// could not be read (all of them, when the file exists but cannot be read).
struct CookieFileContents {
    std::vector<Cookie> cookies;
    int damaged = 0;
};
CookieFileContents read_cookie_file(const std::filesystem::path& path, std::time_t now);

// Writes the cookies that have an expiry still to come (session cookies live
// as long as the process) to `path`: a new file readable and writable by the
// user only, synced and renamed over the old one. False when that failed; the
// old file is then left as it was.
bool write_cookie_file(const std::filesystem::path& path, const std::vector<Cookie>& cookies, std::time_t now);

// The file's cookies put into the store every fetch shares; returns the
// number of entries that could not be read.
int load_cookie_file(WebAccess& web, const std::filesystem::path& path, std::time_t now);
// The store's lasting cookies written to the file.
bool save_cookie_file(WebAccess& web, const std::filesystem::path& path, std::time_t now);
// What a program says, once, when the file had entries it could not read (GBK).
std::string damaged_cookie_file_message(const std::filesystem::path& path, int damaged);

// The cookie file beside the settings file.
std::filesystem::path cookie_file_beside(const std::filesystem::path& settings_file);

// The nickname of the visitor signed in to the marketplace, from its cookie
// "_nk_" (or "tracknick"): URL-escaped, with "\uXXXX" escapes for characters
// beyond ASCII. GBK; empty when no sign-in is held.
std::string signed_in_nickname(const std::vector<Cookie>& cookies);

// Whether a cookie belongs to one of the marketplaces' domains.
bool is_marketplace_cookie(const Cookie& cookie);

}  // namespace qm
