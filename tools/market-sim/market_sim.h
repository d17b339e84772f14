#pragma once

// The simulated marketplace: an HTTP proxy on loopback that answers every
// request by the host and path of its absolute target, the way the real
// marketplace servers would, with pages in GBK. Tests embed it and point the
// fetch proxy at proxy(); the headless collector's demo mode runs it too.
//
// Fixture texts (titles, reviews, keywords) are UTF-8; the pages are GBK.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::sim {

enum class Market { Taobao, Tmall };

// The review-type filter of the Taobao list: rateType 1 good, 0 neutral,
// -1 bad; rateType 2 selects the reviews that carry a follow-up text.
enum class RateType { Good, Neutral, Bad };

struct Attribute {
    std::string name;   // e.g. "颜色分类", "尺码"
    std::string value;  // e.g. "黑色", "XL"
};

struct Review {
    std::string buyer;
    std::string date;     // written as the page writes it
    std::string content;  // "\n" marks a line break; entities stay as written
    std::vector<Attribute> attributes;
    // Follow-up text, empty when none. The Taobao list writes it as the
    // record's "append" object, ahead of the review's own content.
    std::string append;
    RateType rate = RateType::Good;
};

enum class FaultKind {
    None,
    Delay,          // answers normally after delay_ms
    Hang,           // never answers (until the simulator stops)
    Reset,          // sends the headers and part of the body, then drops the connection
    ServerError,    // status 500 with a short body
    Garbage,        // status 200, size bytes of garbage_bytes(size)
    Huge,           // status 200, a body of size bytes (default 80 MiB), streamed
    RedirectChain,  // size hops of 302 setting cookies, then back to the page
    AntiRobot,      // the anti-robot answer instead of the page
    Verify,         // the anti-robot answer until the verification form was passed
};

// Which requests of an item a fault hits.
enum class FaultWhere { Any, ItemPage, ReviewList };

struct Fault {
    FaultKind kind = FaultKind::None;
    FaultWhere where = FaultWhere::Any;  // only for faults of an item
    std::string match;  // path faults: a substring of the absolute target
    int after = 0;      // the first `after` matching requests are answered normally
    int delay_ms = 0;   // Delay; Hang ignores it
    std::size_t size = 0;  // Garbage/Huge bytes, RedirectChain hops; 0 = default
};

struct Item {
    std::string id;
    Market market = Market::Taobao;
    std::string title;
    std::string seller_id;  // empty: the page carries no seller ID
    std::vector<Review> reviews;
    std::vector<Fault> faults;
    int page_size = 0;       // reviews per list page; 0 = the fixture's
    std::string extra_html;  // raw UTF-8 markup added to the item page's body
    // The title as GBK bytes, shown instead of `title` when not empty: it can
    // hold what no UTF-8 text can, such as a lone lead byte before "/".
    std::string raw_title;
    // The review list never ends and never repeats: every page number has
    // page_size reviews of its own ("page N review I"), `reviews` aside.
    bool endless = false;
};

// Keyword search results: the entries shown for a keyword (and sort key, when
// given), per_page entries on each page step of 40.
//
// An entry is written as a token: "123" a result linking to item 123
// ("item.htm?id=123"); "123:caps" the same with "ID=123"; "123:456" a result
// whose markup carries id=123 and then id=456; "-" an advertisement without
// any id.
struct Search {
    std::string keyword;  // UTF-8, compared with the decoded query
    std::string sort;     // "renqi-desc", "sale-desc", "credit-desc"; empty = any
    bool grid = false;    // grid layout instead of the list layout
    // Both blocks on a page: a grid block of grid_ids ahead of the list block.
    bool both = false;
    bool unquoted = false;  // class attributes written without quotes
    int per_page = 40;
    std::vector<std::string> item_ids;
    std::vector<std::string> grid_ids;
};

// A shop's listing pages http://<host>/search.htm?pageNum=N. The item list is
// filled in by a script, so only a browser sees it.
struct Shop {
    std::string host;  // e.g. "shop123.taobao.com", lower case
    int per_page = 20;
    std::vector<std::string> item_ids;
    int fill_delay_ms = 0;        // the list is added this long after the page finished; 0: filled while it loads
    bool popup = false;           // the page asks for a new window, by script and by a link
    bool never_finishes = false;  // the page arrives but never finishes loading
    // Hostile listing pages. `hostile_page` picks the page they hit (0: every page).
    int hostile_page = 0;
    bool dialogs = false;         // the page's script calls alert, confirm and prompt before filling its list
    bool script_loop = false;     // after the page finished, a script runs for ever (the list never comes)
    int popups = 0;               // the page's script opens this many windows
    int claimed_pages = 0;        // the page indicator claims this many pages; 0: the real count
    bool broken_redirect = false; // the page redirects to another host whose redirects never end
};

