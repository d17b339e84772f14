#include "settings/ini_file.h"

#include <cstddef>

namespace qm {

namespace {

bool is_blank(char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 1 && b <= 32;
}

bool is_lead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Trail bytes are 0x40 and above, so cutting bytes 1..32 never splits a character.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Offset of the last `c` that starts a character, or npos.
size_t last_char_at_boundary(std::string_view s, char c) {
    size_t found = std::string_view::npos;
    for (size_t i = 0; i < s.size(); i += is_lead(s[i]) ? 2 : 1)
        if (s[i] == c) found = i;
    return found;
}

size_t first_char_at_boundary(std::string_view s, char c) {
    for (size_t i = 0; i < s.size(); i += is_lead(s[i]) ? 2 : 1)
        if (s[i] == c) return i;
    return std::string_view::npos;
}

enum class LineKind { other, section, key };

struct Line {
    size_t start = 0;     // first byte of the line
    size_t end = 0;       // end of its content, before CR LF or LF
    size_t next = 0;      // first byte of the next line
    LineKind kind = LineKind::other;
    bool blank = true;       // nothing but blanks
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed, quotes still on
};

// The line that starts at `pos`. Lines are read one at a time: a file of
// millions of blank lines costs no memory per line.
Line line_at(std::string_view text, size_t pos) {
    Line line;
    line.start = pos;
    size_t lf = text.find('\n', pos);  // LF is never a trail byte
    line.next = lf == std::string_view::npos ? text.size() : lf + 1;
    line.end = lf == std::string_view::npos ? text.size() : lf;
    if (line.end > line.start && text[line.end - 1] == '\r') --line.end;

    std::string_view content = trim(text.substr(line.start, line.end - line.start));
    line.blank = content.empty();
    if (content.empty() || content.front() == ';') {
        // blank line or comment
    } else if (content.front() == '[') {
        size_t close = last_char_at_boundary(content, ']');
        if (close != std::string_view::npos) {
            line.kind = LineKind::section;
            line.name = trim(content.substr(1, close - 1));
        }
    } else {
        size_t eq = first_char_at_boundary(content, '=');
        if (eq != std::string_view::npos) {
            line.kind = LineKind::key;
            line.name = trim(content.substr(0, eq));
            line.value = trim(content.substr(eq + 1));
        }
    }
    return line;
}

// Past lines that are empty: they change nothing, and a file of millions of
// them is read at the speed of a byte scan.
size_t skip_empty_lines(std::string_view text, size_t pos) {
    while (pos < text.size()) {
        if (text[pos] == '\n')
            ++pos;
        else if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
            pos += 2;
        else
            break;
    }
    return pos;
}

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A name with its ASCII letters folded, character by character: two names
// are equal for ini_names_equal exactly when their folded forms are.
std::string folded_name(std::string_view name) {
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        if (is_lead(out[i]))
            ++i;
        else
            out[i] = fold(out[i]);
    }
    return out;
}

// A name whose last byte is a lead byte with no trail: written out, that
// byte would take the "]" or "=" after it for its trail.
bool ends_in_lone_lead(std::string_view s) {
    size_t i = 0;
    while (i + 1 < s.size()) i += is_lead(s[i]) ? 2 : 1;
    return i + 1 == s.size() && is_lead(s[i]);
}

bool has_line_break(std::string_view s) {
    return s.find('\r') != std::string_view::npos || s.find('\n') != std::string_view::npos;
}

// What completes the last line of `text` when it lacks its line break.
std::string line_break_to_end(std::string_view text) {
    if (text.empty() || text.back() == '\n') return {};
    return text.back() == '\r' ? "\n" : "\r\n";
}

}  // namespace

bool ini_names_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (is_lead(a[i])) {
            // A two-byte character only equals itself, whatever its trail byte.
            if (i + 1 < a.size() && a[i + 1] != b[i + 1]) return false;
            if (a[i] != b[i]) return false;
            ++i;
        } else if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> ini_find_value(std::string_view file_text, std::string_view section,
                                          std::string_view key) {
    section = trim(section);
    key = trim(key);
    bool in_section = false;
    for (size_t pos = skip_empty_lines(file_text, 0); pos < file_text.size(); pos = skip_empty_lines(file_text, pos)) {
        const Line line = line_at(file_text, pos);
        pos = line.next;
        if (line.kind == LineKind::section) {
            if (in_section) return std::nullopt;  // only the first section of that name counts
            in_section = ini_names_equal(line.name, section);
        } else if (in_section && line.kind == LineKind::key && ini_names_equal(line.name, key)) {
            return std::string(unquote(line.value));
        }
    }
    return std::nullopt;
}

std::optional<std::string> ini_set_value(std::string_view file_text, std::string_view section,
                                         std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    if (section.empty() || key.empty() || has_line_break(section) || has_line_break(key) ||
        has_line_break(value) || key.front() == ';' || key.front() == '[' ||
        first_char_at_boundary(key, '=') != std::string_view::npos || ends_in_lone_lead(section) ||
        ends_in_lone_lead(key))
        return std::nullopt;

    std::string stored(value);
    if (trim(value).size() != value.size() || unquote(value).size() != value.size())
        stored = "\"" + stored + "\"";

    // Where a new key would go: after the section's last line that is not
    // blank (blank lines before the next section stay where they are).
    std::optional<size_t> insert_at;
    for (size_t pos = skip_empty_lines(file_text, 0); pos < file_text.size(); pos = skip_empty_lines(file_text, pos)) {
        const Line line = line_at(file_text, pos);
        pos = line.next;
        if (line.kind == LineKind::section) {
            if (insert_at) break;  // the end of the section: only the first of that name counts
            if (ini_names_equal(line.name, section)) insert_at = line.next;
        } else if (insert_at) {
            if (line.kind == LineKind::key && ini_names_equal(line.name, key)) {
                // Keep the key as the file spells it; only its value changes.
                std::string out(file_text);
                out.replace(line.start, line.end - line.start, std::string(line.name) + "=" + stored);
                return out;
            }
            if (!line.blank) insert_at = line.next;
        }
    }

    std::string out(file_text);
    if (insert_at) {
        std::string insert = line_break_to_end(file_text.substr(0, *insert_at));
        insert += std::string(key) + "=" + stored + "\r\n";
        out.insert(*insert_at, insert);
        return out;
    }
    out += line_break_to_end(out);
    out += "[" + std::string(section) + "]\r\n" + std::string(key) + "=" + stored + "\r\n";
    return out;
}

IniValues::IniValues(std::string_view file_text) {
    Keys* keys = nullptr;  // the section being read, unless it repeats an earlier one
    for (size_t pos = skip_empty_lines(file_text, 0); pos < file_text.size(); pos = skip_empty_lines(file_text, pos)) {
        const Line line = line_at(file_text, pos);
        pos = line.next;
        if (line.kind == LineKind::section) {
            auto [it, added] = sections_.try_emplace(folded_name(line.name));
            keys = added ? &it->second : nullptr;
        } else if (keys && line.kind == LineKind::key) {
            keys->try_emplace(folded_name(line.name), unquote(line.value));  // the first of a name counts
        }
    }
}

std::optional<std::string> IniValues::find(std::string_view section, std::string_view key) const {
    auto s = sections_.find(folded_name(trim(section)));
    if (s == sections_.end()) return std::nullopt;
    auto k = s->second.find(folded_name(trim(key)));
    if (k == s->second.end()) return std::nullopt;
    return k->second;
}

}  // namespace qm
