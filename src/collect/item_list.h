#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Longest line that can be an item address; a longer one is passed over.
inline constexpr size_t kMaxItemLine = 64 * 1024;

// Reads an item list line by line without its line breaks. A line ends at LF;
// a CR before it belongs to the break (files saved by Windows tools), and a
// UTF-8 byte-order mark at the start is not part of the first line. A line
// longer than kMaxItemLine is dropped while it is read, so a huge line never
// sits in memory. Never copied.
class ItemListReader {
public:
    ItemListReader() = default;
    ~ItemListReader();
    ItemListReader(const ItemListReader&) = delete;
    ItemListReader& operator=(const ItemListReader&) = delete;

    // False when the file cannot be opened for reading (missing, no access,
    // a directory).
    bool open(const std::filesystem::path& path);
    // A GBK text is no path: it would turn every character GBK lacks into "?".
    bool open(std::string_view) = delete;

    // The next line; false at the end of the file. `too_long` tells a line
    // that was dropped for its length; `line` is then empty.
    bool next(std::string& line, bool& too_long);

private:
    bool fill();

    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    size_t position_ = 0;
    size_t end_ = 0;
    bool at_start_ = true;
};

}  // namespace qm
