#include "text/regex_object.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text/vector_scans.h"

#if defined(QM_SSE2_SCANS)
#include <emmintrin.h>
#endif
#if defined(QM_AVX2_SCANS)
#include <immintrin.h>
#endif

#include "text/gbk.h"
#include "text/text_primitives.h"

namespace qm {

namespace {

// A user pattern may backtrack catastrophically; past these limits a match
// attempt gives up and the pattern counts as a runaway, so the window never
// hangs on it. They are far above what the system's own patterns need on a
// review text or a page.
constexpr uint32_t match_limit = 1'000'000;
constexpr uint32_t depth_limit = 50'000;

// The per-attempt limits above do not stop a pattern that costs a little
// less than them at every one of a long text's positions. So one execute,
// replace or test also gets a budget of engine steps (callouts before each
// pattern item) and of replacement output for the whole text; past either it
// behaves as a runaway pattern. Ordinary patterns use one or two steps per
// byte, so the budget only stops patterns that would hold a run for seconds.
constexpr uint64_t step_budget_base = 1'000'000;
constexpr uint64_t step_budget_per_byte = 16;
constexpr size_t output_budget_base = size_t{1} << 20;
constexpr size_t output_budget_per_byte = 16;

// The engine's own stack for compiled patterns; the depth limit does not
// apply there, this bounds the same recursion.
constexpr size_t jit_stack_start = 32 * 1024;
constexpr size_t jit_stack_max = 1024 * 1024;

// One match: the whole match and its groups, as UTF-8 spans of the subject.
// A group that took no part has start == PCRE2_UNSET.
struct Span {
    PCRE2_SIZE start = PCRE2_UNSET;
    PCRE2_SIZE end = PCRE2_UNSET;
};

// Offset of the character after the one at `p` in valid UTF-8.
PCRE2_SIZE next_character(std::string_view s, PCRE2_SIZE p) {
    ++p;
    while (p < s.size() && (static_cast<unsigned char>(s[p]) & 0xC0) == 0x80) ++p;
    return p;
}

// The bits set in `x`. (std::popcount is a library call on the baseline
// x86-64 target, and the way back asks for it at every match.)
inline size_t bit_count(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<size_t>((x * 0x0101010101010101ULL) >> 56);
}

#if defined(QM_AVX2_SCANS)
#define QM_WIDE_ASCII_RUN 1
// Thirty-two bytes at a time while they fit, where the processor can: a page
// entry's ASCII head is a hundred bytes or more. Leaves `i` where the rest
// of the walk goes on when no high byte is found.
__attribute__((target("avx2"))) size_t wide_ascii_run_end(const unsigned char* p, size_t& i, size_t n) {
    for (; i + 32 <= n; i += 32) {
        const unsigned high =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i))));
        if (high != 0) return i + static_cast<size_t>(std::countr_zero(high));
    }
    return n;
}
#endif

