#pragma once

#include <optional>
#include <string>

namespace qm {

// The keyword window's harvest without a window: the section "关键词采" of the
// settings file (`settings_path`, UTF-8; the window program's file when
// none), the proxy of the section "网络" unless `proxy` names one. Titles go
// to standard error as progress, then the closing message; Ctrl-C is the
// stop press. Returns the exit status: 0 after a harvest (a stopped one too),
// 2 when the output file cannot be created, 3 when result pages could not be
// read, the marketplace's check ended the harvest or the file could not be
// written.
int run_keyword_harvest(const std::optional<std::string>& settings_path, const std::optional<std::string>& proxy);

}  // namespace qm
