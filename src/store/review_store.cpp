/*
 * Keeps harvested reviews in an SQLite file: one row per item, one resume state per item and list,
 * and each review once per item under its record key, with a bit mask of the lists it was seen in.
 * open creates the file with mode 0600, then open_database checks and marks it; a damaged file is
 * renamed aside and a new one made. Most database errors go through fail, which keeps one notice
 * for the user and closes the store, after which queries return their empty result. save_page
 * writes one page in a single transaction with statements kept prepared across calls.
 */
#include "store/review_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "text/gbk.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// A file whose user_version is higher than this is refused; a lower or equal one is used as it is.
constexpr int kSchemaVersion = 1;
// Told apart from other SQLite files by this mark in the header.
constexpr int kApplicationId = 0x514d5256;  // "QMRV"

// Text columns are BLOBs so GBK bytes are stored and compared unchanged. Reviews are unique per
// item and review_key, which INSERT OR IGNORE in save_page relies on.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS items("
    " item_id BLOB PRIMARY KEY, marketplace INTEGER NOT NULL, seller_id BLOB NOT NULL,"
    " title BLOB NOT NULL, output_file BLOB NOT NULL DEFAULT x'');"
    "CREATE TABLE IF NOT EXISTS lists("
    " item_id BLOB NOT NULL, list INTEGER NOT NULL, complete INTEGER NOT NULL,"
    " next_page INTEGER NOT NULL, last_first BLOB NOT NULL, PRIMARY KEY(item_id, list)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS reviews("
    " seq INTEGER PRIMARY KEY, item_id BLOB NOT NULL, review_key BLOB NOT NULL,"
    " lists INTEGER NOT NULL, page INTEGER NOT NULL, content BLOB NOT NULL, buyer BLOB NOT NULL,"
    " date BLOB NOT NULL, attributes BLOB NOT NULL, UNIQUE(item_id, review_key));";