// Offset of the first byte at or after `i` that is 0x80 or above, or `n`.
size_t ascii_run_end(const unsigned char* p, size_t i, size_t n) {
#if defined(QM_WIDE_ASCII_RUN)
    if (n - i >= 32 && __builtin_cpu_supports("avx2")) {
        const size_t end = wide_ascii_run_end(p, i, n);
        if (end < n) return end;
    }
#endif
#if defined(QM_SSE2_SCANS)
    // Sixteen bytes at a time: the high bits are what movemask gathers.
    for (; i + 16 <= n; i += 16) {
        const unsigned high =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
        if (high != 0) return i + static_cast<size_t>(std::countr_zero(high));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (const uint64_t high = word & 0x8080808080808080ULL)
                return i + static_cast<size_t>(std::countr_zero(high)) / 8;
        }
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// A GBK text as the engine sees it, and the way back from UTF-8 offsets to
// GBK offsets, so that match texts and the parts a replacement leaves alone
// are cut from the original bytes: bytes that are no GBK survive as they were.
// One lives in each regex object and is filled again for every text, so its
// buffers are made once, not once per execute.
//
// ASCII is handed to the engine as it is. Otherwise a map marks, for every
// UTF-8 byte, whether a GBK byte starts there: the first byte of each
// character, and the second byte too when the character took two GBK bytes
// (its UTF-8 form is never shorter than its GBK form). A GBK offset is then
// the marks before it: a count kept per 64 UTF-8 bytes plus the marks in the
// last word. That is a quarter of the UTF-8 text.
class Subject {
public:
    void assign(std::string_view gbk) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
        const size_t n = gbk.size();
        release_if_oversized(n);
        size_t i = ascii_run_end(bytes, 0, n);
        ascii_ = i == n;
        if (ascii_) {
            view_ = gbk;  // offsets are the same on both sides
            return;
        }
        // Chinese text: 3 UTF-8 bytes for 2; a byte that is no GBK takes 3.
        limit_ = 0;
        room(n * 3 / 2 + 16);
        std::memcpy(buffer_.data(), bytes, i);
        mark_run(0, i);
        size_t u = i;  // UTF-8 bytes written
        const GbkReader reader;
        while (i < n) {
            if (bytes[i] < 0x80) {
                const size_t ascii = ascii_run_end(bytes, i + 1, n);
                const size_t run = ascii - i;
                if (u + run > limit_) room(u + run + (n - ascii) * 3);
                std::memcpy(buffer_.data() + u, bytes + i, run);
                mark_run(u, run);
                u += run;
                i = ascii;
                continue;
            }
            const GbkCharacter c = reader.at(gbk, i);
            if (u + 3 > limit_) room(u + 3 + (n - i) * 3);
            std::memcpy(buffer_.data() + u, c.utf8, 3);  // every form above ASCII has room for three bytes
            // One or two GBK bytes start at the character's first UTF-8 bytes.
            mark_bit(u);
            if (c.gbk_size == 2) mark_bit(u + 1);
            u += c.utf8_size;
            i += c.gbk_size;
        }
        view_ = std::string_view(buffer_.data(), u);
        size_t marks = 0;
        for (size_t k = 0; k <= u / block; ++k) {
            blocks_[k].before = marks;
            marks += bit_count(blocks_[k].marks);
        }
    }

    std::string_view utf8() const { return view_; }

    // The GBK offset of the character that starts at `p` (or of the end).
    size_t to_gbk(size_t p) const {
        if (ascii_) return p;
        const Block& b = blocks_[p / block];
        const uint64_t below = (uint64_t{1} << (p % block)) - 1;
        return b.before + bit_count(b.marks & below);
    }

private:
    static constexpr size_t block = 64;

    struct Block {
        size_t before = 0;   // GBK bytes that start before the block
        uint64_t marks = 0;  // a bit per UTF-8 byte of the block where a GBK byte starts
    };

    // Room for `n` UTF-8 bytes of this text, and cleared marks for them,
    // keeping what is written.
    void room(size_t n) {
        if (n <= limit_) return;
        const size_t cleared = limit_ == 0 ? 0 : limit_ / block + 1;
        limit_ = std::max(n, limit_ + limit_ / 2);
        if (buffer_.size() < limit_) buffer_.resize(limit_);
        const size_t needed = limit_ / block + 1;
        if (blocks_.size() < needed) blocks_.resize(needed);
        std::fill(blocks_.begin() + static_cast<std::ptrdiff_t>(cleared),
                  blocks_.begin() + static_cast<std::ptrdiff_t>(needed), Block{});
    }

    // A huge text once must not hold its buffers for the rest of the program.
    void release_if_oversized(size_t gbk_size) {
        constexpr size_t keep = 256 * 1024;
        if (buffer_.size() > keep && buffer_.size() / 8 > gbk_size) {
            std::string().swap(buffer_);
            std::vector<Block>().swap(blocks_);
        }
    }

    void mark_bit(size_t u) { blocks_[u / block].marks |= uint64_t{1} << (u % block); }

    // An ASCII run: every one of its `n` bytes from `u` starts a GBK byte.
    void mark_run(size_t u, size_t n) {
        while (n > 0) {
            const size_t k = u / block;
            const size_t bit = u % block;
            const size_t take = std::min(n, block - bit);
            const uint64_t ones = take == block ? ~uint64_t{0} : ((uint64_t{1} << take) - 1);
            blocks_[k].marks |= ones << bit;
            u += take;
            n -= take;
        }
    }

    std::string_view view_;
    bool ascii_ = true;
    std::string buffer_;  // the room; the converted text is view_
    size_t limit_ = 0;    // of the room, what this text may use
    std::vector<Block> blocks_;
};

