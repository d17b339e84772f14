#pragma once

#include <string_view>

namespace qm {

// Marketplace hosts. Every address the system builds starts with "http://".
inline constexpr std::string_view kTaobaoItemHost = "item.taobao.com";
inline constexpr std::string_view kTmallItemHost = "detail.tmall.com";
inline constexpr std::string_view kTmallRateHost = "rate.tmall.com";
inline constexpr std::string_view kTaobaoRateHost = "rate.taobao.com";
inline constexpr std::string_view kTaobaoSearchHost = "s.taobao.com";
inline constexpr std::string_view kTaobaoDomain = "taobao.com";
inline constexpr std::string_view kTmallDomain = "tmall.com";

}  // namespace qm
