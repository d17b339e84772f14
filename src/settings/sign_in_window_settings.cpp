/*
 * Describes the sign-in window as a static Form: a status label and a sign-out button, with no
 * stored values.
 */
#include "settings/sign_in_window_settings.h"

#include "text/gbk.h"

namespace qm {

const Form& sign_in_window_form() {
    using K = ControlKind;
    static const Form form{
        .name = "登录窗口"_gbk,
        .title = "登录淘宝"_gbk,
        .section = "登录"_gbk,
        .controls = {
            {.kind = K::label, .name = "标签状态"_gbk, .initial = "未登录"_gbk},
            {.kind = K::button, .name = "按钮退出登录"_gbk, .initial = "退出登录"_gbk},
        },
    };
    return form;
}

}  // namespace qm
