#pragma once

#include <string>
#include <vector>

#include "settings/form.h"

namespace qm {

struct Cookie;

// The sign-in window's form: nothing stored, only its captions.
const Form& sign_in_window_form();

// What the windows say of the store's sign-in: "已登录：" and the nickname,
// or "未登录" (GBK).
std::string sign_in_status(const std::vector<Cookie>& cookies);

}  // namespace qm
