/*
 * Simulates the marketplace sign-in. A GET to the sign-in host and path returns the form as GBK. A
 * POST reads "nick" from the form body, escapes it with escaped_nickname, sets the nickname and
 * session cookies and redirects to the home page, which serve_sign_in also answers.
 * carries_session later looks for the session cookie set here.
 */
#include "sign_in_pages.h"

#include <httplib.h>

#include <cstdio>

#include "market_pages.h"
#include "text/gbk.h"

namespace qm::sim {

std::string pages::sign_in_page() {
    // The form posts UTF-8 whatever the page's own charset, as the real one does.
    return "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>淘宝网 - 淘！我喜欢</title></head><body>"
           "<form id=\"login-form\" method=\"post\" action=\"http://login.taobao.com/member/login.jhtml\" "
           "accept-charset=\"UTF-8\"><p>请登录 login.taobao.com</p>"
           "<input type=\"text\" id=\"nick\" name=\"nick\">"
           "<button id=\"login-button\" type=\"submit\">登录</button></form></body></html>\n";
}

std::string escaped_nickname(std::string_view utf8) {
    std::string out;
    char buf[16];
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               c == '-' || c == '_' || c == '.';
            if (plain) {
                out += static_cast<char>(c);
            } else {
                // Any ASCII byte outside digits, letters and "-_." becomes %XX in upper-case hex,
                // so a space gives "%20".
                std::snprintf(buf, sizeof buf, "%%%02X", c);
                out += buf;
            }
            ++i;
            continue;
        }
        // A UTF-8 sequence of the Basic Multilingual Plane; anything longer or broken is dropped.
        const int length = c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // A four-byte lead (0xF0 and up) is skipped on its own, and its continuation bytes are
        // then dropped one at a time; a sequence cut off by the end of the input is also dropped.
        if (length == 1 || i + length > utf8.size() || c >= 0xF0) {
            ++i;
            continue;
        }
        unsigned code = length == 2 ? c & 0x1F : c & 0x0F;
        // For 测 (E6 B5 8B): 0x6, then 0x6<<6|0x35 = 0x1B5, then 0x1B5<<6|0x0B = 0x6D4B, written as
        // "%5Cu6d4b", where %5C is the escaped backslash.
        for (int k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        std::snprintf(buf, sizeof buf, "%%5Cu%04x", code);
        out += buf;
        i += length;
    }
    return out;
}

bool carries_session(const httplib::Request& req) {
    // This is a substring search anywhere in the Cookie header for the name followed by "=".
    return req.get_header_value("Cookie").find(std::string(kSessionCookie) + "=") != std::string::npos;
}

bool serve_sign_in(std::string_view host, std::string_view path, const httplib::Request& req,
                   httplib::Response& res) {
    if (host == "www.taobao.com" && path == "/") {
        // Where a sign-in lands.
        res.set_content(utf8_to_gbk("<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>淘宝网</title></head>"
                                    "<body><p id=\"home\">淘宝网首页</p></body></html>\n"),
                        "text/html; charset=GBK");
        return true;
    }
    // The home page is checked first because it is on a different host from the sign-in form.
    if (host != kSignInHost || path != kSignInPath) return false;
    // Any method other than POST gets the form.
    if (req.method != "POST") {
        res.set_content(utf8_to_gbk(pages::sign_in_page()), "text/html; charset=GBK");
        return true;
    }
    std::string nick = pages::percent_decode(pages::query_value(req.body, "nick"));
    if (nick.empty()) nick = "tb_buyer";
    const std::string nickname = escaped_nickname(nick);
    const std::string attrs = "; Domain=.taobao.com; Path=/";
    const std::string expires = "; Expires=Fri, 01 Jan 2038 00:00:00 GMT";
    // The redirect goes to the home page answered above.
    res.status = 302;
    // The nickname is written into two cookies, and each set_header call adds its own Set-Cookie
    // header.
    res.set_header("Set-Cookie", "_nk_=" + nickname + attrs + expires);
    res.set_header("Set-Cookie", "tracknick=" + nickname + attrs + expires);
    // Unlike the nickname cookies, this one has no Expires, so it lasts only for the browser
    // session.
    res.set_header("Set-Cookie", std::string(kSessionCookie) + "=sim-session-1" + attrs + "; HttpOnly");
    res.set_header("Location", "http://www.taobao.com/");
    return true;
}

}  // namespace qm::sim
