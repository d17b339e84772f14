#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class PagePane;

// The elements of one tag as a search reads them: one text per element, in
// document order, and the id by which the elements can be read again.
struct ElementList {
    int id = 0;
    std::vector<std::string> values;  // GBK
};

// A document shown in a pane, as far as the capture reads it. The Qt side
// reads it with scripts run in the page; tests hold a page in memory.
class BrowserDocument {
public:
    virtual ~BrowserDocument() = default;

    // The elements with that tag name, each with the named property read as
    // text (empty for a property the element lacks; an empty name reads
    // nothing). One call serves a whole search.
    virtual ElementList elements_by_tag(std::string_view tag, std::string_view property) = 0;
    // A property of the element at `index` of a list as text; empty once the
    // page that list came from is gone, or when the element has no such property.
    virtual std::string element_property(int list, int index, std::string_view property) = 0;
    // The element's markup with only its first `max_children` child elements;
    // `cut` tells whether it had more. A hostile page's list of a million
    // entries is never copied whole.
    virtual std::string element_markup(int list, int index, int max_children, bool& cut) {
        cut = false;
        (void)max_children;
        return element_property(list, index, "outerHTML");
    }
    // The shown page's address, title and the start of its text, to tell what
    // kind of page it is; empty when unknown.
    virtual std::string page_summary() { return {}; }
    // False once a query went unanswered: the page's process is busy with
    // something else (a script that never ends) or gone.
    virtual bool answering() const { return true; }
};

// One element of a document, or empty. Reads through an empty element give
// empty texts.
class PageElement {
public:
    PageElement() = default;
    PageElement(std::shared_ptr<BrowserDocument> document, int list, int index)
        : document_(std::move(document)), list_(list), index_(index) {}

    bool empty() const { return document_ == nullptr; }
    // "innerText" (the element's text), "outerHTML" (its markup) or any other property.
    std::string property(std::string_view name) const;
    // Its markup with at most `max_children` child elements (see BrowserDocument::element_markup).
    std::string markup(int max_children, bool& cut) const;
    // Its place among the elements of its tag, from 0; -1 when empty.
    int index() const { return document_ ? index_ : -1; }

private:
    std::shared_ptr<BrowserDocument> document_;
    int list_ = 0;
    int index_ = -1;
};

// The one holder of the document that searches work on. Empty until a
// document is attached; the document goes stale once the pane moves on,
// which is why a capture attaches afresh at every attempt. Never copied.
class PageDocument {
public:
    PageDocument() = default;
    PageDocument(const PageDocument&) = delete;
    PageDocument& operator=(const PageDocument&) = delete;

    // Holds the document the pane shows now. False when the pane has none;
    // the document held before stays.
    bool attach_document(PagePane& pane);
    // The held document; null before the first successful attach.
    const std::shared_ptr<BrowserDocument>& document() const { return document_; }

private:
    std::shared_ptr<BrowserDocument> document_;
};

}  // namespace qm
