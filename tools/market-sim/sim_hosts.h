#pragma once

#include <string_view>

namespace qm::sim {

// The hosts the simulated marketplace answers for. A copy of its own, not the
// program's constants: a wrong host in the program must make the program miss
// the simulator, not move the simulator along with it.
inline constexpr std::string_view kTaobaoItemHost = "item.taobao.com";
inline constexpr std::string_view kTmallItemHost = "detail.tmall.com";
inline constexpr std::string_view kTmallRateHost = "rate.tmall.com";
inline constexpr std::string_view kTaobaoRateHost = "rate.taobao.com";
inline constexpr std::string_view kTaobaoSearchHost = "s.taobao.com";
inline constexpr std::string_view kTmallDomain = "tmall.com";

}  // namespace qm::sim
