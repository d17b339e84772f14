/*
 * Tests contains_all_parts and find_element. contains_all_parts splits a pattern on the exact
 * separator "[fg]" and asks whether all parts, or any part, occur in a text in any order and case.
 * find_element searches a document's elements of one tag by the property a match kind names. The
 * searches run on a pane whose elements never change. A pending-events hook counts how often
 * events are run during a search, which shows how many elements were visited.
 */
#include "harvest/find_element.h"

#include <gtest/gtest.h>

#include "fake_pane.h"

namespace qm {
namespace {

using test::element;
using test::FakeElement;

TEST(ContainsAllParts, PartsAreFoundInAnyOrderAndCase) {
    const struct {
        const char* text;
        const char* pattern;
        bool all;  // any cleared
        bool any;  // any set
    } cases[] = {
        {"<DIV CLASS=\"SHOP-LIST\">共 12 件</div>", "shop-list[fg]共", true, true},
        {"<div>共 12 件</div><span class=\"Shop-List\">", "shop-list[fg]共", true, true},
        {"<div class=\"shop-list\">", "shop-list[fg]共", false, true},
        {"<div class=\"other\">", "shop-list[fg]共", false, false},
        {"anything", "", true, false},             // no parts
        {"abc", "abc", true, true},                // one part
        {"abc", "b[fg]", true, true},              // a trailing separator adds no part
        {"abc", "[FG]", false, false},             // the separator is matched exactly
        {"宝贝", "贝[fg]宝", true, true},          // GBK text
    };
    for (const auto& c : cases) {
        // The table is written in UTF-8 and converted to GBK before matching, so the Chinese rows
        // exercise multibyte text.
        const std::string text = utf8_to_gbk(c.text), pattern = utf8_to_gbk(c.pattern);
        EXPECT_EQ(contains_all_parts(text, pattern, false), c.all) << c.text << " / " << c.pattern;
        // The last argument picks the test: false needs every part, true any one; an empty pattern
        // has no parts, so "all" holds and "any" does not.
        EXPECT_EQ(contains_all_parts(text, pattern, true), c.any) << c.text << " / " << c.pattern;
    }
}

// A pane that always shows the same elements, for searches without loading.
class StillPane : public PagePane {
public:
    explicit StillPane(std::vector<FakeElement> elements) : elements_(std::move(elements)) {}
    void navigate(std::string_view) override {}
    // Each call hands out a new document built from the same elements, so repeated reads always
    // see the same page.
    std::shared_ptr<BrowserDocument> shown_document() override {
        return std::make_shared<test::FakeDocument>(elements_);
    }
    void set_load_listener(std::function<void(const PageLoad&)>) override {}

private:
    std::vector<FakeElement> elements_;
};

class FindElement : public ::testing::Test {
protected:
    // Each element differs from the others in the property one kind reads.
    StillPane pane{{
        element("div", {{"className", "nav-Bar"}, {"class", "nav-Bar"}, {"outerHTML", "<div class=\"nav-Bar\">菜单</div>"}}),
        element("div", {{"id", "search-Result-1"}}),
        element("div", {{"style", "display:NONE"}}),
        element("div", {{"href", "http://item.taobao.com/item.htm?id=5"}}),
        element("div", {{"value", "提交"}}),
        element("div", {{"type", "Submit"}}),
        element("div", {{"name", "keyword"}}),
        element("div", {{"class", "only-attribute"}}),
        element("span", {{"className", "nav-bar"}}),
        element("div", {{"className", "nav-bar second"}}),
    }};
    PageDocument document;
    int events_run = 0;

    void SetUp() override {
        ASSERT_TRUE(document.attach_document(pane));
        // Counts each time a search runs pending events; TearDown clears the hook so later tests
        // run without it.
        set_pending_events_hook([this] {
            ++events_run;
            return false;
        });
    }
    void TearDown() override { set_pending_events_hook({}); }

    // Searches only "div" elements and returns the first match's index among them; the span ninth
    // in the list is not counted, so the last div has index 8.
    int find(int kind, const char* search, bool backwards = false) {
        std::vector<PageElement> matches;
        return find_element(document, "div", kind, utf8_to_gbk(search), matches, false, backwards).index();
    }
};

TEST_F(FindElement, EachKindTestsItsPropertyAsACaseBlindSubstring) {
    const struct {
        int kind;
        const char* search;
        int found;  // index among the "div" elements, -1 for none
    } cases[] = {
        {match_kind::markup, "菜单[fg]NAV-BAR", 0},
        {match_kind::markup, "nav-bar[fg]缺少", -1},
        {match_kind::class_name, "BAR", 0},  // inside a longer class name, other case, first in order
        {match_kind::id, "result", 1},
        {match_kind::style, "none", 2},
        {match_kind::href, "id=5", 3},
        {match_kind::value, "提交", 4},
        {match_kind::type, "submit", 5},
        {match_kind::name, "keyword", 6},
        {match_kind::class_attribute, "only-attr", 7},
        {match_kind::class_name, "only-attr", -1},  // the attribute alone is not the class name here
        {-1, "", -1},
        {9, "nav", -1},
    };
    // Kinds -1 and 9 are outside the known kinds and find nothing.
    for (const auto& c : cases) EXPECT_EQ(find(c.kind, c.search), c.found) << c.kind << " " << c.search;
}

TEST_F(FindElement, CollectAllListsEveryMatchInOrderOrBackwards) {
    for (const bool backwards : {false, true}) {
        // Starts with one element so the test shows find_element clears the list before adding
        // matches.
        std::vector<PageElement> matches{PageElement()};  // emptied first
        events_run = 0;
        const PageElement found =
            find_element(document, "div", match_kind::class_name, "nav", matches, true, backwards);
        // When every match is collected, the returned element is empty and the matches are only in
        // the list.
        EXPECT_TRUE(found.empty());
        ASSERT_EQ(matches.size(), 2u);
        EXPECT_EQ(matches[0].index(), backwards ? 8 : 0);
        EXPECT_EQ(matches[1].index(), backwards ? 0 : 8);
        // The later match, last going forward and first going backwards, is the div whose class
        // name is "nav-bar second".
        EXPECT_EQ(gbk_to_utf8(matches[backwards ? 0 : 1].property("className")), "nav-bar second");
        // Collecting visits all nine divs, and events run after each one.
        EXPECT_EQ(events_run, 9);  // after every visited element
    }
    // Without collecting, a backwards search stops at the last matching div.
    EXPECT_EQ(find(match_kind::class_name, "nav", true), 8);
}

TEST_F(FindElement, EventsRunAfterEachElementVisitedBeforeTheMatch) {
    EXPECT_EQ(find(match_kind::href, "item.htm"), 3);
    // Events ran three times, once for each of divs 0 to 2, which are passed over before the match
    // at index 3.
    EXPECT_EQ(events_run, 3);
}

TEST(FindElementWithoutDocument, FindsNothingAndReadsEmpty) {
    PageDocument document;
    std::vector<PageElement> matches;
    // The document was never attached to a pane, so the search finds nothing and the empty
    // result's properties read as empty strings.
    const PageElement found = find_element(document, "div", match_kind::class_name, "", matches, true);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(matches.empty());
    EXPECT_EQ(found.property("innerText"), "");
}

}  // namespace
}  // namespace qm