// A statement made for one call and finalised with it, or one the store
// keeps prepared, reset for its next use.
class Statement {
public:
    // A failed prepare leaves stmt_ null, which ok() reports and step() turns into SQLITE_ERROR.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    explicit Statement(sqlite3_stmt* kept) : stmt_(kept), owned_(false) {}
    // An owned statement is finalised; a kept one goes back to the store reset and unbound, so its
    // next user starts clean.
    ~Statement() {
        if (owned_) {
            sqlite3_finalize(stmt_);
        } else if (stmt_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int index, std::string_view bytes) {
        // An empty blob must still be a blob, not NULL.
        // Every bound text outlives the statement's step.
        sqlite3_bind_blob(stmt_, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_STATIC);
        return *this;
    }
    Statement& bind(int index, long long value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    void reset() { sqlite3_reset(stmt_); }
    std::string text(int column) const {
        const void* data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::string(static_cast<const char*>(data), size) : std::string();
    }
    long long number(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool owned_ = true;
};

// The statements of every page, kept prepared.
constexpr const char* kUpsertItem =
    "INSERT INTO items(item_id, marketplace, seller_id, title) VALUES(?,?,?,?) "
    "ON CONFLICT(item_id) DO UPDATE SET marketplace=excluded.marketplace, "
    "seller_id=excluded.seller_id, title=excluded.title";
constexpr const char* kInsertReview =
    "INSERT OR IGNORE INTO reviews(item_id, review_key, lists, page, content, buyer, date, "
    "attributes) VALUES(?,?,?,?,?,?,?,?)";
constexpr const char* kMarkReview = "UPDATE reviews SET lists = lists | ? WHERE item_id=? AND review_key=?";
constexpr const char* kUpsertList =
    "INSERT INTO lists(item_id, list, complete, next_page, last_first) VALUES(?,?,?,?,?) "
    "ON CONFLICT(item_id, list) DO UPDATE SET complete=excluded.complete, "
    "next_page=excluded.next_page, last_first=excluded.last_first";

// Extended codes are on, so only the low byte is compared: an extended corrupt code still has
// SQLITE_CORRUPT there.
bool is_damage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string db_error(sqlite3* db) { return utf8_to_gbk(sqlite3_errmsg(db)); }

std::string gbk_path(const fs::path& path) { return utf8_to_gbk(path.string()); }

std::string system_reason(int error_number) { return utf8_to_gbk(std::strerror(error_number)); }

// A name beside the file that no earlier kept file has.
fs::path aside_name(const fs::path& file) {
    std::error_code error;
    for (int n = 1;; ++n) {
        fs::path candidate = file;
        // The first try is file.damaged, then file.damaged-2, -3 and so on. symlink_status makes a
        // dangling link count as taken.
        candidate += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
        if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
    }
}

}  // namespace

fs::path review_store_beside(const fs::path& settings_file) {
    return settings_file.parent_path() / "quillmere-reviews.db";
}

std::string record_key(std::string_view review_id, std::string_view buyer, std::string_view date,
                       std::string_view content) {
    // A review ID, when present, is the whole key. Otherwise buyer, date and content are joined by
    // byte 0x1f, so buyer "ab" with date "c" and buyer "a" with date "bc" give different keys. The
    // "id:" and "k:" prefixes keep the two kinds from matching.
    if (!review_id.empty()) return "id:" + std::string(review_id);
    std::string key = "k:";
    key.reserve(buyer.size() + date.size() + content.size() + 4);
    key += buyer;
    key += '\x1f';
    key += date;
    key += '\x1f';
    key += content;
    return key;
}

ReviewStore::ReviewStore(fs::path file) : file_(std::move(file)) {}

ReviewStore::~ReviewStore() { close(); }

// Prepared once as persistent and reused. A failed prepare leaves null in kept_, so the next call
// tries again, and the Statement wrapping it reports not ok.
sqlite3_stmt* ReviewStore::kept(const char* sql) {
    sqlite3_stmt*& statement = kept_[sql];
    if (!statement) sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    return statement;
}

// The kept statements are finalised before the connection, because sqlite3_close_v2 keeps a
// connection half open while statements remain.
void ReviewStore::close() {
    for (auto& [sql, statement] : kept_) sqlite3_finalize(statement);
    kept_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::string ReviewStore::take_notice() { return std::exchange(notice_, {}); }

// Only the first notice is kept, so the first cause reaches the user. The store is closed either
// way, and later calls find db_ null.
bool ReviewStore::fail(std::string_view what) {
    if (notice_.empty())
        notice_ = "评论库未启用："_gbk + gbk_path(file_) + "（"_gbk + std::string(what) +
                  "）。本次采集照常进行，但不存入评论库，也不能接着上次采集。"_gbk;
    close();
    return false;
}

bool ReviewStore::open() {
    if (db_) return true;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file_, error);
    // A symlink, folder or other non-regular file at the path is refused rather than followed.
    if (fs::exists(status) && !fs::is_regular_file(status)) return fail("不是普通文件"_gbk);
    // Made by hand first, so it is private from its first byte.
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail(system_reason(errno));
    // O_CREAT's mode applies only to a new file and is narrowed by the umask, so fchmod also makes
    // an existing file private. errno is saved next, before close can change it.
    const bool private_mode = ::fchmod(fd, 0600) == 0;
    const int chmod_errno = errno;
    ::close(fd);
    if (!private_mode) return fail(system_reason(chmod_errno));
    if (open_database()) return true;
    return false;
}

bool ReviewStore::open_database() {
    const int opened = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure, and its message is more precise;
        // without one, only the code's text is left.
        const std::string reason = utf8_to_gbk(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened));
        close();
        return is_damage(opened) ? damaged_aside(reason) : fail(reason);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another program holding the file briefly is waited for, not failed on.
    sqlite3_busy_timeout(db_, 2000);

    const auto run = [this](const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); };
    int code = run("PRAGMA journal_mode=WAL");
    // Each step runs only while code is still OK, so the first failure's code reaches the check
    // below.
    if (code == SQLITE_OK) code = run("PRAGMA synchronous=NORMAL");
    long long application_id = 0, version = 0;
    if (code == SQLITE_OK) {
        Statement id(db_, "PRAGMA application_id");
        code = id.step();
        if (code == SQLITE_ROW) {
            application_id = id.number(0);
            code = SQLITE_OK;
        }
    }
    std::string check_result = "ok";
    if (code == SQLITE_OK) {
        Statement check(db_, "PRAGMA quick_check");
        code = check.step();
        if (code == SQLITE_ROW) {
            check_result = check.text(0);
            code = SQLITE_OK;
        }
    }
    // Moved aside only once no statement of this connection is left: a
    // connection closed later would clear the journal of the new file.
    if (code == SQLITE_OK && check_result != "ok") return damaged_aside(utf8_to_gbk(check_result));
    if (code == SQLITE_OK) {
        Statement user_version(db_, "PRAGMA user_version");
        code = user_version.step();
        if (code == SQLITE_ROW) {
            version = user_version.number(0);
            code = SQLITE_OK;
        }
    }
    if (code != SQLITE_OK) {
        const std::string reason = db_error(db_);
        return is_damage(code) ? damaged_aside(reason) : fail(reason);
    }
    // Both marks are set in the same transaction as the schema, so a failed attempt leaves the
    // file unmarked and it is set up again on the next open.
    if (application_id == 0 && version == 0) {
        // A new file, or an empty database: make it ours.
        code = run(("BEGIN;" + std::string(kSchema) + "PRAGMA application_id=" + std::to_string(kApplicationId) +
                    ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;")
                       .c_str());
        if (code != SQLITE_OK) {
            const std::string reason = db_error(db_);
            run("ROLLBACK");
            return fail(reason);
        }
    } else if (application_id != kApplicationId) {
        return fail("这个文件是别的程序的数据库"_gbk);
    } else if (version > kSchemaVersion) {
        return fail("评论库由更新版本的程序建立"_gbk);
    }
    return true;
}

bool ReviewStore::damaged_aside(std::string_view reason) {
    close();
    // The connection is closed first, so no open handle follows the renamed file.
    const fs::path aside = aside_name(file_);
    std::error_code error;
    fs::rename(file_, aside, error);
    if (error) return fail("文件已损坏，也无法移开："_gbk + utf8_to_gbk(error.message()));
    // The journal belongs to the damaged file; a new file must not replay it.
    fs::path wal = file_, shm = file_, aside_wal = aside;
    wal += "-wal";
    shm += "-shm";
    aside_wal += "-wal";
    if (fs::exists(wal, error)) fs::rename(wal, aside_wal, error);
    fs::remove(shm, error);
    notice_ = "评论库文件已损坏（"_gbk + std::string(reason) + "），原文件已保留为 "_gbk + gbk_path(aside) +
              "，另建了新的评论库："_gbk + gbk_path(file_);
    // A nested damaged_aside inside open would overwrite notice_, so this notice is saved and
    // restored. If open fails, fail keeps this notice because it is not empty.
    const std::string kept = notice_;
    if (!open()) return false;
    notice_ = kept;
    return true;
}

std::optional<StoredItem> ReviewStore::item(std::string_view item_id) {
    if (!db_) return std::nullopt;
    Statement query(db_, "SELECT marketplace, seller_id, title, output_file FROM items WHERE item_id=?");
    query.bind(1, item_id);
    const int code = query.step();
    // No row (SQLITE_DONE) means the item is absent; any other code is an error and closes the
    // store.
    if (code != SQLITE_ROW) {
        if (code != SQLITE_DONE) fail(db_error(db_));
        return std::nullopt;
    }
    return StoredItem{std::string(item_id), static_cast<int>(query.number(0)), query.text(1), query.text(2),
                      query.text(3)};
}

ListState ReviewStore::list_state(std::string_view item_id, int list) {
    ListState state;
    if (!db_) return state;
    Statement query(db_, "SELECT complete, next_page, last_first FROM lists WHERE item_id=? AND list=?");
    query.bind(1, item_id).bind(2, list);
    const int code = query.step();
    if (code == SQLITE_ROW) {
        state.known = true;
        state.complete = query.number(0) != 0;
        state.next_page = static_cast<int>(query.number(1));
        state.last_first_record = query.text(2);
    } else if (code != SQLITE_DONE) {
        fail(db_error(db_));
    }
    return state;
}

bool ReviewStore::any_list_complete(std::string_view item_id) {
    if (!db_) return false;
    Statement query(db_, "SELECT 1 FROM lists WHERE item_id=? AND complete != 0");
    query.bind(1, item_id);
    return query.step() == SQLITE_ROW;
}

std::vector<std::string> ReviewStore::item_ids() {
    std::vector<std::string> ids;
    if (!db_) return ids;
    // The upsert in save_page updates an existing row in place, so an item saved again keeps its
    // rowid and its place in this order.
    Statement query(db_, "SELECT item_id FROM items ORDER BY rowid");
    int code;
    while ((code = query.step()) == SQLITE_ROW) ids.push_back(query.text(0));
    if (code != SQLITE_DONE) fail(db_error(db_));
    return ids;
}

int ReviewStore::save_page(const StoredItem& item, int list, int page, const std::vector<StoredRecord>& records,
                           const ListState& state) {
    // Writes the item, the page's records and the list state in one BEGIN IMMEDIATE transaction.
    // The result is the number of records that were new, or -1 after a failure that rolls back and
    // closes the store. IMMEDIATE takes the write lock at the start, so a busy file is waited on
    // before anything is written.
    if (!db_) return -1;
    int added = 0;
    // The kept statements are reset before a failure closes the store.
    const auto write = [&]() -> int {
        int code = Statement(kept("BEGIN IMMEDIATE")).step();
        if (code != SQLITE_DONE) return code;
        {
            Statement upsert(kept(kUpsertItem));
            upsert.bind(1, item.item_id).bind(2, item.marketplace).bind(3, item.seller_id).bind(4, item.title);
            if ((code = upsert.step()) != SQLITE_DONE) return code;
        }
        if (!records.empty()) {
            // Each list owns one bit of the lists column; list 2 gives bit 4 when kLists is above
            // 2.
            const long long bit = 1LL << (list & (kLists - 1));
            Statement insert(kept(kInsertReview));
            Statement mark(kept(kMarkReview));
            if (!insert.ok() || !mark.ok()) return sqlite3_errcode(db_);
            for (const StoredRecord& record : records) {
                insert.bind(1, item.item_id).bind(2, record.key).bind(3, bit).bind(4, page);
                insert.bind(5, record.content).bind(6, record.buyer).bind(7, record.date).bind(8, record.attributes);
                if ((code = insert.step()) != SQLITE_DONE) return code;
                // sqlite3_changes tells whether INSERT OR IGNORE added the row. A review already
                // stored gets this list's bit ORed in instead, and keeps its first page and text.
                if (sqlite3_changes(db_) > 0) {
                    ++added;
                } else {
                    mark.bind(1, bit).bind(2, item.item_id).bind(3, record.key);
                    if ((code = mark.step()) != SQLITE_DONE) return code;
                    // A stepped statement must be reset before it is bound and stepped again, so
                    // both are reset after each use in the loop.
                    mark.reset();
                }
                insert.reset();
            }
        }
        {
            Statement upsert(kept(kUpsertList));
            upsert.bind(1, item.item_id).bind(2, list).bind(3, state.complete ? 1 : 0).bind(4, state.next_page);
            upsert.bind(5, state.last_first_record);
            if ((code = upsert.step()) != SQLITE_DONE) return code;
        }
        return Statement(kept("COMMIT")).step();
    };
    const int code = write();
    if (code == SQLITE_DONE) return added;
    const std::string reason = db_error(db_);
    // The reason is read before ROLLBACK can replace the connection's error message.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    fail(reason);
    return -1;
}

bool ReviewStore::all_known(std::string_view item_id, const std::vector<StoredRecord>& records) {
    // True only when every record's key is already stored for the item; the first missing key or
    // error stops the walk.
    if (!db_ || records.empty()) return false;
    Statement query(db_, "SELECT 1 FROM reviews WHERE item_id=? AND review_key=?");
    for (const StoredRecord& record : records) {
        query.bind(1, item_id).bind(2, record.key);
        const int code = query.step();
        query.reset();
        if (code == SQLITE_DONE) return false;
        if (code != SQLITE_ROW) {
            fail(db_error(db_));
            return false;
        }
    }
    return true;
}

bool ReviewStore::set_output_file(std::string_view item_id, std::string_view path) {
    if (!db_) return false;
    Statement update(db_, "UPDATE items SET output_file=? WHERE item_id=?");
    update.bind(1, path).bind(2, item_id);
    if (update.step() == SQLITE_DONE) return true;
    fail(db_error(db_));
    return false;
}

bool ReviewStore::for_each_record(std::string_view item_id, int list,
                                  const std::function<void(const StoredRecord&)>& each) {
    if (!db_) return false;
    // A negative list reads every review of the item; otherwise only those whose lists bits
    // include that list. Both are in seq order.
    Statement query(db_,
                    list < 0 ? "SELECT review_key, page, content, buyer, date, attributes FROM reviews "
                               "WHERE item_id=? ORDER BY seq"
                             : "SELECT review_key, page, content, buyer, date, attributes FROM reviews "
                               "WHERE item_id=? AND (lists & ?) != 0 ORDER BY seq");
    query.bind(1, item_id);
    if (list >= 0) query.bind(2, 1LL << (list & (kLists - 1)));
    // One record is reused for every row and passed by const reference, so a callback must copy
    // whatever it keeps, as records does.
    StoredRecord record;
    int code;
    while ((code = query.step()) == SQLITE_ROW) {
        record.key = query.text(0);
        record.page = static_cast<int>(query.number(1));
        record.content = query.text(2);
        record.buyer = query.text(3);
        record.date = query.text(4);
        record.attributes = query.text(5);
        each(record);
    }
    if (code == SQLITE_DONE) return true;
    fail(db_error(db_));
    return false;
}

// On an error the vector holds the rows read until then, and the store is closed.
std::vector<StoredRecord> ReviewStore::records(std::string_view item_id, int list) {
    std::vector<StoredRecord> all;
    for_each_record(item_id, list, [&](const StoredRecord& record) { all.push_back(record); });
    return all;
}

}  // namespace qm
