/*
 * Reads an element's property or capped markup through the document it holds, with empty text for
 * an empty element, and takes the pane's current document.
 */
#include "harvest/page_document.h"

#include "harvest/page_pane.h"

namespace qm {

std::string PageElement::property(std::string_view name) const {
    return document_ ? document_->element_property(list_, index_, name) : std::string();
}

std::string PageElement::markup(int max_children, bool& cut) const {
    // Reset first, so an empty element reports no cut.
    cut = false;
    return document_ ? document_->element_markup(list_, index_, max_children, cut) : std::string();
}

bool PageDocument::attach_document(PagePane& pane) {
    std::shared_ptr<BrowserDocument> shown = pane.shown_document();
    if (!shown) return false;
    document_ = std::move(shown);
    return true;
}

}  // namespace qm
