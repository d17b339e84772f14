/*
 * Turns a review template into a table of columns and then into the item's text. make_review_table
 * splits the template at the separator mark into alternative pieces and makes one column per
 * distinct "#...#" placeholder. accept_review cleans each review, may rebuild the item title once,
 * and appends one value to every column, so all columns stay as long as the accepted count.
 * render_item_text then writes one drawn piece per accepted review, filled with each column's
 * value at that review's position. The table's random source is shared by the title rebuild and
 * the rendering.
 */
#include "collect/review_table.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "collect/attribute_lookup.h"
#include "collect/collect_settings.h"
#include "collect/file_name.h"
#include "collect/piece_plan.h"
#include "files/file_system.h"
#include "files/path_text.h"
#include "text/batch_replace.h"
#include "text/char_count.h"
#include "text/dedupe_list.h"
#include "text/gbk.h"
#include "window/pending_events.h"
#include "text/piece_shuffle.h"
#include "text/regex_object.h"
#include "text/text_primitives.h"

namespace qm {

namespace {

// Splits the template into pieces and is never itself a column.
const std::string& separator_mark() { return "#分隔#"_gbk; }

// The columns' fields, told apart by name once rather than for every review.
void prepare_readers(ReviewTable& table) {
    // The readers are pushed in column order, so column i always reads through column_readers[i].
    table.column_readers.reserve(table.columns.size());
    size_t last_content = table.columns.size();
    for (const auto& column : table.columns) {
        const std::string& name = column->name;
        ColumnReader reader;
        using Field = ColumnReader::Field;
        if (name == "评论"_gbk) reader.field = Field::content;
        else if (name == "买家"_gbk) reader.field = Field::buyer;
        else if (name == "日期"_gbk) reader.field = Field::date;
        else if (name == "标题"_gbk) reader.field = Field::title;
        else if (name == "原标题"_gbk) reader.field = Field::page_title;
        else reader.attribute.emplace(name);
        // With several content columns only the last is flagged. Columns are filled in order, so
        // the earlier ones copy the text before the last one moves it.
        if (reader.field == Field::content) last_content = table.column_readers.size();
        table.column_readers.push_back(std::move(reader));
    }
    // last_content still equals the size when the template has no content column, and then nothing
    // is flagged.
    if (last_content < table.column_readers.size()) table.column_readers[last_content].takes_content = true;
}

// `attributes` is prepared on the first attribute column of the review and
// serves the others.
std::string column_value(ReviewTable& table, const ColumnReader& reader, const RawReview& review,
                         std::string& content, std::optional<AttributeSource>& attributes) {
    switch (reader.field) {
        case ColumnReader::Field::content:
            // After the move `content` is empty, which is why only the last content column may
            // take it.
            return reader.takes_content ? std::move(content) : content;
        case ColumnReader::Field::buyer: return review.buyer;
        case ColumnReader::Field::date: return review.date;
        case ColumnReader::Field::title: return table.item.title;
        case ColumnReader::Field::page_title: return table.item.page_title;
        case ColumnReader::Field::attribute: break;
    }
    // Built only when a review has an attribute column, then reused by that review's later
    // attribute columns.
    if (!attributes) attributes.emplace(review.attribute_source, table.attribute_scratch);
    return attributes->lookup(*reader.attribute);
}

// The output path the run would write this title to: the directory and the
// pattern "*.ext" with the title for "*". The name is made in GBK and
// converted once.
std::filesystem::path pattern_path(const CollectSettings& settings, std::string_view cleaned_title) {
    const std::string& pattern = settings.output_pattern;
    // The suffix is the text after the last '*', e.g. ".txt" for "*.txt", or empty when the
    // pattern has no '*'. It is handed to fit_file_name so the title is fitted together with the
    // suffix.
    const size_t star = pattern.rfind('*');
    const std::string_view suffix =
        star == std::string::npos ? std::string_view() : std::string_view(pattern).substr(star + 1);
    return settings.output_directory / to_fs_path(replace_text(pattern, "*", fit_file_name(cleaned_title, suffix)));
}

void rebuild_title(ReviewTable& table, const std::string& content, RegexObject& regex_b) {
    // Instance B strips whitespace, so the snippet is picked from the review text with no spaces
    // or line breaks.
    const std::string compact = regex_b.replace(content, "");
    table.title_snippet = pick_piece(*table.random, compact, "，"_gbk);
    // The title's space-separated words are reordered and the snippet appended. A non-empty
    // snippet stops later reviews from rebuilding it again.
    table.item.title = shuffle_pieces(*table.random, table.item.title, " ") + " " + table.title_snippet;
}

}  // namespace

std::unique_ptr<ReviewTable> make_review_table(std::string_view template_text, ItemInfo item,
                                               RegexObject& regex_a, RandomSource& random) {
    auto table = std::make_unique<ReviewTable>();
    table->item = std::move(item);
    table->random = &random;
    // The default template writes each review's text followed by CR LF.
    const std::string tmpl = template_text.empty() ? "#评论#"_gbk + "\r\n" : std::string(template_text);

    regex_a.set_pattern("#.+?#", true, true, true);
    // Match indices run from 1 to the count returned.
    const int matches = regex_a.execute(tmpl);
    std::string list;
    for (int i = 1; i <= matches; ++i) {
        const std::string placeholder = regex_a.match_text(i);
        if (placeholder == separator_mark()) continue;
        if (!list.empty()) list += "|||";
        list += placeholder;
    }
    // Duplicates collapse, so a placeholder repeated in the template still makes one column.
    table->placeholder_list = dedupe_list(list, "|||");
    table->placeholders = split_text(table->placeholder_list, "|||");
    for (const std::string& placeholder : table->placeholders) {
        auto column = std::make_unique<ReviewColumn>();
        column->name = replace_text(placeholder, "#", "");
        table->columns.push_back(std::move(column));
    }
    prepare_readers(*table);
    // Each piece is one alternative layout. Rendering draws a piece for every review.
    table->pieces = split_text(tmpl, separator_mark());
    return table;
}

bool accept_review(ReviewTable& table, const RawReview& review, const CollectSettings& settings,
                   RegexInstances& regex) {
    // Every entity starts with "&": most reviews have none and skip the table.
    std::string content = review.content.find('&') == std::string::npos
                              ? review.content
                              : decode_entities(review.content, false);
    // Replacement runs before the length check, so the minimum counts the replaced text.
    if (settings.replace_enabled) {
        if (settings.regex_mode) {
            // An empty rule would leave instance A on its previous pattern.
            if (!settings.match_list.empty()) content = regex.a.replace(content, settings.replacement_list);
        } else {
            content = batch_replace(content, settings.match_list, settings.replacement_list);
        }
    }
    // A rejected review adds no value to any column and leaves `accepted` unchanged.
    if (settings.min_chars > 0 && !char_count_reaches(content, settings.min_chars)) return false;

    if (table.title_snippet.empty()) {
        bool rebuild = settings.title_shuffle;
        if (!rebuild && table.item.marketplace == Marketplace::Tmall) {
            // This cleans the item's title in place, so the cleaned title is kept even when no
            // rebuild follows.
            clean_file_name(table.item.title);
            const std::filesystem::path path = pattern_path(settings, table.item.title);
            // An existing file at that path that is not this item's own earlier file makes the
            // title rebuilt, so the name no longer matches that file.
            rebuild = path != table.own_file && path_exists(path);
        }
        if (rebuild) rebuild_title(table, content, regex.b);
    }

    std::optional<AttributeSource> attributes;
    // Every column gets exactly one value, keeping all value lists the same length.
    for (size_t i = 0; i < table.columns.size(); ++i)
        table.columns[i]->values.push_back(column_value(table, table.column_readers[i], review, content, attributes));
    ++table.accepted;
    return true;
}

std::string render_item_text(ReviewTable& table, bool content_shuffle, bool seed_from_clock) {
    RandomSource& random = *table.random;
    if (seed_from_clock)
        random.seed(static_cast<std::uint32_t>(
            std::chrono::system_clock::now().time_since_epoch().count()));
    // Without any placeholder there is no column to count; the accepted reviews still are.
    const int n = table.columns.empty() ? table.accepted
                                        : static_cast<int>(table.columns.front()->values.size());
    const int piece_count = static_cast<int>(table.pieces.size());
    std::string result, text, next;
    std::vector<FoldedMarker> placeholders;
    placeholders.reserve(table.placeholders.size());
    for (const std::string& placeholder : table.placeholders) placeholders.emplace_back(placeholder);
    // Pieces with a plan can be written as literal parts and column values without any text
    // search.
    const PiecePlans plans(table.pieces, placeholders);
    std::vector<int> positions(table.columns.size());
    // Room for about the whole text at once: every value once, and the
    // longest piece for every review.
    size_t expected = 0;
    for (const std::string& piece : table.pieces) expected = std::max(expected, piece.size());
    // For example, pieces of 40 and 60 bytes with 10 reviews reserve 600 bytes, plus the total
    // size of all values.
    expected *= static_cast<size_t>(n);
    for (const auto& column : table.columns)
        for (const std::string& value : column->values) expected += value.size();
    result.reserve(expected);
    for (int k = 1; k <= n; ++k) {
        // A piece from 1..piece_count is made 0-based. It is -1 when there is no piece, and then
        // only an empty text is written.
        const int piece = piece_count > 0 ? table.piece_picker.draw(1, piece_count, random) - 1 : -1;
        bool planned = piece >= 0 && plans.parts(static_cast<size_t>(piece)) != nullptr;
        for (size_t c = 0; c < table.columns.size(); ++c) {
            ReviewColumn& column = *table.columns[c];
            // Positions are 1-based. Without shuffle every column uses review k. With shuffle each
            // column draws its own position from 1..n.
            positions[c] = content_shuffle ? column.picker.draw(1, n, random) : k;
            // The planned path is used only if every chosen value passes plans.takes. Otherwise
            // the text is built by replacement.
            planned = planned && plans.takes(column.values[positions[c] - 1]);
        }
        if (planned) {
            for (const PiecePart& part : *plans.parts(static_cast<size_t>(piece)))
                result += part.column < 0 ? part.literal
                                          : table.columns[static_cast<size_t>(part.column)]->values[positions[part.column] - 1];
        } else {
            text.clear();
            if (piece >= 0) text = table.pieces[static_cast<size_t>(piece)];
            // Replaced one placeholder at a time, so a value holding the list
            // separator cannot shift the values of the other columns.
            for (size_t c = 0; c < table.columns.size(); ++c)
                replace_in_place(text, placeholders[c], table.columns[c]->values[positions[c] - 1], next);
            result += text;
        }
        // Runs window events once per review, so a long render keeps the window responsive.
        run_pending_events();
    }
    return result;
}

}  // namespace qm
