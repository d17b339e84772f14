#pragma once

#include <filesystem>
#include <optional>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

#include "collect/item_info.h"
#include "collect/raw_review.h"
#include "collect/review_pages.h"
#include "store/review_store.h"

namespace qm {

struct CollectSettings;
class RegexObject;

// The review store's part in collecting one item: where its review list's
// paging starts (the page after the last one stored, when an earlier run
// was cut short), every page's records stored in one transaction with the
// list's place. The item's text is made from the records of earlier runs
// followed by the ones new in this run, in first-seen order.
// Made per item; never copied.
class StorePaging {
public:
    StorePaging(ReviewStore& store, const ItemInfo& item, const CollectSettings& settings);
    StorePaging(const StorePaging&) = delete;
    StorePaging& operator=(const StorePaging&) = delete;

    const PagingHooks& hooks() const { return hooks_; }
    // The records stored by earlier runs of the item's list, in first-seen
    // order: the item's text begins with them.
    std::vector<RawReview> take_earlier_records() { return std::move(earlier_); }
    // Takes a record of the page in hand for the store; true when no earlier
    // run and no page of this run had it, so it is new to the item's text.
    bool take(const RawReview& review);
    // The file this item's text was written to before; it is the item's own,
    // not another item's of the same title.
    std::filesystem::path own_file() const { return item_.output_file; }

private:
    bool page_done(int page, const std::string& first_record, bool whole);
    void list_ended();
    bool save(int page, const ListState& state);

    ReviewStore& store_;
    StoredItem item_;
    int list_ = 0;
    ListState state_;
    bool only_new_ = false;
    PagingHooks hooks_;
    std::vector<StoredRecord> page_records_;
    std::vector<RawReview> earlier_;
    std::unordered_set<std::string> keys_;  // of every record in the text
    bool failed_ = false;
    bool saved_ = false;  // a page of this run was stored
    bool page_readable_ = false;  // a record of the page in hand held its review text
};

// The review list of an item that a review type selects: Tmall items have
// one list, Taobao items one per type.
int review_list_of(Marketplace marketplace, int review_type);

StoredRecord stored_record(const RawReview& review);
RawReview raw_review(const StoredRecord& record);

// The item of a line of the item list as the store knows it, without a
// request; nullopt when the store has never read it.
std::optional<ItemInfo> stored_item_info(ReviewStore& store, std::string_view line, RegexObject& regex_a);
// The records an item's text is made from when no page is read: those of
// its list, or all of them when that list was never read.
std::vector<RawReview> stored_records_for_text(ReviewStore& store, const ItemInfo& item, int review_type);

}  // namespace qm
