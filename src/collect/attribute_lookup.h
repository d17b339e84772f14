#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_primitives.h"

namespace qm {

// The value of a variant attribute (颜色, 尺码, ...) in a review's attribute
// text; tries the name, then the name followed by 分类. Empty when absent.
std::string lookup_attribute(std::string_view source, std::string_view name);

// An attribute name with its markers planned once: a template's column is
// looked up in every review of a run.
class AttributeName {
public:
    explicit AttributeName(std::string_view name);

    std::string_view text() const { return name_; }

private:
    friend class AttributeSource;
    // One form the name is looked up in: alone, then followed by 分类.
    struct Key {
        explicit Key(std::string key);

        std::string key;
        bool has_quote;  // a quote byte in the key: the pair forms are searched one by one
        bool direct;     // looked up in the source itself rather than in its working copy
        FoldedMarker bare, with_quote, with_semicolon;  // key:  "key:  ;key:
        // The same without their quotes, for the retry that ends a value at ";".
        FoldedMarker bare_unquoted, with_quote_unquoted, with_semicolon_unquoted;
        FoldedMarker object_right;  // ","name":"key"
        FoldedMarker whole;         // the key alone: no object holds it where it is absent
    };

    std::string name_;
    Key keys_[2];
    // For the walks over a source that find both keys at once: the name with
    // A-Z folded and 0x20 where it has a letter, each padded to whole words,
    // and what follows the name in the other key.
    bool short_walk_;  // both keys are read in the source itself, never in a copy
    std::string folded_, case_bits_;
    std::uint64_t suffix_ = 0;  // 分类: as a little-endian word of 5 bytes
    std::uint32_t category_ = 0;  // 分类 as a word
};

// One review's attribute text, prepared once for the lookups of all its
// columns. Keeps a view of `source`, which must outlive it.
class AttributeSource {
public:
    explicit AttributeSource(std::string_view source);
    // The same, with `scratch` lent for the working copy (a "&nbsp" made ";"),
    // so the reviews of a run reuse one buffer. It must outlive this object.
    AttributeSource(std::string_view source, std::string& scratch);
    AttributeSource(const AttributeSource&) = delete;
    AttributeSource& operator=(const AttributeSource&) = delete;

    // As lookup_attribute(source, name).
    std::string lookup(std::string_view name) const;
    std::string lookup(const AttributeName& name) const;

private:
    // A source of at most 64 bytes, its classes of bytes as bit masks (bit i
    // for byte i), so a lookup is a few mask operations instead of searches.
    struct Shape {
        alignas(16) unsigned char bytes[80];  // the source, zeros after it
        std::uint64_t boundaries;  // where a character starts
        std::uint64_t quotes;      // a quote at a boundary
        std::uint64_t semicolons;  // a ";" at a boundary
        std::uint64_t nbsps;       // the start of a "&nbsp" (any case) at a boundary
        bool braces;               // any "{": without one there is no object
    };
    // Reads a source of at most 64 bytes into `shape_` on its first lookup.
    void make_short_shape() const;
    std::string short_lookup(const AttributeName& name) const;
    // A key's forms in the source: where its first key: starts, the first led
    // by a quote, the first led by a ";" of the working copy (npos: none).
    struct Forms {
        size_t first = std::string_view::npos, quoted = std::string_view::npos,
               after_semicolon = std::string_view::npos;
    };
    // A value as the source's [from, end), or no value (kNoValue) or one
    // that is not plain (kNotPlain) in `end`.
    struct Span {
        size_t from, end;
    };
    // The keys' values from their forms; FromMasks for a short source.
    template <bool FromMasks>
    std::string read_forms(const AttributeName& name, const Forms (&forms)[2]) const;
    Span short_span(size_t start, size_t retry_from) const;
    // A longer source: its colons that may end a key: are listed once, and
    // each lookup looks only there. False when there are too many.
    bool long_shape() const;
    std::string long_lookup(const AttributeName& name) const;
    static constexpr size_t kNoValue = std::string_view::npos, kNotPlain = kNoValue - 1;
    size_t plain_value_end(size_t start, size_t retry_from) const;
    std::string general_pair_value(size_t quoted, size_t after_semicolon, size_t first, size_t length) const;

    std::string pair_value(const AttributeName::Key& key) const;
    std::string quoted_pair_value(const AttributeName::Key& key) const;
    std::string object_value(const AttributeName::Key& key) const;
    // The source with "&nbsp" made ";", made on the first lookup that needs it.
    std::string_view work() const;

    std::string_view source_;
    std::string own_;  // the working copy's buffer when none is lent
    std::string& scratch_;  // where the working copy is made
    mutable std::string_view work_;  // the working copy, or the source itself
    mutable bool work_made_ = false;
    mutable int has_objects_ = -1;  // whether the source holds an object's left marker; -1 until asked
    mutable bool shape_made_ = false;
    mutable Shape shape_;
    static constexpr int kNotMade = -1, kTooMany = -2, kMaxColons = 48;
    mutable int colon_count_ = kNotMade;  // or how many colons `colons_` holds
    mutable std::uint16_t colons_[kMaxColons];  // where a key: may end
    mutable std::uint32_t before_colon_[kMaxColons];  // the 4 bytes before each, as a word
};

}  // namespace qm