// Counts engine steps against a budget; the engine calls it before every
// pattern item.
struct StepBudget {
    uint64_t left = 0;
};

int count_step(pcre2_callout_block*, void* data) {
    auto* budget = static_cast<StepBudget*>(data);
    if (budget->left == 0) return PCRE2_ERROR_CALLOUT;
    --budget->left;
    return 0;
}

// How a run over a text ended.
enum class Run {
    done,
    rejected,  // no engine, or the pattern does not compile
    runaway,   // a limit or the budget stopped it
};

}  // namespace

struct RegexObject::Impl {
    pcre2_compile_context* compile_context = nullptr;
    pcre2_match_context* match_context = nullptr;
    pcre2_jit_stack* jit_stack = nullptr;
    pcre2_code* code = nullptr;
    pcre2_match_data* match_data = nullptr;
    // Its vector of offsets: it stays where it is for the match data's life.
    const PCRE2_SIZE* ovector = nullptr;
    bool compiled = false;  // `code` reflects the current pattern and flags (null: rejected)
    bool jit = false;       // `code` has machine code
    bool jit_head = false;  // and machine code for a match in a text's head (see first_match_in_head)
    const bool counted;     // the work budget applies
    StepBudget steps;

    // The matches of the last execute as GBK texts, each match's whole text
    // and then its groups: `width` texts a match. The strings are kept and
    // refilled, so an execute allocates only for a longer match than before.
    std::vector<std::string> texts;
    size_t match_n = 0;
    size_t width = 1;
    int groups = 0;           // of the compiled pattern
    std::vector<Span> spans;  // of the match at hand
    Subject subject;          // the text at hand in the engine's form
    int flags = 0;
    std::string pattern;
    int compile_count = 0;

    // Compiled patterns this object used before, the latest first. Instance A
    // goes from the item ID pattern to the template's and the user's rule and
    // back for every item, and one compile with its machine code costs more
    // than reading a review page.
    struct Shelved {
        std::string pattern;
        int flags = 0;  // those that shape the code: the global flag does not
        pcre2_code* code = nullptr;
        pcre2_match_data* match_data = nullptr;
        bool jit = false, jit_head = false;
        int groups = 0;
    };
    static constexpr size_t kShelved = 4;
    std::vector<Shelved> shelved;

    explicit Impl(Budget budget) : counted(budget == Budget::counted) {
        compile_context = pcre2_compile_context_create(nullptr);
        match_context = pcre2_match_context_create(nullptr);
        jit_stack = pcre2_jit_stack_create(jit_stack_start, jit_stack_max, nullptr);
        if (compile_context) pcre2_set_newline(compile_context, PCRE2_NEWLINE_ANYCRLF);
        if (match_context) {
            pcre2_set_match_limit(match_context, match_limit);
            pcre2_set_depth_limit(match_context, depth_limit);
            if (counted) pcre2_set_callout(match_context, count_step, &steps);
            if (jit_stack) pcre2_jit_stack_assign(match_context, nullptr, jit_stack);
        }
    }

    ~Impl() {
        release_code();
        for (Shelved& kept : shelved) free_shelved(kept);
        pcre2_jit_stack_free(jit_stack);
        pcre2_match_context_free(match_context);
        pcre2_compile_context_free(compile_context);
    }

    bool has_engine() const { return compile_context && match_context; }

    static void free_shelved(Shelved& kept) {
        pcre2_match_data_free(kept.match_data);
        pcre2_code_free(kept.code);
    }

    // The compiled pattern is put aside for a later return to it; the next
    // use compiles the new one (or takes it off the shelf). Called while
    // `pattern` and `flags` are still the ones the code was compiled from.
    void shelve_code() {
        if (!code) {
            release_code();
            return;
        }
        if (shelved.size() == kShelved) {
            free_shelved(shelved.back());
            shelved.pop_back();
        }
        shelved.insert(shelved.begin(),
                       Shelved{pattern, flags & ~global_flag, code, match_data, jit, jit_head, groups});
        code = nullptr;
        match_data = nullptr;
        release_code();
    }

