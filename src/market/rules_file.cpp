/*
 * Reads, checks and writes the user's marketplace rules file, an INI-style GBK text. One table of
 * entries names each setting by section and key, says what kind of value it takes and gives a
 * function that finds its field in a MarketRules; reading, checking and printing all walk that
 * table. Reading starts from the built-in description and replaces only entries whose values pass
 * their kind's check, collecting a numbered problem for each line it rejects. Loading wraps this
 * with file checks and turns the problems into messages.
 */
#include "market/rules_file.h"

#include <cstdio>
#include <map>
#include <system_error>

#include "files/path_text.h"
#include "settings/ini_file.h"
#include "text/gbk.h"
#include "text/text_primitives.h"
#include "web/market_hosts.h"

namespace qm {

namespace {

// Decides how apply checks a value and which type apply and value_text cast the field to: flag is
// bool, number is int, list is a vector of strings, and the rest are std::string.
enum class Kind {
    marker,    // any text but an empty one
    optional,  // may be empty (an end mark that is not used, the code of 全部)
    address,   // an address template under the marketplace's domains
    flag,      // 真 or 假
    number,    // a whole number from 1 to 10000
    list,      // texts separated by "|", none of them empty
};

// One entry of the description: where it stands in the file and what it is.
struct Entry {
    // Kept as UTF-8 source text and converted to GBK with gbk each time it is compared or printed.
    const char* section;  // UTF-8
    const char* key;      // UTF-8
    Kind kind;
    // Returns the field inside the given description as void*; the kind must match the field's
    // real type, since the pointer is cast by kind alone.
    void* (*field)(MarketRules&);
    // Placeholders an address must hold, and those it may hold.
    std::vector<const std::string& (*)()> required = {};
    std::vector<const std::string& (*)()> allowed = {};
};

// A captureless lambda, so it converts to the plain function pointer Entry::field holds.
#define QM_FIELD(expr) [](MarketRules& r) -> void* { return &(r.expr); }

// The review lists share their keys; Taobao's attributes are read from the
// whole record, Tmall's list has no review types.
void add_review_list(std::vector<Entry>& entries, const char* section, bool taobao) {
    using P = const std::string& (*)();
    // Both lists' addresses must name the item and the page; the seller ID may appear, and the
    // review type only when taobao is true.
    const std::vector<P> required = {placeholder_item_id, placeholder_page};
    std::vector<P> allowed = {placeholder_item_id, placeholder_seller_id, placeholder_page};
    if (taobao) allowed.push_back(placeholder_review_type);
    // Accessors are captureless, so each key names both lists' fields.
    auto add = [&](const char* key, Kind kind, void* (*tmall_field)(MarketRules&),
                   void* (*taobao_field)(MarketRules&)) {
        // Picks the field for the list being added; nullptr is passed only for the list a key is
        // never added to, so no entry gets a null field.
        entries.push_back({section, key, kind, taobao ? taobao_field : tmall_field});
    };
    entries.push_back({section, "地址", Kind::address,
                       taobao ? QM_FIELD(taobao_reviews.address) : QM_FIELD(tmall_reviews.address),
                       required, allowed});
    add("记录左", Kind::marker, QM_FIELD(tmall_reviews.record_left),
        QM_FIELD(taobao_reviews.record_left));
    add("记录右", Kind::marker, QM_FIELD(tmall_reviews.record_right),
        QM_FIELD(taobao_reviews.record_right));
    add("评论左", Kind::marker, QM_FIELD(tmall_reviews.content_left),
        QM_FIELD(taobao_reviews.content_left));
    add("评论右", Kind::marker, QM_FIELD(tmall_reviews.content_right),
        QM_FIELD(taobao_reviews.content_right));
    add("买家左", Kind::marker, QM_FIELD(tmall_reviews.buyer_left),
        QM_FIELD(taobao_reviews.buyer_left));
    add("买家右", Kind::marker, QM_FIELD(tmall_reviews.buyer_right),
        QM_FIELD(taobao_reviews.buyer_right));
    add("日期左", Kind::marker, QM_FIELD(tmall_reviews.date_left),
        QM_FIELD(taobao_reviews.date_left));
    add("日期右", Kind::marker, QM_FIELD(tmall_reviews.date_right),
        QM_FIELD(taobao_reviews.date_right));
    // Attribute markers exist only when taobao is false; with it true, 规格左 and 规格右 are unknown
    // keys in that section.
    if (!taobao) {
        add("规格左", Kind::marker, QM_FIELD(tmall_reviews.attribute_left), nullptr);
        add("规格右", Kind::marker, QM_FIELD(tmall_reviews.attribute_right), nullptr);
    }
    add("换行", Kind::marker, QM_FIELD(tmall_reviews.line_break),
        QM_FIELD(taobao_reviews.line_break));
    add("总数左", Kind::marker, QM_FIELD(tmall_reviews.total_left),
        QM_FIELD(taobao_reviews.total_left));
    add("总数右", Kind::marker, QM_FIELD(tmall_reviews.total_right),
        QM_FIELD(taobao_reviews.total_right));
    add("结束标记", Kind::optional, QM_FIELD(tmall_reviews.end_mark),
        QM_FIELD(taobao_reviews.end_mark));
    add("首条重复即结束", Kind::flag, QM_FIELD(tmall_reviews.ends_on_repeated_first),
        QM_FIELD(taobao_reviews.ends_on_repeated_first));
    // Five optional codes, one per type_codes slot in order; optional because a code may be empty.
    if (taobao) {
        add("类型全部", Kind::optional, nullptr, QM_FIELD(taobao_reviews.type_codes[0]));
        add("类型好评", Kind::optional, nullptr, QM_FIELD(taobao_reviews.type_codes[1]));
        add("类型中评", Kind::optional, nullptr, QM_FIELD(taobao_reviews.type_codes[2]));
        add("类型差评", Kind::optional, nullptr, QM_FIELD(taobao_reviews.type_codes[3]));
        add("类型追评", Kind::optional, nullptr, QM_FIELD(taobao_reviews.type_codes[4]));
    }
}

const std::vector<Entry>& entries() {
    // Built once on first use; its order is the order the file is printed in and the order a key
    // lookup scans.
    static const std::vector<Entry> table = [] {
        std::vector<Entry> t;
        const char* item = "商品页";
        t.push_back({item,
                     "淘宝商品页地址",
                     Kind::address,
                     QM_FIELD(item.taobao_address),
                     {placeholder_item_id},
                     {placeholder_item_id}});
        t.push_back({item,
                     "天猫商品页地址",
                     Kind::address,
                     QM_FIELD(item.tmall_address),
                     {placeholder_item_id},
                     {placeholder_item_id}});
        t.push_back({item, "天猫跳转标记", Kind::marker, QM_FIELD(item.tmall_redirect)});
        t.push_back({item, "卖家ID左", Kind::marker, QM_FIELD(item.seller_left)});
        t.push_back({item, "卖家ID右", Kind::marker, QM_FIELD(item.seller_right)});
        t.push_back({item, "卖家ID备用左", Kind::marker, QM_FIELD(item.seller_left_2)});
        t.push_back({item, "卖家ID备用右", Kind::marker, QM_FIELD(item.seller_right_2)});
        t.push_back({item, "标题左", Kind::marker, QM_FIELD(item.title_left)});
        t.push_back({item, "天猫标题右", Kind::marker, QM_FIELD(item.tmall_title_right)});
        t.push_back({item, "淘宝标题右", Kind::marker, QM_FIELD(item.taobao_title_right)});

        add_review_list(t, "天猫评论", false);
        add_review_list(t, "淘宝评论", true);

        const char* search = "关键词搜索";
        t.push_back({search,
                     "地址",
                     Kind::address,
                     QM_FIELD(search.address),
                     {placeholder_keyword, placeholder_offset},
                     {placeholder_keyword, placeholder_sort, placeholder_offset}});
        t.push_back({search, "排序人气", Kind::marker, QM_FIELD(search.sort_keys[0])});
        t.push_back({search, "排序销量", Kind::marker, QM_FIELD(search.sort_keys[1])});
        t.push_back({search, "排序信用", Kind::marker, QM_FIELD(search.sort_keys[2])});
        // A number entry: only 1 to 10000 pass, so a page step of 0 cannot come from the file.
        t.push_back({search, "每页偏移", Kind::number, QM_FIELD(search.page_step)});
        t.push_back({search, "列表块左", Kind::marker, QM_FIELD(search.list_block_left)});
        t.push_back({search, "列表块右", Kind::marker, QM_FIELD(search.list_block_right)});
        t.push_back({search, "列表条目左", Kind::marker, QM_FIELD(search.list_entry_left)});
        t.push_back({search, "列表条目右", Kind::marker, QM_FIELD(search.list_entry_right)});
        t.push_back({search, "大图块左", Kind::marker, QM_FIELD(search.grid_block_left)});
        t.push_back({search, "大图块右", Kind::marker, QM_FIELD(search.grid_block_right)});
        t.push_back({search, "大图条目左", Kind::marker, QM_FIELD(search.grid_entry_left)});
        t.push_back({search, "大图条目右", Kind::marker, QM_FIELD(search.grid_entry_right)});

        const char* shop = "店铺";
        // The shop list address must hold both {店铺} and {页码} and no other placeholder;
        // address_problem accepts {店铺} as its host.
        t.push_back({shop,
                     "列表地址",
                     Kind::address,
                     QM_FIELD(shop.list_address),
                     {placeholder_shop, placeholder_page},
                     {placeholder_shop, placeholder_page}});
        t.push_back({shop, "页数标签", Kind::marker, QM_FIELD(shop.page_count.tag)});
        t.push_back({shop, "页数类名", Kind::marker, QM_FIELD(shop.page_count.class_text)});
        t.push_back({shop, "页数去除", Kind::marker, QM_FIELD(shop.page_count_strip)});
        t.push_back({shop, "列表标签", Kind::marker, QM_FIELD(shop.item_list.tag)});
        t.push_back({shop, "列表类名", Kind::marker, QM_FIELD(shop.item_list.class_text)});
        t.push_back({shop, "总数标签", Kind::marker, QM_FIELD(shop.result_count.tag)});
        t.push_back({shop, "总数类名", Kind::marker, QM_FIELD(shop.result_count.class_text)});
        t.push_back({shop, "总数左", Kind::marker, QM_FIELD(shop.count_left)});
        t.push_back({shop, "总数右", Kind::marker, QM_FIELD(shop.count_right)});
        t.push_back({shop, "条目左", Kind::marker, QM_FIELD(shop.entry_left)});
        t.push_back({shop, "条目右", Kind::marker, QM_FIELD(shop.entry_right)});
        t.push_back({shop, "链接左", Kind::marker, QM_FIELD(shop.link_left)});
        t.push_back({shop, "链接右", Kind::marker, QM_FIELD(shop.link_right)});
        t.push_back({shop, "商品ID左", Kind::marker, QM_FIELD(shop.id_left)});
        t.push_back({shop, "商品ID右", Kind::marker, QM_FIELD(shop.id_right)});

        const char* check = "验证";
        // List entries: the file writes their texts joined by "|".
        t.push_back({check, "标记", Kind::list, QM_FIELD(verification.exact_markers)});
        t.push_back({check, "网址标记", Kind::list, QM_FIELD(verification.host_markers)});
        t.push_back({check, "地址左", Kind::marker, QM_FIELD(verification.url_left)});
        t.push_back({check, "地址右", Kind::marker, QM_FIELD(verification.url_right)});
        // An address entry with no required or allowed placeholders, so any "{" starting a
        // placeholder in it is rejected as unknown.
        t.push_back({check, "登录地址", Kind::address, QM_FIELD(verification.sign_in_address)});
        return t;
    }();
    return table;
}

#undef QM_FIELD

// Bytes 1 to 32 count as blanks, control characters and space included, so a CR left by a CR LF
// line end is trimmed; a zero byte is not a blank.
bool is_blank(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 1 && b <= 32;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Quotes of either kind, the same at both ends; a single quote character alone does not count, as
// two bytes are needed.
bool is_quoted(std::string_view v) {
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

// Whether every byte of the text belongs to a GBK character.
bool valid_gbk(std::string_view text) {
    // The text counts as invalid when its UTF-8 form contains U+FFFD, the replacement character,
    // encoded here.
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    return gbk_to_utf8(text).find(replacement) == std::string::npos;
}

std::string gbk(const char* utf8) {
    return utf8_to_gbk(utf8);
}

// The reverse of the list case of apply: {"a", "b"} gives "a|b".
std::string list_text(const std::vector<std::string>& pieces) {
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) text += (i ? "|" : "") + pieces[i];
    return text;
}

// Renders a field as the file writes it; takes a non-const description because the field accessors
// do.
std::string value_text(const Entry& e, MarketRules& rules) {
    void* field = e.field(rules);
    switch (e.kind) {
        case Kind::flag:
            return *static_cast<bool*>(field) ? "真"_gbk : "假"_gbk;
        case Kind::number:
            return std::to_string(*static_cast<int*>(field));
        case Kind::list:
            return list_text(*static_cast<std::vector<std::string>*>(field));
        default:
            return *static_cast<std::string*>(field);
    }
}

// Bytes of the character at `at`: a byte of 0x80 or above starts two.
size_t char_size(std::string_view text, size_t at) {
    // A high byte at the very end counts as one byte, so a walk never steps past the text.
    return static_cast<unsigned char>(text[at]) >= 0x80 && at + 1 < text.size() ? 2 : 1;
}

// A host matches a domain exactly or as a subdomain: "shop." followed by the domain passes, while
// a host that merely ends with the domain's letters fails because the byte before them is not ".".
bool under_marketplace(std::string_view host) {
    for (std::string_view domain : {kTaobaoDomain, kTmallDomain})
        if (host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                               host[host.size() - domain.size() - 1] == '.'))
            return true;
    return false;
}

// Why an address template cannot be used; empty when it can.
std::string address_problem(const Entry& e, std::string_view value) {
    // Stays empty unless a scheme is found at the start, which rejects the template on the next
    // line; otherwise it holds what follows the scheme.
    std::string_view rest;
    for (std::string_view scheme : {"http://", "https://"})
        if (find_text(value, scheme, 1, true) == 1) rest = value.substr(scheme.size());
    if (rest.empty()) return "地址应以 http:// 或 https:// 开头"_gbk;
    // The host runs to the first "/", "?" or "#", or to the end.
    const std::string_view host = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
    // The port is dropped and ASCII letters lowered for the domain test; the placeholder test uses
    // the host as written.
    std::string lower(host.substr(0, std::min(host.find(':'), host.size())));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // A template whose host is exactly {店铺} passes this test whatever that placeholder is later
    // filled with.
    const bool shop_host = host == placeholder_shop();
    if (!shop_host && !under_marketplace(lower))
        return "地址的主机“"_gbk + std::string(host) + "”不在 "_gbk + std::string(kTaobaoDomain) +
               " 或 "_gbk + std::string(kTmallDomain) + " 之下"_gbk;
    // Each required name must appear somewhere; the first missing one is reported.
    for (auto name : e.required)
        if (value.find(name()) == std::string_view::npos) return "地址缺少占位符 "_gbk + name();
    // Every "{" that starts a placeholder must start a known one.
    for (size_t at = 0; at < value.size();
         at += static_cast<unsigned char>(value[at]) >= 0x80 ? 2 : 1) {
        // The loop steps two bytes over a high byte, so a "{" that is a trail byte is never
        // examined.
        if (value[at] != '{') continue;
        bool known = false;
        for (auto name : e.allowed) known = known || value.substr(at).starts_with(name());
        if (!known) {
            // The message quotes the unknown name up to its "}", or just the "{" when no "}"
            // follows.
            const size_t close = value.find('}', at);
            return "地址含有未知的占位符 "_gbk +
                   std::string(
                       value.substr(at, close == std::string_view::npos ? 1 : close - at + 1));
        }
    }
    return {};
}

// Sets the entry from the file's value; why it cannot, or empty.
std::string apply(const Entry& e, std::string_view value, MarketRules& rules) {
    // The field is written only once the value passes; a rejected value leaves the built-in one in
    // place.
    void* field = e.field(rules);
    switch (e.kind) {
        case Kind::marker:
            // Marker, optional and address values fall through to the plain string assignment
            // after the switch.
            if (value.empty()) return "标记不能为空"_gbk;
            break;
        case Kind::optional:
            break;
        case Kind::address:
            if (std::string why = address_problem(e, value); !why.empty()) return why;
            break;
        case Kind::flag:
            if (value != "真"_gbk && value != "假"_gbk) return "应为“真”或“假”"_gbk;
            *static_cast<bool*>(field) = value == "真"_gbk;
            return {};
        case Kind::number: {
            int n = 0;
            for (char c : value)
                n = (c >= '0' && c <= '9' && n <= 10000) ? n * 10 + (c - '0') : 100000;
            if (n < 1 || n > 10000) return "应为 1 到 10000 之间的整数"_gbk;
            *static_cast<int*>(field) = n;
            return {};
        }
        case Kind::list: {
            // "|" may be the second byte of a character: cut only between characters.
            std::vector<std::string> pieces(1);
            // Example: "a|b" gives "a" and "b"; "a||b" gives an empty middle piece and is
            // rejected, and an empty value gives one empty piece, also rejected.
            for (size_t at = 0; at < value.size(); at += char_size(value, at)) {
                if (value[at] == '|')
                    pieces.emplace_back();
                else
                    pieces.back().append(value.substr(at, char_size(value, at)));
            }
            for (const std::string& piece : pieces)
                if (piece.empty()) return "以“|”分隔的标记中有空的一项"_gbk;
            *static_cast<std::vector<std::string>*>(field) = std::move(pieces);
            return {};
        }
    }
    *static_cast<std::string*>(field) = std::string(value);
    return {};
}

}  // namespace

// Starts from the built-in description, so an absent or rejected entry keeps its built-in value;
// each problem carries the 1-based line it was found on.
MarketRules read_market_rules(std::string_view text, std::vector<RulesProblem>& problems) {
    MarketRules rules;
    const auto problem = [&](int line, std::string why) {
        problems.push_back({line, std::move(why)});
    };
    if (text.starts_with("\xEF\xBB\xBF")) {
        problem(1, "文件是 UTF-8 编码，请另存为 GBK 编码"_gbk);
        text.remove_prefix(3);
    }
    std::string section;         // GBK, as written
    // Keys of an unknown section are skipped silently, since its header line was already reported.
    bool section_known = false;  // keys of an unknown section are not reported again
    bool in_section = false;
    // Keyed by table entry, so two spellings that match the same entry count as one key.
    std::map<const Entry*, int> seen;  // the line each entry was given on
    int number = 0;
    size_t at = 0;
    while (at < text.size()) {
        ++number;
        // Splitting on LF alone is safe in GBK; a CR before it is removed by trim as a blank.
        size_t end = text.find('\n', at);  // LF is never a trail byte
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(at, end - at);
        at = next;
        const std::string_view content = trim(raw);
        // Blank lines and ";" comments are skipped before the GBK check, so they are never
        // reported.
        if (content.empty() || content.front() == ';') continue;
        if (!valid_gbk(raw)) {
            problem(number, "不是有效的 GBK 文本，请以 GBK 编码保存；此行未用"_gbk);
            continue;
        }
        if (content.front() == '[') {
            // Walking by characters finds the last "]" that is not a trail byte; without one, the
            // rest of the line becomes the name.
            size_t close = std::string_view::npos;  // the last "]" that is a character
            for (size_t at = 0; at < content.size(); at += char_size(content, at))
                if (content[at] == ']') close = at;
            // For "[ 店铺 ]" the name is "店铺": the text between the brackets, trimmed.
            section = std::string(trim(content.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
            in_section = true;
            section_known = false;
            // Known when any table entry's section matches by ini_names_equal.
            for (const Entry& e : entries())
                section_known = section_known || ini_names_equal(gbk(e.section), section);
            if (!section_known) problem(number, "未知的节 ["_gbk + section + "]"_gbk);
            continue;
        }
        const size_t eq = content.find('=');
        if (eq == std::string_view::npos) {
            problem(number, "不是“键=值”的形式"_gbk);
            continue;
        }
        const std::string key(trim(content.substr(0, eq)));
        std::string_view value = trim(content.substr(eq + 1));
        // One pair of matching outer quotes is removed, keeping blanks inside them, which is how
        // print_market_rules protects such values.
        if (is_quoted(value)) value = value.substr(1, value.size() - 2);
        if (!in_section) {
            problem(number, "键“"_gbk + key + "”不在任何节之下"_gbk);
            continue;
        }
        if (!section_known) continue;
        const Entry* entry = nullptr;
        // No break: when several entries match, the last in table order is used.
        for (const Entry& e : entries())
            if (ini_names_equal(gbk(e.section), section) && ini_names_equal(gbk(e.key), key))
                entry = &e;
        if (!entry) {
            problem(number, "未知的键“"_gbk + key + "”（节 ["_gbk + section + "]）"_gbk);
            continue;
        }
        // The first line that gives a key wins, even when its value was rejected; later ones are
        // reported and ignored.
        if (auto earlier = seen.find(entry); earlier != seen.end()) {
            problem(number, "键“"_gbk + key + "”重复，以第 "_gbk + std::to_string(earlier->second) +
                                " 行为准"_gbk);
            continue;
        }
        seen[entry] = number;
        // A rejected value is reported with its section and key, and the built-in value stays.
        if (std::string why = apply(*entry, value, rules); !why.empty())
            problem(number, "[" + section + "] " + key + "："_gbk + why + "；此项使用内置值"_gbk);
    }
    return rules;
}

std::string print_market_rules(const MarketRules& rules) {
    // A copy, because value_text needs a mutable description for its field accessors.
    MarketRules copy = rules;
    std::string out =
        "; 市场规则：改动其中一项，以 GBK 编码另存为“市场规则.ini”，放在主配置文件旁边。"_gbk +
        "\r\n";
    const char* section = nullptr;
    for (const Entry& e : entries()) {
        // A header is written whenever the section changes between consecutive entries, so each
        // section's entries must stay together in the table to print under one header.
        if (!section || std::string_view(section) != e.section) {
            section = e.section;
            out += "\r\n[" + gbk(section) + "]\r\n";
        }
        std::string value = value_text(e, copy);
        // Blanks at the ends, or quotes around the whole, would be lost on reading.
        if (trim(value).size() != value.size() || is_quoted(value)) value = "\"" + value + "\"";
        out += gbk(e.key) + "=" + value + "\r\n";
    }
    return out;
}

// The rules file sits in the settings file's folder under the fixed name 市场规则.ini.
std::filesystem::path rules_file_beside(const std::filesystem::path& settings_file) {
    return settings_file.parent_path() / std::filesystem::path(u8"市场规则.ini");
}

MarketRules load_market_rules(const std::filesystem::path& path,
                              std::vector<std::string>& messages) {
    std::error_code error;
    // A missing file, or one whose existence cannot be checked, gives the built-in rules with no
    // message.
    if (!std::filesystem::exists(path, error)) return MarketRules();
    const std::string name = path_display_text(path);
    // The whole description prints in a few KB; a far bigger file is no rules file.
    constexpr std::uintmax_t kMaxBytes = 1 << 20;
    // If the size cannot be read, the check is skipped and reading is tried anyway.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > kMaxBytes) {
        messages.push_back("市场规则文件过大（超过 1 MiB），未读取："_gbk + name +
                           "；使用内置规则。"_gbk);
        return MarketRules();
    }
    // A folder in its place reads as an error, not as an exception.
    std::string text;
    // Anything but a regular file gets no fopen and is reported as unreadable.
    std::FILE* file =
        std::filesystem::is_regular_file(path, error) ? std::fopen(path.c_str(), "rb") : nullptr;
    bool read = file != nullptr;
    if (file) {
        char buffer[8192];
        size_t got = 0;
        // Reading stops once more than kMaxBytes have been collected, which bounds a file that
        // grew after the size check.
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= kMaxBytes)
            text.append(buffer, got);
        // A read error discards the text and falls back to the built-in rules; reaching the end of
        // the file is not an error.
        read = !std::ferror(file);
        std::fclose(file);
    }
    if (!read) {
        messages.push_back("市场规则文件无法读取："_gbk + name + "；使用内置规则。"_gbk);
        return MarketRules();
    }
    std::vector<RulesProblem> problems;
    // Problems only add messages: the entries that passed are still used.
    MarketRules rules = read_market_rules(text, problems);
    for (const RulesProblem& p : problems)
        messages.push_back("市场规则文件 "_gbk + name + " 第 "_gbk + std::to_string(p.line) +
                           " 行："_gbk + p.why + "。"_gbk);
    return rules;
}

}  // namespace qm
