#include "collect/attribute_lookup.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/gbk.h"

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

}  // namespace
}  // namespace qm