    // The current pattern and flags' code from the shelf; false when not there.
    bool take_from_shelf() {
        const int shaping = flags & ~global_flag;
        for (auto kept = shelved.begin(); kept != shelved.end(); ++kept) {
            if (kept->pattern != pattern || kept->flags != shaping) continue;
            code = kept->code;
            match_data = kept->match_data;
            ovector = pcre2_get_ovector_pointer(match_data);
            jit = kept->jit;
            jit_head = kept->jit_head;
            groups = kept->groups;
            compiled = true;
            spans.assign(static_cast<size_t>(groups) + 1, Span{});
            shelved.erase(kept);
            return true;
        }
        return false;
    }

    void release_code() {
        pcre2_match_data_free(match_data);
        pcre2_code_free(code);
        match_data = nullptr;
        ovector = nullptr;
        code = nullptr;
        compiled = false;
        jit = false;
        jit_head = false;
        groups = 0;
    }

    // Compiles the current pattern with the current flags; a rejected pattern
    // leaves `code` null.
    void compile() {
        release_code();
        compiled = true;
        if (!has_engine()) return;
        // ALT_BSUX: \uhhhh and \xhh as users of ECMAScript-style engines write them.
        // AUTO_CALLOUT: every pattern item counts against the step budget.
        uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | (counted ? PCRE2_AUTO_CALLOUT : 0);
        if (flags & ignore_case_flag) options |= PCRE2_CASELESS;
        if (flags & multiline_flag)
            options |= PCRE2_MULTILINE;
        else
            options |= PCRE2_DOLLAR_ENDONLY;
        const std::string utf8 = gbk_to_utf8(pattern);
        auto compile_with = [&](uint32_t extra) {
            int error = 0;
            PCRE2_SIZE error_offset = 0;
            return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), options | extra, &error,
                                 &error_offset, compile_context);
        };
        code = compile_with(0);
        if (!code) return;
        // Compiled to machine code the search for a match's start is linear over
        // the text; the interpreter's, for a letter in either case, rescans the
        // rest of the text at every match. Where the pattern cannot be compiled
        // so, the interpreter tries every position without that search, and
        // each try counts against the budget.
        jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
        if (jit && !counted) jit_head = pcre2_jit_compile(code, PCRE2_JIT_PARTIAL_HARD) == 0;
        if (!jit) {
            pcre2_code_free(code);
            code = compile_with(PCRE2_NO_START_OPTIMIZE);
            if (!code) return;
        }
        match_data = pcre2_match_data_create_from_pattern(code, nullptr);
        if (!match_data) {
            release_code();
            compiled = true;
            return;
        }
        ovector = pcre2_get_ovector_pointer(match_data);
        uint32_t n = 0;
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &n);
        groups = static_cast<int>(n);
        spans.assign(static_cast<size_t>(groups) + 1, Span{});
    }

    // Patterns are compiled when first used, so setting one that is replaced
    // before any use costs nothing.
    pcre2_code* ready_code() {
        if (!compiled) make_ready();
        return code;
    }
    // Kept out of the match paths, which call ready_code for every text.
    [[gnu::cold]] void make_ready() {
        if (take_from_shelf()) return;
        compile();
        ++compile_count;
    }

    int group_count() const { return groups; }

    // The spans of the match that `rc` (a successful match's result) reports.
    void read_spans(int rc) {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match_data);
        const uint32_t pairs = pcre2_get_ovector_count(match_data);
        for (int g = 0; g <= groups; ++g) {
            spans[g] = static_cast<uint32_t>(g) < pairs && g < rc ? Span{ov[2 * g], ov[2 * g + 1]} : Span{};
            // \K in a lookahead can put the start after the end; treat as empty.
            if (spans[g].start != PCRE2_UNSET && spans[g].end < spans[g].start) spans[g].end = spans[g].start;
        }
    }

    int execute(std::string_view text);
    size_t ascii_head(std::string_view text) const;
    int match_head(std::string_view text, size_t head);
    bool first_match_in_head(std::string_view text, size_t head);
    std::optional<std::string_view> first_match(std::string_view text, int k);
    void keep_match(std::string_view text, size_t n, const Subject* converted);

    void start_budget(std::string_view subject) {
        steps.left = step_budget_base + step_budget_per_byte * subject.size();
    }

    // Runs the pattern over `subject` (UTF-8) and reports each match's spans to
    // `on_match`, which returns false to stop as a runaway. Empty matches
    // advance by one character.
    template <typename OnMatch>
    Run for_each_match(std::string_view subject, OnMatch on_match) {
        return for_each_match(subject, (flags & global_flag) != 0, on_match);
    }
    template <typename OnMatch>
    Run for_each_match(std::string_view subject, bool global, OnMatch on_match) {
        pcre2_code* re = ready_code();
        if (!re) return Run::rejected;
        start_budget(subject);
        spans.assign(static_cast<size_t>(groups) + 1, Span{});
        PCRE2_SIZE from = 0;
        uint32_t options = 0;  // the UTF check runs once, on the first attempt
        // An empty view may hold no pointer at all, which the engine's
        // machine code reads through all the same.
        const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data() ? subject.data() : "");
        while (from <= subject.size()) {
            // Machine code is entered directly: the general entry's checks cost
            // more than a short match. (It checks no UTF-8, and needs not: the
            // subject is our own conversion.)
            int rc = jit ? pcre2_jit_match(re, bytes, subject.size(), from, 0, match_data, match_context)
                         : pcre2_match(re, bytes, subject.size(), from, options, match_data, match_context);
            options = PCRE2_NO_UTF_CHECK;
            if (rc == PCRE2_ERROR_NOMATCH) break;
            if (rc < 0) return Run::runaway;
            read_spans(rc);
            if (!on_match(spans)) return Run::runaway;
            if (!global) break;
            const PCRE2_SIZE end = spans[0].end;
            if (end > spans[0].start)
                from = end;
            else if (end + 1 < subject.size() && subject[end] == '\r' && subject[end + 1] == '\n')
                from = end + 2;  // CR LF is one line end: no line starts between them
            else
                from = end >= subject.size() ? end + 1 : next_character(subject, end);
        }
        return Run::done;
    }
};

