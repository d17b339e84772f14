#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// A result or listing page a harvest could not read, and why (GBK).
struct LostPage {
    int page = 0;
    std::string reason;
};

// The parts of a harvest's closing message that both harvests share (GBK).
// The first line: "OK" only when every page was read and the file written.
std::string harvest_headline(int ids, bool whole);
// "有 N 页未能读取：第 a 页（why）；…", the first ten named.
std::string lost_pages_line(const std::vector<LostPage>& lost);
// What became of the ID file: appended to `text` as lines; the hint to pick
// the file in the main window when it was written.
void append_id_file_lines(std::string& text, std::string_view path, const std::string& file_error,
                          bool file_written);

// How many pages a closing message names before "等".
inline constexpr size_t kListedPages = 10;

}  // namespace qm
