#include "files/path_text.h"

#include "text/gbk.h"

namespace qm {

std::filesystem::path to_fs_path(std::string_view gbk) {
    const std::string utf8 = gbk_to_utf8(gbk);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::optional<std::string> path_to_gbk(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    std::string gbk = utf8_to_gbk(bytes);
    // What GBK cannot hold came out as "?", and would not come back.
    if (gbk_to_utf8(gbk) != bytes) return std::nullopt;
    return gbk;
}

std::string path_display_text(const std::filesystem::path& path) { return utf8_to_gbk(path.native()); }

}  // namespace qm
