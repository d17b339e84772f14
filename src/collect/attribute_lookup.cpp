#include "collect/attribute_lookup.h"

#include <cstring>

#include "text/gbk.h"
#include "text/text_between.h"
#include "text/text_primitives.h"

namespace qm {

namespace {

constexpr size_t npos = std::string_view::npos;
constexpr std::string_view kObjectLeft = "{\"desc\":\"";


// The first match of `marker` (ASCII case folded) at a boundary at or after
// `from`, boundaries counted from the first byte. For short markers led by a
// byte that is no letter (a value's end): memchr finds the candidates over
// the stretch where the marker still fits, no plan is needed.
size_t find_rare_led(std::string_view text, std::string_view marker, size_t from) {
    const size_t n = text.size();
    const size_t m = marker.size();
    if (m > n || from > n - m) return npos;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* k = reinterpret_cast<const unsigned char*>(marker.data());
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    const size_t last = n - m;
    for (size_t p = from; p <= last;) {
        const void* hit = std::memchr(t + p, k[0], last - p + 1);
        if (!hit) return npos;
        const size_t at = static_cast<size_t>(static_cast<const unsigned char*>(hit) - t);
        size_t i = 1;
        while (i < m && fold(t[at + i]) == fold(k[i])) ++i;
        if (i == m && detail::is_boundary(text, at)) return at;
        p = at + 1;
    }
    return npos;
}

// What text_between gives once its left marker is known to end at the
// 0-based offset `start`: the text up to the right marker, one byte, found
// from there. Every left marker here ends in ":", so boundaries after it are
// the same counted from it or from the first byte.
std::string_view value_after(std::string_view text, size_t start, char right) {
    if (start >= text.size()) return {};
    const size_t end = find_rare_led(text, std::string_view(&right, 1), start);
    if (end == npos || end <= start) return {};
    return text.substr(start, end - start);
}

// A value ends at a quote, or at ";" when that comes sooner; `retry_from`
// (npos for none) is where the left marker without its quotes ends, for a
// value that has no ";" after its own marker at all.
std::string pair_from(std::string_view text, size_t start, size_t retry_from) {
    const std::string_view value = value_after(text, start, '"');
    if (value.empty()) return {};
    // Without a retry only a ";" inside the value can shorten it.
    const std::string_view within = retry_from == npos ? text.substr(0, start + value.size()) : text;
    std::string_view shorter = value_after(within, start, ';');
    if (shorter.empty() && retry_from != npos) shorter = value_after(text, retry_from, ';');
    return std::string(!shorter.empty() && shorter.size() < value.size() ? shorter : value);
}

// The working copy is the source with every "&nbsp" (ASCII case folded, at a
// boundary) made ";". Such matches never overlap: each holds one "&".
constexpr std::string_view kNbsp = "&nbsp";

// Whether the working copy has a ";" for a "&nbsp" at `at`.
bool nbsp_at(std::string_view text, size_t at) {
    if (text.size() - at < kNbsp.size() || text[at] != '&') return false;
    for (size_t i = 1; i < kNbsp.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[at + i]);
        if (c >= 'A' && c <= 'Z') c += 32;
        if (c != static_cast<unsigned char>(kNbsp[i])) return false;
    }
    return detail::is_boundary(text, at);
}

// Where the working copy has its first ";" at a boundary at or after
// `start` and before `limit`, found in the source: a ";" or a "&nbsp".
size_t work_semicolon(std::string_view text, size_t start, size_t limit) {
    const std::string_view within = text.substr(0, limit);
    for (size_t p = start;;) {
        const size_t at = detail::find_either(within, p, ';', '&');
        if (at == npos) return npos;
        if (text[at] == ';' ? detail::is_boundary(text, at) : nbsp_at(text, at)) return at;
        p = at + 1;
    }
}

// The working copy's text for the source's [from, to), which ends at a quote
// (so no "&nbsp" reaches past it), and its length.
std::string work_text(std::string_view text, size_t from, size_t to, size_t* length = nullptr) {
    std::string out;
    size_t copied = from;
    size_t dropped = 0;
    const std::string_view within = text.substr(0, to);
    for (size_t at = within.find('&', from); at != npos; at = within.find('&', at + 1)) {
        if (!nbsp_at(text, at)) continue;
        if (length) {
            dropped += kNbsp.size() - 1;
            continue;
        }
        out.append(text, copied, at - copied);
        out += ';';
        copied = at + kNbsp.size();
    }
    if (length) *length = to - from - dropped;
    else out.append(text, copied, to - copied);
    return out;
}

// pair_from on the working copy, read from the source itself: `start` and
// `retry_from` are offsets of the source, where the copy has the same text
// but for its ";"s.
std::string pair_from_source(std::string_view text, size_t start, size_t retry_from) {
    if (start >= text.size()) return {};
    const size_t quote = find_rare_led(text, "\"", start);
    if (quote == npos || quote <= start) return {};
    // Without a retry only a ";" inside the value can shorten it.
    size_t from = start;
    size_t end = work_semicolon(text, start, retry_from == npos ? quote : text.size());
    if ((end == npos || end <= start) && retry_from != npos && retry_from < text.size()) {
        from = retry_from;
        end = work_semicolon(text, retry_from, text.size());
    }
    if (end != npos && end > from) {
        // The shorter value holds no ";" of the copy: its text is the source's.
        // Cut from the value's own start before its quote, it is the part of
        // the value before a ";" of the copy, so shorter; else it is measured.
        const bool inside = from == start && end < quote;
        size_t value_length = 0;
        if (!inside) work_text(text, start, quote, &value_length);
        if (inside || end - from < value_length) return std::string(text.substr(from, end - from));
    }
    return work_text(text, start, quote);
}

}  // namespace

