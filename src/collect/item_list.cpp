/*
 * Reads the list through a buffer refilled by fill. next looks for LF with memchr, keeps at most
 * one byte over the limit, then drops a trailing CR. at_start_ makes the byte-order mark be
 * checked once, after the first fill.
 */
#include "collect/item_list.h"

#include <sys/stat.h>

#include <cstring>


namespace qm {

namespace {
constexpr size_t kReadSize = 64 * 1024;
}  // namespace

ItemListReader::~ItemListReader() {
    if (file_) std::fclose(file_);
}

bool ItemListReader::open(const std::filesystem::path& path) {
    // Reopening resets every position and the mark check, so a reused reader starts clean.
    if (file_) std::fclose(file_);
    file_ = nullptr;
    position_ = end_ = 0;
    at_start_ = true;
    if (path.empty()) return false;
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return false;
    struct stat info {};
    // A directory is refused here even when fopen accepted it.
    if (::fstat(fileno(file_), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    buffer_.resize(kReadSize);
    return true;
}

bool ItemListReader::fill() {
    if (!file_) return false;
    position_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    // 0 at the end of the file or on a read error; either way the line ends.
    return end_ > 0;
}

bool ItemListReader::next(std::string& line, bool& too_long) {
    line.clear();
    too_long = false;
    bool any = false;  // a line has begun: at least one byte or its break
    for (;;) {
        if (position_ == end_ && !fill()) break;
        if (at_start_) {
            // The first read holds the mark, if there is one.
            if (end_ - position_ >= 3 && std::memcmp(buffer_.data() + position_, "\xEF\xBB\xBF", 3) == 0)
                position_ += 3;
            at_start_ = false;
            continue;
        }
        const char* start = buffer_.data() + position_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - position_));
        const size_t taken = lf ? static_cast<size_t>(lf - start) : end_ - position_;
        any = true;
        // One byte more than the limit is kept: it may be the CR of the break.
        if (!too_long) {
            // E.g. a line of exactly kMaxItemLine bytes plus CR keeps kMaxItemLine + 1 bytes,
            // loses the CR below and stays.
            if (line.size() + taken <= kMaxItemLine + 1) {
                line.append(start, taken);
            } else {
                too_long = true;
                // Once dropped, the rest of the line is still read up to its LF but never kept.
                line.clear();
                line.shrink_to_fit();
            }
        }
        position_ += taken;
        if (lf) {
            ++position_;
            break;
        }
    }
    // A file ending right after an LF gives no extra empty line.
    if (!any) return false;
    if (!too_long && !line.empty() && line.back() == '\r') line.pop_back();
    // Still too long after the CR is gone: limit + 1 bytes with no CR.
    if (line.size() > kMaxItemLine) {
        too_long = true;
        line.clear();
    }
    return true;
}

}  // namespace qm
