#include "harvest/page_document.h"

#include "harvest/page_pane.h"

namespace qm {

std::string PageElement::property(std::string_view name) const {
    return document_ ? document_->element_property(list_, index_, name) : std::string();
}

bool PageDocument::attach_document(PagePane& pane) {
    std::shared_ptr<BrowserDocument> shown = pane.shown_document();
    if (!shown) return false;
    document_ = std::move(shown);
    return true;
}

}  // namespace qm