std::string lookup_attribute(std::string_view source, std::string_view name) {
    return AttributeSource(source).lookup(name);
}

AttributeName::Key::Key(std::string k)
    : key(std::move(k)),
      has_quote(key.find('"') != std::string::npos),
      // A key: match in the source is one in the working copy, and the other
      // way round, unless it could hold a "&nbsp", a ";" made of one, or start
      // inside one.
      direct(!has_quote && key.find_first_of("&;") == std::string::npos &&
             (key.empty() || std::string_view("nbspNBSP").find(key[0]) == std::string_view::npos)),
      bare(key + ":"),
      with_quote("\"" + key + ":"),
      with_semicolon(";" + key + ":"),
      bare_unquoted(replace_text(bare.text(), "\"", "")),
      with_quote_unquoted(replace_text(with_quote.text(), "\"", "")),
      with_semicolon_unquoted(replace_text(with_semicolon.text(), "\"", "")),
      object_right("\",\"name\":\"" + key + "\""),
      whole(key) {}

AttributeName::AttributeName(std::string_view name)
    : name_(name), keys_{Key(std::string(name)), Key(std::string(name) + "分类"_gbk)} {}

AttributeSource::AttributeSource(std::string_view source) : AttributeSource(source, own_) {}

AttributeSource::AttributeSource(std::string_view source, std::string& scratch)
    : source_(source), scratch_(scratch), work_(source) {}

std::string_view AttributeSource::work() const {
    if (work_made_) return work_;
    work_made_ = true;
    // "&nbsp" ends a value like ";" does; a source without one stands as it is.
    // Each match ends in an ASCII byte, so boundaries after it are the same
    // counted from it or from the first byte.
    size_t hit = find_rare_led(source_, kNbsp, 0);
    if (hit == npos) return work_;
    scratch_.clear();
    size_t from = 0;
    do {
        scratch_.append(source_, from, hit - from);
        scratch_ += ';';
        from = hit + kNbsp.size();
        hit = find_rare_led(source_, kNbsp, from);
    } while (hit != npos);
    scratch_.append(source_, from);
    work_ = scratch_;
    return work_;
}

std::string AttributeSource::lookup(std::string_view name) const { return lookup(AttributeName(name)); }

std::string AttributeSource::lookup(const AttributeName& name) const {
    for (const AttributeName::Key& key : name.keys_) {
        std::string value = pair_value(key);
        if (value.empty()) value = object_value(key);
        // Only a ";" the replacement would find is worth a pass.
        if (value.find(';') != std::string::npos) value = replace_text(value, ";", "");
        if (!value.empty()) return value;
    }
    return {};
}

