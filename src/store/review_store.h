#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qm {

// An item as the store keeps it (texts GBK, as read from its page).
struct StoredItem {
    std::string item_id;
    int marketplace = 0;  // 0 Taobao, 1 Tmall
    std::string seller_id;
    std::string title;  // as found on the page
    // The file the item's text was last written to, as the system's path
    // bytes; empty when none.
    std::string output_file;
};

// Where the paging of one review list of an item stands.
struct ListState {
    bool known = false;     // the list was ever paged
    bool complete = false;  // it was read to its end
    int next_page = 1;      // the page to ask for next when it is not
    // The first record of the last page read: a list that serves its last
    // page again past its end is recognised by it.
    std::string last_first_record;
};

// One review record as the marketplace gave it, before filters and
// replacements (GBK).
struct StoredRecord {
    // The marketplace's review ID ("id:..."), or one made from buyer, date
    // and content ("k:...") for a record without one.
    std::string key;
    int page = 0;  // the page it was first seen on
    std::string content;
    std::string buyer;
    std::string date;
    std::string attributes;  // where its variant attributes are looked up
};

// Every review the program has read, in one SQLite file private to the user.
// Each page is stored in one transaction, in WAL mode, so a process killed
// at any moment keeps every committed page and never damages the file.
//
// A store that cannot be used never stops a collection: every operation
// then does nothing, and `take_notice` says once why. A file found not to
// be a sound database when it is opened is moved aside (never overwritten)
// and a new one made; damage met later takes the store out of use until the
// next opening finds it.
// Used on one thread; never copied.
class ReviewStore {
public:
    explicit ReviewStore(std::filesystem::path file);
    ~ReviewStore();
    ReviewStore(const ReviewStore&) = delete;
    ReviewStore& operator=(const ReviewStore&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Opens the file when it is not open, creating it with mode 0600. False
    // when the store cannot be used; the notice then says why.
    bool open();
    bool usable() const { return db_ != nullptr; }
    void close();

    // What the user should be told about the store since the last call
    // (GBK; empty when nothing): the file and why it is not in use, or
    // where a damaged file was kept.
    std::string take_notice();

    std::optional<StoredItem> item(std::string_view item_id);
    ListState list_state(std::string_view item_id, int list);
    // Whether some review list of the item was read to its end.
    bool any_list_complete(std::string_view item_id);
    // Every stored item ID, in the order the items were first stored.
    std::vector<std::string> item_ids();

    // One page of a list in one transaction: the item, the page's records
    // (those already stored are marked as seen in this list, not stored
    // again) and the list's state after the page. Returns how many records
    // were new to the store, or -1 when the store failed (it is then out of
    // use until opened again).
    int save_page(const StoredItem& item, int list, int page, const std::vector<StoredRecord>& records,
                  const ListState& state);
    // Whether every one of the records is stored already (a page of them
    // holds nothing new). False for no records.
    bool all_known(std::string_view item_id, const std::vector<StoredRecord>& records);
    bool set_output_file(std::string_view item_id, std::string_view path);

    // The item's records in the order they were first seen: those seen in
    // `list`, or all of them when `list` is negative.
    std::vector<StoredRecord> records(std::string_view item_id, int list = -1);
    // The same without copying them all: `each` gets every record in turn.
    bool for_each_record(std::string_view item_id, int list, const std::function<void(const StoredRecord&)>& each);

    // Number of review lists a record can be marked in.
    static constexpr int kLists = 8;

private:
    bool open_database();
    bool fail(std::string_view what);  // closes; false
    bool damaged_aside(std::string_view reason);
    // A statement of a page's transaction, prepared once per open.
    sqlite3_stmt* kept(const char* sql);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> kept_;
    std::string notice_;
};

// The store's file beside the settings file.
std::filesystem::path review_store_beside(const std::filesystem::path& settings_file);

// The key of a record without the marketplace's review ID.
std::string record_key(std::string_view review_id, std::string_view buyer, std::string_view date,
                       std::string_view content);

}  // namespace qm