RegexObject::RegexObject(Budget budget) : impl_(std::make_unique<Impl>(budget)) {}
RegexObject::~RegexObject() = default;

bool RegexObject::set_pattern(std::string_view pattern, bool ignore_case, bool multiline, bool global) {
    const int flags = (ignore_case ? ignore_case_flag : 0) | (multiline ? multiline_flag : 0) |
                      (global ? global_flag : 0);
    if (pattern == impl_->pattern && flags == impl_->flags) return true;
    const bool changes_code = (!pattern.empty() && pattern != impl_->pattern) ||
                              (flags & ~global_flag) != (impl_->flags & ~global_flag);
    // The old code goes aside under the old pattern; the new one is compiled
    // (or taken back) at the next use.
    if (changes_code) impl_->shelve_code();
    if (!pattern.empty()) impl_->pattern = std::string(pattern);
    impl_->flags = flags;
    return true;
}

// Keeps the texts of `spans` as match `n` (from 0); the spans are offsets
// into `converted`, or into `text` itself when none.
void RegexObject::Impl::keep_match(std::string_view text, size_t n, const Subject* converted) {
    width = spans.size();
    if (texts.size() < (n + 1) * width) texts.resize((n + 1) * width);
    std::string* out = texts.data() + n * width;
    for (const Span& s : spans) {
        if (s.start == PCRE2_UNSET) {
            (out++)->clear();
            continue;
        }
        const size_t from = converted ? converted->to_gbk(s.start) : s.start;
        const size_t to = converted ? converted->to_gbk(s.end) : s.end;
        (out++)->assign(text.data() + from, to - from);
    }
}

