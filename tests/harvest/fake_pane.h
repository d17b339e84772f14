#pragma once

// A browser pane without a browser, on a clock that only moves when the
// capture sleeps: pages are element lists by address, each finishing (or
// failing) a set time after it was sent for, with elements that may appear
// later, as a page's scripts would add them. Loads finish at the pending
// window events that follow their time, as a real pane reports them.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harvest/page_document.h"
#include "harvest/page_pane.h"
#include "harvest/wait_pumping.h"
#include "text/gbk.h"
#include "text/text_primitives.h"
#include "window/pending_events.h"

namespace qm::test {

struct FakeElement {
    std::string tag;
    std::map<std::string, std::string, std::less<>> properties;  // GBK
    int appears_after_ms = 0;  // counted from the address being sent
};

struct FakePage {
    std::vector<FakeElement> elements;
    int finishes_after_ms = 0;
    bool never_finishes = false;
    std::string fails_with;  // non-empty: the load fails with this reason
};

// The capture's virtual clock: sleeping moves it on.
struct VirtualClock {
    long long now_ms = 0;
    long long slept_ms = 0;
    CaptureTiming timing() {
        return CaptureTiming{.pause_ms = 500, .step_ms = 10, .sleep = [this](int ms) {
                                 now_ms += ms;
                                 slept_ms += ms;
                             }};
    }
};

class FakeDocument : public BrowserDocument {
public:
    explicit FakeDocument(std::vector<FakeElement> elements) : elements_(std::move(elements)) {}

    ElementList elements_by_tag(std::string_view tag, std::string_view property) override {
        ElementList list;
        list.id = static_cast<int>(lists_.size()) + 1;
        std::vector<const FakeElement*>& kept = lists_.emplace_back();
        for (const FakeElement& e : elements_) {
            if (find_text(e.tag, tag, 1, true) != 1 || e.tag.size() != tag.size()) continue;
            kept.push_back(&e);
            const auto value = e.properties.find(property);
            list.values.push_back(value == e.properties.end() ? std::string() : value->second);
        }
        return list;
    }

    std::string element_property(int list, int index, std::string_view property) override {
        if (list < 1 || list > static_cast<int>(lists_.size())) return {};
        const auto& kept = lists_[list - 1];
        if (index < 0 || index >= static_cast<int>(kept.size())) return {};
        const auto value = kept[index]->properties.find(property);
        return value == kept[index]->properties.end() ? std::string() : value->second;
    }

private:
    std::vector<FakeElement> elements_;
    std::vector<std::vector<const FakeElement*>> lists_;
};

class FakePane : public PagePane {
public:
    explicit FakePane(VirtualClock& clock) : clock_(clock) {}

    // Pages by address; any other address gives an empty page that finishes at once.
    std::map<std::string, FakePage, std::less<>> pages;
    std::vector<std::string> navigations;

    void navigate(std::string_view address) override {
        navigations.emplace_back(address);
        current_ = std::string(address);
        sent_at_ = clock_.now_ms;
        reported_ = false;
    }

    std::shared_ptr<BrowserDocument> shown_document() override {
        if (navigations.empty()) return nullptr;
        std::vector<FakeElement> shown;
        for (const FakeElement& e : page().elements)
            if (clock_.now_ms - sent_at_ >= e.appears_after_ms) shown.push_back(e);
        return std::make_shared<FakeDocument>(std::move(shown));
    }

    void set_load_listener(std::function<void(const PageLoad&)> listener) override {
        listener_ = std::move(listener);
    }

    // Reports the current load once its time has come; the tests' pending-events hook calls it.
    void advance() {
        if (navigations.empty() || reported_) return;
        const FakePage& p = page();
        if (p.never_finishes && p.fails_with.empty()) return;
        if (clock_.now_ms - sent_at_ < p.finishes_after_ms) return;
        reported_ = true;
        if (listener_) listener_(PageLoad{.failed = !p.fails_with.empty(), .error = p.fails_with});
    }

    bool has_listener() const { return static_cast<bool>(listener_); }

private:
    const FakePage& page() const {
        static const FakePage empty;
        const auto found = pages.find(current_);
        return found == pages.end() ? empty : found->second;
    }

    VirtualClock& clock_;
    std::function<void(const PageLoad&)> listener_;
    std::string current_;
    long long sent_at_ = 0;
    bool reported_ = false;
};

// One element of a tag with its properties (UTF-8 here, GBK in the element).
inline FakeElement element(std::string tag, std::initializer_list<std::pair<std::string, std::string>> properties,
                           int appears_after_ms = 0) {
    FakeElement e{std::move(tag), {}, appears_after_ms};
    for (const auto& [name, value] : properties) e.properties[name] = utf8_to_gbk(value);
    return e;
}

}  // namespace qm::test
