#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// A regular expression with one current pattern, three flags and the matches
// of the last execute. Texts are GBK; the engine works on characters.
// A pattern the engine rejects gives 0 matches, false and empty texts. One
// that runs away (past the match limit, or past the work budget of one call
// over the whole text) gives 0 matches and false, and replace leaves the text
// as it was.
class RegexObject {
public:
    enum Flag { ignore_case_flag = 1, multiline_flag = 2, global_flag = 4 };
    // Whether a call counts the engine's steps against the work budget. Only
    // the program's own patterns, whose every match attempt takes a handful
    // of steps and so can never reach the budget, go without: they then run
    // without a callout at every step, and a first match found in the text's
    // ASCII head spares the conversion of the rest.
    enum class Budget { counted, none };

    explicit RegexObject(Budget budget = Budget::counted);
    ~RegexObject();
    RegexObject(const RegexObject&) = delete;
    RegexObject& operator=(const RegexObject&) = delete;

    // Does nothing when pattern and flags are unchanged; an empty pattern keeps
    // the current one but still sets the flags. Always true.
    bool set_pattern(std::string_view pattern, bool ignore_case = true, bool multiline = true,
                     bool global = true);
    // The text is turned into the engine's form in buffers the object keeps,
    // so a view into a longer page costs what its own bytes cost, and a warm
    // execute does not allocate.
    int execute(std::string_view text);
    int match_count() const;
    // Match i (from 1); group k (0 = the whole match). Empty when absent.
    std::string match_text(int i, int k = 0) const;
    // The same without a copy, valid until the next execute.
    std::string_view match_view(int i, int k = 0) const;
    // The first match's group k as a view of `text` itself: what execute(text)
    // and match_view(1, k) give for the pattern without the global flag, none
    // where that finds no match. Keeps no match: the last execute's stay.
    // For a loop over many short texts, where keeping each match costs as
    // much as finding it.
    std::optional<std::string_view> first_match(std::string_view text, int k = 0);
    // Replacement tokens: $1..$99, $&, $`, $', $$.
    std::string replace(std::string_view text, std::string_view replacement);
    std::string replace(std::string_view text, std::string_view replacement,
                        std::string_view pattern, bool ignore_case = true, bool multiline = true,
                        bool global = true);
    bool test(std::string_view text);
    std::string pattern() const;
    int flags() const;
    int submatch_count() const;
    // How often a pattern was handed to the engine (compiled).
    int compile_count() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The three instances that live for the whole program: A for item IDs,
// template placeholders and the user's replacement rule, B for whitespace
// removal, C for leftover entities.
struct RegexInstances {
    RegexObject a;
    RegexObject b;
    RegexObject c;
};

std::string escape_literal(std::string_view text);
std::string escape_literal_keep_bar(std::string_view text);
std::string wildcard_to_pattern(std::string_view text);

}  // namespace qm
