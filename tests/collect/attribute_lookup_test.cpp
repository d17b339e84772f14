#include "collect/attribute_lookup.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "text/gbk.h"
#include "text/text_between.h"
#include "text/text_primitives.h"

namespace qm {
namespace {

TEST(LookupAttribute, PairsAndObjects) {
    const std::string pairs = "颜色分类:红色;尺码:XL\""_gbk;
    const std::string objects =
        "{\"desc\":\"蓝色\",\"name\":\"颜色\"},{\"desc\":\"XL\",\"name\":\"尺码\"},{\"desc\":\"红色\",\"name\":\"颜色\"}"_gbk;
    struct Case {
        std::string source, name, value;
    } cases[] = {
        {pairs, "颜色分类"_gbk, "红色"_gbk},
        {pairs, "尺码"_gbk, "XL"},
        {pairs, "颜色"_gbk, "红色"_gbk},  // found as 颜色分类
        {pairs, "重量"_gbk, ""},
        {objects, "颜色"_gbk, "红色"_gbk},  // the later object wins
        {objects, "尺码"_gbk, "XL"},
        {"颜色分类:红色&nbsp;条纹\""_gbk, "颜色分类"_gbk, "红色"_gbk},
        {"\"Size:m;\""_gbk, "SIZE", "m"},
    };
    for (auto& c : cases)
        EXPECT_EQ(gbk_to_utf8(lookup_attribute(c.source, c.name)), gbk_to_utf8(c.value))
            << gbk_to_utf8(c.source) << " / " << gbk_to_utf8(c.name);
}

// The cases where a shortcut could part from the rules: markers hidden in
// trail bytes, folded trail letters, entities, quotes and the lenient retry,
// the first pair against the last object. One prepared source serves all the
// names asked of it, as it does for the columns of a review.
TEST(LookupAttribute, TrickyTexts) {
    struct Ask {
        std::string name, value;
    };
    struct Case {
        const char* why;
        std::string source;
        std::vector<Ask> asks;
    } cases[] = {
        {"a quoted marker wins over an earlier bare one", "尺码:S;x\"尺码:M\""_gbk, {{"尺码"_gbk, "M"}}},
        {"the lenient retry may find a shorter value before the quoted one",
         "尺码:ab;x \"尺码:longvalue\""_gbk, {{"尺码"_gbk, "ab"}}},
        {"a \";\" that is a trail byte starts no marker", "尺码:A\""_gbk + "\xB0;" + "尺码:B\""_gbk, {{"尺码"_gbk, "A"}}},
        {"a quote that is a trail byte starts no marker", "尺码:A\""_gbk + "\xB0\"" + "尺码:B\""_gbk, {{"尺码"_gbk, "A"}}},
        {"a name inside a character is not found", "\x81Size:x\"Size:y\"", {{"size", "y"}, {"SIZE", "y"}}},
        {"a name only inside a character is absent", "\x81Size:x\"", {{"size", ""}}},
        {"folding reaches trail letters of a name", "\x81\x61:" + "红\""_gbk, {{"\x81\x41", "红"_gbk}}},
        {"&nbsp in any case ends a value", "尺码:L&NbSp;x\"颜色分类:红色&nbsp条纹\""_gbk,
         {{"尺码"_gbk, "L"}, {"颜色"_gbk, "红色"_gbk}, {"颜色分类"_gbk, "红色"_gbk}}},
        {"an & inside a character is no entity", "尺码:L"_gbk + "\x81&nbspM\"", {{"尺码"_gbk, "L\x81&nbspM"}}},
        {"a value of only \";\" hides the objects", "尺码:;\"{\"desc\":\"L\",\"name\":\"尺码\"}"_gbk,
         {{"尺码"_gbk, ""}}},
        {"objects keep their entities, lose their \";\", fold their markers",
         "{\"DESC\":\"红&nbsp色\",\"NAME\":\"颜色\"},{\"desc\":\"X;L\",\"name\":\"尺码\"}"_gbk,
         {{"颜色"_gbk, "红&nbsp色"_gbk}, {"尺码"_gbk, "XL"}}},
        {"a key in objects without their left marker", "\",\"name\":\"颜色\"}"_gbk, {{"颜色"_gbk, ""}}},
        {"a quote in the name: the quotes are dropped for the shorter value",
         "ab:1;2 a\"b:345\"", {{"a\"b", "1"}}},
        {"an empty name finds the first \":\"", "颜色分类:红色;尺码:XL\""_gbk, {{"", "红色"_gbk}}},
        {"absent names and an empty source", "颜色分类:红色\""_gbk, {{"重量"_gbk, ""}, {"颜色分类分类"_gbk, ""}}},
        {"empty source", "", {{"颜色"_gbk, ""}, {"", ""}}},
    };
    for (const auto& c : cases) {
        const AttributeSource prepared(c.source);
        for (const auto& ask : c.asks) {
            // Raw bytes compared: some sources are no well-formed GBK.
            EXPECT_EQ(prepared.lookup(ask.name), ask.value) << c.why << " / " << gbk_to_utf8(ask.name);
            EXPECT_EQ(lookup_attribute(c.source, ask.name), ask.value) << c.why << " / " << gbk_to_utf8(ask.name);
        }
    }
}

// The rules written out one search at a time, each marker looked for from
// the start of the text, nothing planned or skipped.
std::string reference_between(std::string_view text, std::string_view left, std::string_view right) {
    return text_between(text, left, right);
}

std::string reference_pair(std::string_view work, const std::string& key) {
    for (const char lead : {'"', ';', '\0'}) {
        const std::string left = lead ? std::string(1, lead) + key + ":" : key + ":";
        std::string value = reference_between(work, left, "\"");
        if (value.empty()) continue;
        std::string shorter = reference_between(work, left, ";");
        if (shorter.empty() && left.find('"') != std::string::npos)
            shorter = reference_between(work, replace_text(left, "\"", ""), ";");
        if (!shorter.empty() && shorter.size() < value.size()) value = shorter;
        return value;
    }
    return {};
}

std::string reference_lookup(std::string_view source, std::string_view name) {
    const std::string work = replace_text(source, "&nbsp", ";", false);
    for (const std::string& key : {std::string(name), std::string(name) + "分类"_gbk}) {
        std::string value = reference_pair(work, key);
        if (value.empty()) {
            int position = 0;
            value = text_between(source, "{\"desc\":\"", "\",\"name\":\"" + key + "\"", 0, 0, &position, true);
        }
        value = replace_text(value, ";", "");
        if (!value.empty()) return value;
    }
    return {};
}

// A source of up to 64 bytes is read from bit masks of its bytes, a longer one
// by searches. Spaces after a source change no lookup of a name without a
// space, so each case is also asked with the source made long.
std::string made_long(const std::string& source) { return source + std::string(70, ' '); }

// Random sources of up to `longest` - 1 fragments, each looked up by every
// planned name, as it is and made long, and by the plain rules: all must agree.
void expect_lookups_agree(const std::vector<std::string>& fragments, const std::vector<std::string>& names,
                          unsigned seed, int rounds, unsigned longest) {
    std::vector<AttributeName> planned;
    for (const std::string& name : names) planned.emplace_back(name);
    std::mt19937 random(seed);
    std::string scratch, long_scratch;
    for (int n = 0; n < rounds; ++n) {
        std::string source;
        const unsigned length = random() % longest;
        for (unsigned i = 0; i < length; ++i) source += fragments[random() % fragments.size()];
        const AttributeSource prepared(source, scratch);
        const std::string long_source = made_long(source);
        const AttributeSource prepared_long(long_source, long_scratch);
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string value = prepared.lookup(planned[i]);
            ASSERT_EQ(value, reference_lookup(source, names[i]))
                << testing::PrintToString(source) << " / " << testing::PrintToString(names[i]);
            ASSERT_EQ(prepared_long.lookup(planned[i]), value)
                << testing::PrintToString(long_source) << " / " << testing::PrintToString(names[i]);
        }
    }
}

// A planned name walks the occurrences of key: once for its quoted and ";"
// forms; whatever the order of the forms, the trail bytes before them and the
// case of the letters, it must find what the plain rules find.
TEST(LookupAttribute, PlannedNamesFindWhatThePlainRulesFind) {
    expect_lookups_agree(
        {
            "颜色"_gbk, "分类"_gbk, "Size", "sIZE", ":", "\"", ";", "&nbsp", "&NBSP;", "&",
            "\xB0", "\xB0\"", "\xB0;", "\x81", "\x61", "\x41", "x", "红"_gbk, "{\"desc\":\"",
            "\",\"name\":\"", "}", "颜色:"_gbk, "\"颜色分类:"_gbk, ";size:", "a\"b:",
        },
        {"颜色"_gbk, "颜色分类"_gbk, "size", "SIZE", "", "a\"b", "\x81\x41", "\"", "重量"_gbk}, 11, 4000, 14);
}

// Most names are looked up in the source itself, with each "&nbsp" read as
// the ";" the working copy would have: around keys, inside and at the start
// of values, in the retry's stretch, inside characters, in any case.
TEST(LookupAttribute, NamesReadInTheSourceFindWhatTheWorkingCopyFinds) {
    expect_lookups_agree(
        {
            "&nbsp", "&NbSp", "&nbs", "&", ";", "\"", ":", "\x81", "\xB0", "颜色"_gbk, "分类"_gbk, "颜色:"_gbk,
            "\"颜色:"_gbk, ";颜色:"_gbk, "&nbsp颜色:"_gbk, "\"颜色分类:"_gbk, "AB", "x", "红"_gbk, "{\"desc\":\"",
            "\",\"name\":\"颜色\"}"_gbk, "pnbsp:",
        },
        {"颜色"_gbk, "", "x", "AB", "nbsp", "p", "\x81", "色"_gbk}, 23, 20000, 16);
}

// The cases of the walk over key:'s, each against its expected value.
TEST(LookupAttribute, QuotedAndSemicolonFormsFoundByTheWalk) {
    struct Case {
        const char* why;
        std::string source, name, value;
    } cases[] = {
        {"the quoted form at a later key:", "size:a;size:b\"size:c\"", "size", "c"},
        {"the \";\" form at a later key:, none quoted", "size:a\"x;size:b\"", "size", "b"},
        {"a quoted form with an empty value gives way to \";\"", "\"size:\";size:b\"", "size", "b"},
        {"its retry ends at the first key:'s \";\"", "size:ab;\"size:abcdef\"", "size", "ab"},
        {"a quote that is a trail byte is no quoted form", "size:a\"\xB0\"size:b\"", "size", "a"},
        {"a \";\" that is a trail byte is no \";\" form", "size:a\"\xB0;size:b\"", "size", "a"},
        {"a key: inside a character is skipped", "\x81size:a\"size:b\"", "size", "b"},
        {"mixed case and a trail letter fold alike", "\x81\x61:" "x\"\"\x81\x61:y\"", "\x81\x41", "y"},
        {"&nbsp ends a value in the quoted form", "\"SIZE:m&nbspx\"", "size", "m"},
        // Names led by no letter of "&nbsp" are looked up in the source itself.
        {"a \"&nbsp\" before a key: is a \";\" form", "颜色:a\"x&nbsp颜色:b\""_gbk, "颜色"_gbk, "b"},
        {"a \"&nbsp\" inside a character is no \";\" form", "颜色:a\""_gbk + "\x81&nbsp" + "颜色:b\""_gbk, "颜色"_gbk, "a"},
        {"a value is measured with each \"&nbsp\" as one byte", "颜色:ABCD;\"颜色:&nbspXY\""_gbk, "颜色"_gbk, "XY"},
        {"the retry's \";\" may be a \"&nbsp\"", "颜色:AB&NBSPC\"颜色:;XYZW\""_gbk, "颜色"_gbk, "AB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AttributeSource(c.source).lookup(AttributeName(c.name)), c.value) << c.why;
        EXPECT_EQ(reference_lookup(c.source, c.name), c.value) << c.why << " (plain rules)";
    }
}

TEST(LookupAttribute, ShortSourcesFindWhatLongOnesFind) {
    const std::string x14(14, 'x'), x15(15, 'x'), x54(54, 'x'), x55(55, 'x');
    std::string colons;
    for (int i = 0; i < 60; ++i) colons += "x:";
    struct Case {
        const char* why;
        std::string source, name, value;
    } cases[] = {
        {"a trail letter of the name folds", "\x81\x61:v\"", "\x81\x41", "v"},
        {"a \":\" that is a trail byte still ends a key", "\x81:v\"", "\x81", "v"},
        {"a key at a boundary inside a longer word", "颜色:红\""_gbk, "色"_gbk, "红"_gbk},
        {"a key straddling two characters is absent", "\xB0\xC9\xAB:v\"", "色"_gbk, ""},
        {"a key inside a value gives way to the \";\" form", "尺码:颜色:蓝;颜色:红\""_gbk, "颜色"_gbk, "红"_gbk},
        {"a value may hold another key", "尺码:颜色:蓝;颜色:红\""_gbk, "尺码"_gbk, "颜色:蓝"_gbk},
        {"letters of any case", "SiZe:m\"", "sIzE", "m"},
        {"a \"&nbsp\" in any case ends a value", ";SIZE:m&NbSp;x\"", "size", "m"},
        {"a \"&nbsp\" in any case leads a \";\" form", "size:a\"&NBSPsize:b\"", "size", "b"},
        {"a cut \"&nbsp\" is text", "size:a&nbs\"", "size", "a&nbs"},
        {"a \"&nbsp\" of the value counts as one byte", "size:ab;cdef\"size:&nbspxyz\"", "size", "ab"},
        {"the key's object comes before the other key's pair",
         "{\"desc\":\"蓝\",\"name\":\"颜色\"}颜色分类:红\""_gbk, "颜色"_gbk, "蓝"_gbk},
        {"a pair comes before an object", "{\"desc\":\"蓝\",\"name\":\"颜色\"}颜色:红\""_gbk, "颜色"_gbk, "红"_gbk},
        {"a quote before the end ends the value", "颜色:红\"色;尺码:L\""_gbk, "颜色"_gbk, "红"_gbk},
        {"a quote before the end ends the source's last value too", "颜色:红\"色;尺码:L\""_gbk, "尺码"_gbk, "L"},
        {"an empty value gives way to the key with 分类", "颜色:\"颜色分类:红\""_gbk, "颜色"_gbk, "红"_gbk},
        {"a value without a quote after it is empty", "颜色:红"_gbk, "颜色"_gbk, ""},
        {"an empty name finds the first \":\"", "a:b\"", "", "b"},
        {"an absent name", "尺码:L\""_gbk, "颜色"_gbk, ""},
        {"a character across two blocks of 16", x15 + "颜色:红\""_gbk, "颜色"_gbk, "红"_gbk},
        {"an odd run of high bytes across two blocks", x14 + "\x81" + "颜色:红\""_gbk, "颜色"_gbk, ""},
        {"a value that ends at the 64th byte", x54 + "颜色:红色\""_gbk, "颜色"_gbk, "红色"_gbk},
        {"many colons before the key", colons + "颜色:红\""_gbk, "颜色"_gbk, "红"_gbk},
        {"many colons after the key", "颜色:红\""_gbk + colons, "颜色"_gbk, "红"_gbk},
        {"an object after many other \"{\"s", "{{{{{{{{{{{\"desc\":\"蓝\",\"name\":\"颜色\"}"_gbk, "颜色"_gbk, "蓝"_gbk},
        {"many \"{\"s and no object", "{{{{{{{{{{\"desc\"颜色:红\""_gbk, "颜色"_gbk, "红"_gbk},
        {"a key: after an object's quote", "{\"desc\":\"蓝\",\"name\":\"颜色\"}\"颜色:红\""_gbk + x54, "颜色"_gbk, "红"_gbk},
        {"a quote at the 64th byte that is a trail byte", x55 + "颜色:红"_gbk + "\x81\"", "颜色"_gbk, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AttributeSource(c.source).lookup(AttributeName(c.name)), c.value) << c.why;
        EXPECT_EQ(AttributeSource(made_long(c.source)).lookup(AttributeName(c.name)), c.value) << c.why << " (long)";
        EXPECT_EQ(reference_lookup(c.source, c.name), c.value) << c.why << " (plain rules)";
    }
}

// Random sources of 0 to about 100 bytes, around the 64 where the masks stop.
TEST(LookupAttribute, ShortAndLongSourcesAgreeWithThePlainRules) {
    expect_lookups_agree(
        {
            "颜色"_gbk, "分类"_gbk, "颜色:"_gbk, "\"颜色:"_gbk, ";颜色分类:"_gbk, "色:"_gbk, "红"_gbk, ":", "\"", ";",
            "&nbsp", "&NbSp", "&nbs", "&", "\x81", "\xB0", "\xB0\"", "\xB0;", "\x81:", "\x81\x61", "AB:", "ab", "x",
            "xxxxxxx", "{\"desc\":\"", "\",\"name\":\"颜色\"}"_gbk,
        },
        {"颜色"_gbk, "色"_gbk, "分类"_gbk, "AB", "ab", "", "\x81\x41", "x", "nbsp"}, 64, 20000, 30);
}

}  // namespace
}  // namespace qm
