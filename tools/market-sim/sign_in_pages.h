#pragma once

// The marketplace's sign-in: a form whose submission sets the visitor's
// nickname and a session cookie for the whole domain, as the real one does
// once its checks are passed.

#include <string>
#include <string_view>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace qm::sim {

inline constexpr char kSignInHost[] = "login.taobao.com";
inline constexpr char kSignInPath[] = "/member/login.jhtml";
// The session cookie a signed-in visitor's requests carry.
inline constexpr char kSessionCookie[] = "cookie2";

namespace pages {
// The sign-in page (UTF-8): a text input "nick" and a submit button.
std::string sign_in_page();
}  // namespace pages

// The nickname as the marketplace writes it into "_nk_": URL-escaped, with
// "\uXXXX" for characters beyond ASCII (测试 -> %5Cu6d4b%5Cu8bd5). UTF-8 in.
std::string escaped_nickname(std::string_view utf8);

// Whether the request comes with the session cookie.
bool carries_session(const httplib::Request& req);

// Answers the sign-in page and its form's submission; false for any other request.
bool serve_sign_in(std::string_view host, std::string_view path, const httplib::Request& req,
                   httplib::Response& res);

}  // namespace qm::sim
