/*
 * Builds the GBK sign-in line the windows show, where an empty cookie nickname means signed out.
 */
#include "web/sign_in_status.h"

#include "text/gbk.h"
#include "web/cookie_jar.h"

namespace qm {

std::string sign_in_status(const std::vector<Cookie>& cookies) {
    const std::string nickname = signed_in_nickname(cookies);
    return nickname.empty() ? "未登录"_gbk : "已登录："_gbk + nickname;
}

}  // namespace qm
