#pragma once

#include <string>
#include <vector>

namespace qm {

struct Cookie;

// What the windows say of the store's sign-in: "已登录：" and the nickname,
// or "未登录" (GBK).
std::string sign_in_status(const std::vector<Cookie>& cookies);

}  // namespace qm
