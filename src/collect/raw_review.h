#pragma once

#include <functional>
#include <string>

namespace qm {

// One review as read from a review page (GBK). Entities are still encoded.
struct RawReview {
    std::string content;
    std::string buyer;
    std::string date;
    // Where the review's attributes (colour, size, ...) are looked up by name.
    std::string attribute_source;
    // The marketplace's ID of the review; empty when the record has none.
    std::string review_id;
    // Whether the record held the list's review-text marker at all; a record
    // without it is no review the store may keep (the marker may have changed).
    bool content_found = true;
};

// Receives every review record of a page; true when the review was accepted.
using AcceptReview = std::function<bool(const RawReview&)>;

}  // namespace qm