// Where a first match may be looked for in the text alone (see match_head):
// the ASCII head, without a CR or LF at its end (a line start right at the
// head's end would not be seen as one there); 0 when the whole text decides.
inline size_t RegexObject::Impl::ascii_head(std::string_view text) const {
    if (counted || (flags & global_flag)) return 0;
    size_t head = ascii_run_end(reinterpret_cast<const unsigned char*>(text.data()), 0, text.size());
    while (head > 0 && (text[head - 1] == '\r' || text[head - 1] == '\n')) --head;
    return head < text.size() ? head : 0;
}

// The first match, looked for in the text's first `head` bytes (all ASCII:
// the engine's form as they are) as if more text might follow. A match found
// there needed nothing past the head, and every earlier start failed
// without reaching the head's end, so the whole text gives that same match.
// Its offsets are the text's own. Not above 0 when the head cannot tell: the
// whole text decides.
inline int RegexObject::Impl::match_head(std::string_view text, size_t head) {
    pcre2_code* re = ready_code();
    if (!re) return 0;
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(text.data());
    return jit_head ? pcre2_jit_match(re, bytes, head, 0, PCRE2_PARTIAL_HARD, match_data, match_context)
                    : pcre2_match(re, bytes, head, 0, PCRE2_PARTIAL_HARD | PCRE2_NO_UTF_CHECK, match_data,
                                  match_context);
}

bool RegexObject::Impl::first_match_in_head(std::string_view text, size_t head) {
    const int rc = match_head(text, head);
    if (rc <= 0) return false;  // none, a partial match, or a limit: only the whole text can say
    read_spans(rc);
    keep_match(text, 0, nullptr);
    match_n = 1;
    return true;
}

// Runs the pattern over `text` and keeps the matches' texts; a run that
// does not end normally keeps none.
int RegexObject::Impl::execute(std::string_view text) {
    match_n = 0;
    width = static_cast<size_t>(groups) + 1;
    if (const size_t head = ascii_head(text); head > 0 && first_match_in_head(text, head)) return 1;
    subject.assign(text);
    size_t n = 0;
    const Run run = for_each_match(subject.utf8(), [&](const std::vector<Span>&) {
        keep_match(text, n, &subject);
        ++n;
        return true;
    });
    if (run == Run::done) match_n = n;
    return static_cast<int>(match_n);
}

std::optional<std::string_view> RegexObject::Impl::first_match(std::string_view text, int k) {
    if (k < 0) k = 0;
    if (const size_t head = ascii_head(text); head > 0) {
        if (const int rc = match_head(text, head); rc > 0) {
            // As read_spans, for the one group asked for (the match data has
            // a pair for every group: it is made from the pattern).
            if (k > groups || k >= rc) return std::string_view();
            const PCRE2_SIZE start = ovector[2 * k];
            if (start == PCRE2_UNSET) return std::string_view();
            return text.substr(start, std::max(ovector[2 * k + 1], start) - start);
        }
    }
    subject.assign(text);
    std::optional<std::string_view> found;
    const Run run = for_each_match(subject.utf8(), false, [&](const std::vector<Span>& spans) {
        found = std::string_view();
        if (static_cast<size_t>(k) >= spans.size() || spans[k].start == PCRE2_UNSET) return true;
        const size_t from = subject.to_gbk(spans[k].start);
        found = text.substr(from, subject.to_gbk(spans[k].end) - from);
        return true;
    });
    return run == Run::done ? found : std::nullopt;
}

int RegexObject::execute(std::string_view text) { return impl_->execute(text); }

std::optional<std::string_view> RegexObject::first_match(std::string_view text, int k) {
    return impl_->first_match(text, k);
}

int RegexObject::match_count() const { return static_cast<int>(impl_->match_n); }

std::string RegexObject::match_text(int i, int k) const { return std::string(match_view(i, k)); }

std::string_view RegexObject::match_view(int i, int k) const {
    if (i < 1 || static_cast<size_t>(i) > impl_->match_n) return {};
    if (k < 0) k = 0;
    if (static_cast<size_t>(k) >= impl_->width) return {};
    return impl_->texts[(static_cast<size_t>(i) - 1) * impl_->width + static_cast<size_t>(k)];
}

