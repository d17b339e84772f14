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
    int gone_after_ms = -1;    // -1: stays
};

struct FakePage {
    std::vector<FakeElement> elements;
    int finishes_after_ms = 0;
    bool never_finishes = false;
    std::string fails_with;  // non-empty: the load fails with this reason
    // Once finished: the page's process answers no query (a script that never ends).
    bool unresponsive = false;
    // Once finished: its process ends this long after the address was sent (-1: never), with that reason.
    int process_ends_after_ms = -1;
    std::string process_end_reason = "crashed";
    std::string summary;  // its address, title and text as a summary reads them (GBK)
    std::vector<std::string> notices;  // told once it finished, as the pane's notices (GBK)
};

// The capture's virtual clock: sleeping moves it on.
struct VirtualClock {
    long long now_ms = 0;
    long long slept_ms = 0;
    CaptureTiming timing() {
        return CaptureTiming{.pause_ms = 500,
                             .poll_ms = 20,
                             .settle_ms = 40,
                             .step_ms = 10,
                             .sleep =
                                 [this](int ms) {
                                     now_ms += ms;
                                     slept_ms += ms;
                                 },
                             .now_ms = [this] { return now_ms; }};
    }
};

class FakeDocument : public BrowserDocument {
public:
    explicit FakeDocument(std::vector<FakeElement> elements, bool answering = true, std::string summary = {})
        : elements_(std::move(elements)), answering_(answering), summary_(std::move(summary)) {}

    ElementList elements_by_tag(std::string_view tag, std::string_view property) override {
        ElementList list;
        list.id = static_cast<int>(lists_.size()) + 1;
        std::vector<const FakeElement*>& kept = lists_.emplace_back();
        if (!answering_) return list;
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

    // The markup up to its `max_children`-th "<li>" entry, closed as the list was.
    std::string element_markup(int list, int index, int max_children, bool& cut) override {
        const std::string markup = element_property(list, index, "outerHTML");
        cut = false;
        size_t at = 0;
        for (int n = 0; n <= max_children; ++n) {
            at = markup.find("<li>", at == 0 ? 0 : at + 1);
            if (at == std::string::npos) return markup;
        }
        cut = true;
        return markup.substr(0, at) + markup.substr(markup.rfind("</"));
    }

    std::string page_summary() override { return answering_ ? summary_ : std::string(); }
    bool answering() const override { return answering_; }

private:
    std::vector<FakeElement> elements_;
    bool answering_ = true;
    std::string summary_;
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
        ended_ = false;
    }

    std::shared_ptr<BrowserDocument> shown_document() override {
        if (navigations.empty()) return nullptr;
        std::vector<FakeElement> shown;
        for (const FakeElement& e : page().elements)
            if (clock_.now_ms - sent_at_ >= e.appears_after_ms &&
                (e.gone_after_ms < 0 || clock_.now_ms - sent_at_ < e.gone_after_ms))
                shown.push_back(e);
        const bool answering = !(reported_ && page().unresponsive) && !ended_;
        return std::make_shared<FakeDocument>(std::move(shown), answering, page().summary);
    }

    void set_load_listener(std::function<void(const PageLoad&)> listener) override {
        listener_ = std::move(listener);
    }
    void set_notice_listener(std::function<void(std::string_view)> listener) override {
        notice_listener_ = std::move(listener);
    }
    void end_page_process() override {
        ++ended_processes;
        ended_ = true;
    }
    int ended_processes = 0;

    // Reports the current load once its time has come; the tests' pending-events hook calls it.
    void advance() {
        if (navigations.empty()) return;
        const FakePage& p = page();
        if (reported_) {
            if (!ended_ && p.process_ends_after_ms >= 0 && clock_.now_ms - sent_at_ >= p.process_ends_after_ms) {
                ended_ = true;
                if (listener_) listener_(PageLoad{.failed = true, .error = p.process_end_reason});
            }
            return;
        }
        if (p.never_finishes && p.fails_with.empty()) return;
        if (clock_.now_ms - sent_at_ < p.finishes_after_ms) return;
        reported_ = true;
        if (listener_) listener_(PageLoad{.failed = !p.fails_with.empty(), .error = p.fails_with});
        for (const std::string& notice : p.notices)
            if (notice_listener_) notice_listener_(notice);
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
    std::function<void(std::string_view)> notice_listener_;
    std::string current_;
    long long sent_at_ = 0;
    bool reported_ = false;
    bool ended_ = false;
};

// One element of a tag with its properties (UTF-8 here, GBK in the element).
inline FakeElement element(std::string tag, std::initializer_list<std::pair<std::string, std::string>> properties,
                           int appears_after_ms = 0) {
    FakeElement e{std::move(tag), {}, appears_after_ms};
    for (const auto& [name, value] : properties) e.properties[name] = utf8_to_gbk(value);
    return e;
}

}  // namespace qm::test
