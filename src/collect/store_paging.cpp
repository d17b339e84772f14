/*
 * Connects review paging to the review store. A StorePaging loads the keys and records already
 * stored for the item's list and sets its paging hooks. The hooks either resume after the last
 * page stored, or end an only-new run once a page brings nothing new. Each review passes through
 * take, which dedupes by key and buffers the page. page_done then saves that page with the next
 * resume point, and list_ended marks the list complete. After a failed save, paging goes on but
 * nothing more is stored.
 */
#include "collect/store_paging.h"

#include "collect/collect_settings.h"

namespace qm {

namespace {

StoredItem stored_item(const ItemInfo& item) {
    StoredItem stored;
    stored.item_id = item.item_id;
    // Stored as 1 for Tmall and 0 for anything else; stored_item_info reads it back the same way.
    stored.marketplace = item.marketplace == Marketplace::Tmall ? 1 : 0;
    stored.seller_id = item.seller_id;
    stored.title = item.page_title;
    return stored;
}

}  // namespace

int review_list_of(Marketplace marketplace, int review_type) {
    // Tmall has a single list. Taobao review types 0..4 are their own lists, and any other value
    // uses list 0.
    if (marketplace == Marketplace::Tmall) return 0;
    return review_type >= 0 && review_type <= 4 ? review_type : 0;
}

StoredRecord stored_record(const RawReview& review) {
    StoredRecord record;
    record.key = record_key(review.review_id, review.buyer, review.date, review.content);
    record.content = review.content;
    record.buyer = review.buyer;
    record.date = review.date;
    record.attributes = review.attribute_source;
    return record;
}

RawReview raw_review(const StoredRecord& record) {
    RawReview review;
    review.content = record.content;
    review.buyer = record.buyer;
    review.date = record.date;
    review.attribute_source = record.attributes;
    // Only keys with the "id:" prefix carry a review id; other keys leave it empty.
    if (record.key.starts_with("id:")) review.review_id = record.key.substr(3);
    return review;
}

StorePaging::StorePaging(ReviewStore& store, const ItemInfo& item, const CollectSettings& settings)
    : store_(store), item_(stored_item(item)), list_(review_list_of(item.marketplace, settings.review_type)) {
    // The output file already recorded for the item survives the save of this run's item data.
    if (const auto known = store_.item(item.item_id)) item_.output_file = known->output_file;
    state_ = store_.list_state(item.item_id, list_);
    if (state_.known)
        store_.for_each_record(item.item_id, list_, [this](const StoredRecord& record) {
            keys_.insert(record.key);
            earlier_.push_back(raw_review(record));
        });
    // A list known but not complete resumes paging at the saved next page, with the first record
    // remembered from that page.
    if (state_.known && !state_.complete) {
        // Cut short before: on from the page after the last one stored.
        hooks_.first_page = state_.next_page;
        hooks_.remembered_first = state_.last_first_record;
    } else if (state_.complete && settings.only_new) {
        only_new_ = true;
        hooks_.may_end_after_page = true;
    }
    hooks_.page_done = [this](int page, const std::string& first_record, bool whole) {
        return page_done(page, first_record, whole);
    };
    hooks_.list_ended = [this] { list_ended(); };
}

bool StorePaging::take(const RawReview& review) {
    // Kept out of the store, so a run with mended markers reads its page again.
    if (!review.content_found) return true;
    page_readable_ = true;
    StoredRecord record = stored_record(review);
    // Returns false for a key already seen, whether stored earlier or met earlier in this run.
    const bool added = keys_.insert(record.key).second;
    // Records are still deduped after a failed save but no longer buffered.
    if (!failed_) page_records_.push_back(std::move(record));
    return added;
}

bool StorePaging::save(int page, const ListState& state) {
    if (failed_) return false;
    // A negative result from the store sets failed_ permanently. The buffer is cleared on either
    // outcome.
    if (store_.save_page(item_, list_, page, page_records_, state) < 0) failed_ = true;
    else state_ = state;
    page_records_.clear();
    return !failed_;
}

bool StorePaging::page_done(int page, const std::string& first_record, bool whole) {
    const bool readable = page_readable_;
    page_readable_ = false;
    // After a store failure, paging goes on and true keeps it going.
    if (failed_) return true;
    // A page that holds nothing new ends a run for new reviews only: the
    // list is known from there on.
    if (only_new_ && readable && store_.all_known(item_.item_id, page_records_)) {
        ListState state = state_;
        state.complete = true;
        save(page, state);
        // Returning false ends the paging.
        return false;
    }
    ListState state = state_;
    state.known = true;
    state.complete = false;
    // A page left early, or one without records (a login or check page), is
    // asked for again next time.
    if (whole && !first_record.empty() && readable) {
        state.next_page = page + 1;
        state.last_first_record = first_record;
    } else if (!saved_) {
        // If the first page of this run fails, the next run asks for that page again.
        state.next_page = page;
    }
    if (save(page, state)) saved_ = true;
    return true;
}

void StorePaging::list_ended() {
    ListState state = state_;
    state.known = true;
    state.complete = true;
    // A later run after a finished list starts from page 1. Page 0 saves no page of its own.
    state.next_page = 1;
    state.last_first_record.clear();
    save(0, state);
}

std::optional<ItemInfo> stored_item_info(ReviewStore& store, std::string_view line, RegexObject& regex_a) {
    const std::optional<StoredItem> stored = store.item(item_id_of_line(line, regex_a));
    if (!stored) return std::nullopt;
    ItemInfo item;
    item.item_id = stored->item_id;
    item.marketplace = stored->marketplace == 1 ? Marketplace::Tmall : Marketplace::Taobao;
    item.seller_id = stored->seller_id;
    item.title = stored->title;
    // Both titles come from the stored title, because the store keeps only one.
    item.page_title = stored->title;
    return item;
}

std::vector<RawReview> stored_records_for_text(ReviewStore& store, const ItemInfo& item, int review_type) {
    int list = review_list_of(item.marketplace, review_type);
    // When the chosen list was never stored, list -1 is asked for instead.
    if (!store.list_state(item.item_id, list).known) list = -1;
    std::vector<RawReview> reviews;
    store.for_each_record(item.item_id, list, [&](const StoredRecord& record) { reviews.push_back(raw_review(record)); });
    return reviews;
}

}  // namespace qm