struct Fixture {
    int page_size = 20;  // reviews per list page
    std::vector<Item> items;
    std::vector<Search> searches;
    std::vector<Shop> shops;
    std::vector<Fault> path_faults;
    // Review and search lists answer with the sign-in page unless the
    // request carries the session cookie its form sets.
    bool signed_in_only = false;
    // The marketplace has renamed two markers: the review text of the Tmall
    // list ("rateContent" becomes "reviewText") and the seller ID of the
    // Taobao item page ("userid=" becomes "sellerNumId=").
    bool renamed_markers = false;

    Item* find_item(std::string_view id);
    const Item* find_item(std::string_view id) const;
};

// The fixture text format (UTF-8, one setting a line, "#" starts a comment):
//
//   page_size = 20
//   signed_in_only = 1              (lists only with the sign-in's session cookie)
//   renamed_markers = 1             (two markers renamed, see Fixture)
//   [item]
//   id = 100001
//   market = tmall                  (taobao | tmall)
//   title = 夏季新款连衣裙
//   seller = 2001
//   page_size = 5
//   extra_html = <p>...</p>
//   raw_title = \xcd/sub\xcd/file   (GBK bytes; \xHH is one byte)
//   endless = 1
//   review = buyer | date | good | content with \n breaks | 颜色分类:黑色;尺码:XL | follow-up
//   big_review = 1048576 好      (one review of that many bytes of the text, default "a")
//   fault = delay where=rate ms=300 after=2 size=0
//   [search]
//   keyword = 女装
//   sort = sale-desc
//   layout = grid                   (list | grid | both)
//   unquoted = 1
//   per_page = 40
//   ids = 1001 1002:caps 1003:9001 -
//   grid_ids = 2001 2002            (layout both: the grid block's entries)
//   [shop]
//   host = shop123.taobao.com
//   per_page = 20
//   ids = 1001 1002
//   fill_delay_ms = 300
//   popup = 1
//   never_finishes = 1
//   [fault]
//   kind = hang
//   match = s.taobao.com/search
//   after = 0
//
// Review fields are split at " | "; the last ones may be left out. Fault
// kinds: delay hang reset error garbage huge redirect antirobot verify.
// verify: the anti-robot answer, pointing at http://sec.taobao.com/query.htm,
// until a request carries the cookie that page's form sets when submitted.
std::optional<Fixture> parse_fixture(std::string_view text, std::string* error = nullptr);
std::optional<Fixture> load_fixture(const std::string& path, std::string* error = nullptr);

// The deterministic garbage body of a Garbage fault: high bytes and control
// bytes, with a single NUL at size / 2.
std::string garbage_bytes(std::size_t size);

// One request as the simulator received it.
struct LoggedRequest {
    std::string method;
    std::string target;  // absolute URL, "http://host/path?query"
    // In name order; the server library percent-decodes header values, so
    // compare values that carry "%" with that in mind.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The client's port: requests with the same one came on one connection.
    int client_port = 0;

    // First value of a header (name compared ignoring case), empty when absent.
    std::string header(std::string_view name) const;
    bool has_header(std::string_view name) const;
    int header_count(std::string_view name) const;
    std::string host() const;  // lower-case host of the target, without port
};

// Besides the marketplace pages, every host answers these paths, which tests
// of page fetching use:
//   /__sim/body?size=N              a page of N bytes
//   /__sim/nul                      "before", a NUL byte, "after"
//   /__sim/cookie?name=&value=&attrs=&pad=N
//                                   sets that cookie, after N bytes of extra header lines
//   /__sim/redirect?to=URL&cookie=name%3Dvalue
//                                   302 to URL (percent-encoded), setting the cookie
//   /__sim/status?code=N            that status with a short body
//   /__sim/loop                     302 to itself, for ever
//   http://login.taobao.com/member/login.jhtml
//                                   the sign-in form; its POST sets "_nk_",
//                                   "tracknick" and "cookie2", then 302s home
// Anything else gets a 404 page.
class MarketSim {
public:
    explicit MarketSim(Fixture fixture = {});
    ~MarketSim();  // stops
    MarketSim(const MarketSim&) = delete;
    MarketSim& operator=(const MarketSim&) = delete;

    // Binds 127.0.0.1 on a free port and serves on a thread of its own.
    bool start();
    // Releases hanging requests and stops; safe to call twice.
    void stop();

    int port() const;
    std::string proxy() const;  // "127.0.0.1:<port>"

    // The fixture may be changed between requests (not while one runs).
    Fixture& fixture();

    std::vector<LoggedRequest> log() const;
    std::size_t request_count() const;
    void clear_log();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qm::sim