std::string RegexObject::replace(std::string_view text, std::string_view replacement) {
    if (!impl_->ready_code()) return {};
    Subject& subject = impl_->subject;
    subject.assign(text);
    // The tokens are ASCII below 0x40, which is never a GBK trail byte, so the
    // replacement is read as GBK bytes directly.
    const std::string_view with = replacement;
    const int groups = impl_->group_count();
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;  // GBK bytes of the text already handled
    // "$`" or a long replacement at every match could grow the text without bound.
    const size_t output_limit = output_budget_base + output_budget_per_byte * text.size();

    auto piece = [&](PCRE2_SIZE start, PCRE2_SIZE end) {
        const size_t from = subject.to_gbk(start);
        out.append(text.substr(from, subject.to_gbk(end) - from));
    };
    const Run run = impl_->for_each_match(subject.utf8(), [&](const std::vector<Span>& spans) {
        const Span whole = spans[0];
        out.append(text.substr(copied, subject.to_gbk(whole.start) - copied));
        for (size_t i = 0; i < with.size(); ++i) {
            const char c = with[i];
            if (c != '$' || i + 1 == with.size()) {
                out.push_back(c);
                continue;
            }
            const char t = with[i + 1];
            auto is_digit = [](char d) { return d >= '0' && d <= '9'; };
            if (t == '$') {
                out.push_back('$');
                ++i;
            } else if (t == '&') {
                piece(whole.start, whole.end);
                ++i;
            } else if (t == '`') {
                piece(0, whole.start);
                ++i;
            } else if (t == '\'') {
                piece(whole.end, subject.utf8().size());
                ++i;
            } else if (is_digit(t)) {
                // Two digits only when that group exists, else one digit and a literal digit.
                int one = t - '0';
                int two = i + 2 < with.size() && is_digit(with[i + 2]) ? one * 10 + (with[i + 2] - '0') : -1;
                int group = two >= 1 && two <= groups ? two : (one >= 1 && one <= groups ? one : -1);
                if (group < 0) {
                    out.push_back('$');
                    continue;
                }
                const Span s = spans[static_cast<size_t>(group)];
                if (s.start != PCRE2_UNSET) piece(s.start, s.end);
                i += group == two ? 2 : 1;
            } else {
                out.push_back('$');
            }
            if (out.size() > output_limit) return false;
        }
        copied = subject.to_gbk(whole.end);
        return out.size() <= output_limit;
    });
    // A pattern that ran out of steps or output leaves the text as it was.
    if (run == Run::rejected) return {};
    if (run == Run::runaway) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

std::string RegexObject::replace(std::string_view text, std::string_view replacement,
                                 std::string_view pattern, bool ignore_case, bool multiline,
                                 bool global) {
    set_pattern(pattern, ignore_case, multiline, global);
    return replace(text, replacement);
}

bool RegexObject::test(std::string_view text) {
    pcre2_code* re = impl_->ready_code();
    if (!re) return false;
    const std::string subject = gbk_to_utf8(text);
    impl_->start_budget(subject);
    int rc = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0,
                         impl_->match_data, impl_->match_context);
    return rc >= 0;
}

std::string RegexObject::pattern() const { return impl_->pattern; }

int RegexObject::flags() const { return impl_->flags; }

int RegexObject::submatch_count() const {
    return impl_->match_n == 0 ? 0 : static_cast<int>(impl_->width) - 1;
}

int RegexObject::compile_count() const { return impl_->compile_count; }

namespace {
std::string escape_each(std::string_view text, std::string_view characters) {
    std::string out(text);
    for (char c : characters) {
        const char one[2] = {c, 0};
        const char escaped[3] = {'\\', c, 0};
        out = replace_text(out, one, escaped);
    }
    return out;
}
}  // namespace

std::string escape_literal(std::string_view text) { return escape_each(text, "\\^$+.{}[]=()?*|\""); }

std::string escape_literal_keep_bar(std::string_view text) { return escape_each(text, "\\^$+.{}[]=()?*\""); }

std::string wildcard_to_pattern(std::string_view text) {
    std::string out = escape_each(text, "\\^$+.{}[]=()\"");
    out = replace_text(out, "*", ".*");
    return replace_text(out, "?", ".?");
}

}  // namespace qm
