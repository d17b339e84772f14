#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_between.h"

// 32-byte scans where the compiler can make them (used where the processor has them).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QM_QUICK_VECTORS 1
#endif

namespace qm {

// A marker searched for as FoldedMarker searches it (ASCII letters in either
// case, a match only at a character boundary counted from `sync`), with the
// whole comparison planned once: a result page's markers are searched for
// twice an entry, and each search is short, so what a search sets up per call
// weighs as much as the scan itself.
class QuickMarker {
public:
    explicit QuickMarker(std::string_view marker);

    std::string_view text() const { return marker_; }
    // As FoldedMarker(marker).find_at(text, from, sync): 0-based, npos when
    // absent; an empty marker is never found.
    size_t find_at(std::string_view text, size_t from, size_t sync) const;
    // The same with `sync` at `from`, looking at the first few offsets one
    // by one before any wider scan: a page's next entry starts right after
    // the last one ended.
    size_t find_near(std::string_view text, size_t from) const;
    static constexpr size_t kNear = 8;

private:
    friend class ResultMarkers;  // walks with near() inlined
    size_t near(std::string_view text, size_t from) const;
    bool matches_at(const unsigned char* at, size_t room) const;
    size_t find_rare(const unsigned char* t, size_t n, size_t from, size_t sync) const;
    size_t find_narrow(const unsigned char* t, size_t n, size_t from, size_t sync) const;
#if defined(QM_QUICK_VECTORS)
    __attribute__((target("avx2"))) size_t find_wide(const unsigned char* t, size_t n, size_t from,
                                                     size_t sync) const;
#endif

    std::string marker_;
    // The marker eight bytes a word, letters lower case, and which bits of
    // each word a case difference may flip (0x20 of each letter).
    std::vector<std::uint64_t> words_, case_bits_;
    std::uint64_t tail_mask_ = 0;  // the bytes of the last word that belong to the marker
    // The two bytes a candidate offset is first tested at: the marker's
    // rarest in a page, as far as a fixed guess of a page's bytes can tell.
    std::array<size_t, 2> probe_at_{};
    std::array<unsigned char, 2> probe_byte_{}, probe_case_{};
    bool rare_ = false;  // the first probe's byte is rare enough for memchr alone
    bool wide_ = false;  // the processor has 32-byte vectors
};

// The walk over a result page's entries (or the page's block of results)
// with a left and a right marker: what text_between_lenient_view gives,
// position for position, found with QuickMarker. Markers of which a form is
// empty go through text_between_lenient_view itself.
class ResultMarkers {
public:
    ResultMarkers(std::string_view left, std::string_view right);

    // As text_between_lenient_view(text, markers, position).
    std::string_view between(std::string_view text, int& position) const;

private:
    std::string_view between(std::string_view text, const QuickMarker& left, const QuickMarker& right,
                             int& position) const;

    LenientMarkers lenient_;
    QuickMarker left_, right_, bare_left_, bare_right_;
    bool general_ = false;  // some form is empty: the general walk decides
};

}  // namespace qm