// "key:value" pairs in the working copy: the first "key: wins, then the first
// ;key:, then the first key:, each only when its value is not empty. A key
// whose matches are the same in the source is looked up there, so most
// sources are never copied.
std::string AttributeSource::pair_value(const AttributeName::Key& key) const {
    if (key.has_quote) return quoted_pair_value(key);
    const bool direct = key.direct;
    const std::string_view text = direct ? source_ : work();
    const size_t bare_at = key.bare.find_at(text, 0, 0);
    if (bare_at == npos) return {};
    // Without a quote in the key, "key: or ;key: at a boundary is key: at the
    // boundary after it (the lead byte is ASCII): walking the key:'s finds
    // both, and the walk stops as soon as the form wanted is known. Each form
    // is kept as the offset of its key:.
    size_t walked = bare_at;
    size_t quote_at = npos, semicolon_at = npos;
    const auto note = [&](size_t at) {
        if (at == 0) return;
        const char lead = text[at - 1];
        if (lead == '"' && quote_at == npos && detail::is_boundary(text, at - 1)) quote_at = at;
        if (semicolon_at == npos && ((lead == ';' && detail::is_boundary(text, at - 1)) ||
                                     (direct && at >= kNbsp.size() && nbsp_at(text, at - kNbsp.size()))))
            semicolon_at = at;
    };
    const auto walk_until = [&](const size_t& found) {
        while (found == npos && walked != npos) {
            walked = key.bare.find_at(text, walked + 1, walked);
            if (walked != npos) note(walked);
        }
    };
    const auto value_from = [&](size_t start, size_t retry_from) {
        return direct ? pair_from_source(text, start, retry_from) : pair_from(text, start, retry_from);
    };
    note(bare_at);
    const size_t length = key.bare.text().size();
    walk_until(quote_at);
    if (quote_at != npos) {
        // The retry's marker, "key: without its quote, is key:.
        std::string value = value_from(quote_at + length, bare_at + length);
        if (!value.empty()) return value;
    }
    walk_until(semicolon_at);
    if (semicolon_at != npos) {
        std::string value = value_from(semicolon_at + length, npos);
        if (!value.empty()) return value;
    }
    return value_from(bare_at + length, npos);
}

// The same rules for a key holding a quote: each form is searched on its own,
// and every form with a quote has a retry without its quotes.
std::string AttributeSource::quoted_pair_value(const AttributeName::Key& key) const {
    const struct {
        const FoldedMarker& left;
        const FoldedMarker& unquoted;
    } forms[] = {{key.with_quote, key.with_quote_unquoted},
                 {key.with_semicolon, key.with_semicolon_unquoted},
                 {key.bare, key.bare_unquoted}};
    const std::string_view text = work();
    for (const auto& form : forms) {
        const size_t at = form.left.find_at(text, 0, 0);
        if (at == npos) continue;
        size_t retry_from = npos;
        if (form.left.text().find('"') != std::string_view::npos) {
            const size_t unquoted_at = form.unquoted.find_at(text, 0, 0);
            if (unquoted_at != npos) retry_from = unquoted_at + form.unquoted.text().size();
        }
        std::string value = pair_from(text, at + form.left.text().size(), retry_from);
        if (!value.empty()) return value;
    }
    return {};
}

// {"desc":"value","name":"key"} objects; the last one of the key wins.
std::string AttributeSource::object_value(const AttributeName::Key& key) const {
    // Both markers must be somewhere before the walk from the end is worth it;
    // the right one holds the key.
    if (has_objects_ < 0) has_objects_ = find_rare_led(source_, kObjectLeft, 0) != npos;
    if (!has_objects_) return {};
    const bool key_present = key.key.empty() ? !source_.empty() : key.whole.find_at(source_, 0, 0) != npos;
    if (!key_present) return {};
    int position = 0;
    return text_between(source_, kObjectLeft, key.object_right.text(), 0, 0, &position, true);
}

}  // namespace qm
