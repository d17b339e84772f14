/*
 * Runs a local HTTP server on a free loopback port that plays the Taobao and Tmall sites for
 * tests. It accepts both proxy-style absolute targets and ordinary ones. Each request passes
 * through handle, which logs it, and then serve. serve works out the item and page kind, lets
 * pick_fault and apply_fault inject a configured failure, and otherwise dispatches to sign-in,
 * verification, /__sim/ test endpoints, item pages, review lists, search or shop pages. One mutex
 * guards the request log, the per-fault hit counters and the stopping flag. stop sets that flag
 * first, which releases the waits of delay, hang and huge-body faults, and then stops the server,
 * cuts kept connections and joins the listener thread.
 */
#include "market_sim.h"

#include <httplib.h>
#ifdef __linux__
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "market_pages.h"
#include "search_pages.h"
#include "shop_pages.h"
#include "sim_hosts.h"
#include "sign_in_pages.h"
#include "text/gbk.h"

namespace qm::sim {

namespace {

// Lower-cases ASCII letters only; every other byte, including GBK and UTF-8 bytes, is left
// unchanged.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Case-insensitive comparison, used for header names.
bool iequals(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// The whole text must be a number. "12" gives 12, and "-5" gives -5. "12a", "", "+3" or an
// out-of-range value give fallback.
int to_int(std::string_view s, int fallback) {
    int n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && p == s.data() + s.size() ? n : fallback;
}

// The registrable domain of a marketplace host: "item.taobao.com" -> "taobao.com".
std::string domain_of(std::string_view host) {
    // Keeps the last two labels, so "a.b.taobao.com" becomes "taobao.com". A host with at most one
    // dot, or whose only dot comes first, is returned whole.
    size_t last = host.rfind('.');
    if (last == std::string_view::npos || last == 0) return std::string(host);
    size_t before = host.rfind('.', last - 1);
    return std::string(before == std::string_view::npos ? host : host.substr(before + 1));
}

// A request's address split into parts. absolute is rebuilt in one form, so the log and fault
// matching see the same text whether the client used a proxy-style target or the Host header.
struct Target {
    std::string absolute;  // http://host[:port]/path?query
    std::string host;      // lower case, no port
    std::string path;
    std::string query;
};

Target parse_target(const httplib::Request& req) {
    Target t;
    std::string rest;
    std::string host_port;
    if (lower(req.target.substr(0, 7)) == "http://") {
        std::string_view after = std::string_view(req.target).substr(7);
        size_t slash = after.find('/');
        host_port = std::string(after.substr(0, slash));
        rest = slash == std::string_view::npos ? "/" : std::string(after.substr(slash));
    } else {
        host_port = req.get_header_value("Host");
        rest = req.target;
    }
    t.absolute = "http://" + host_port + rest;
    t.host = lower(host_port.substr(0, host_port.find(':')));
    size_t q = rest.find('?');
    t.path = rest.substr(0, q);
    t.query = q == std::string::npos ? "" : rest.substr(q + 1);
    return t;
}

// The page types that an item's faults can be limited to; Other covers everything else.
enum class PageKind { Other, ItemPage, ReviewList };

// Stands for a raw title while its page is built; ASCII, so the conversion
// to GBK leaves it as it is.
constexpr std::string_view kRawTitleMarker = "\x1f" "raw-title" "\x1f";

// The search resumes past the inserted text, so a `to` that contains `from` is not replaced again.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Returns the first header whose name matches case-insensitively, or "" when none does. An absent
// header and an empty one look the same here, which has_header tells apart.
std::string LoggedRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (iequals(k, name)) return v;
    return {};
}

bool LoggedRequest::has_header(std::string_view name) const { return header_count(name) > 0; }

// Counts repeats, so two Cookie headers give 2.
int LoggedRequest::header_count(std::string_view name) const {
    int n = 0;
    for (const auto& [k, v] : headers)
        if (iequals(k, name)) ++n;
    return n;
}

std::string LoggedRequest::host() const {
    std::string_view t = target;
    if (t.substr(0, 7) == "http://") t.remove_prefix(7);
    t = t.substr(0, t.find('/'));
    return lower(t.substr(0, t.find(':')));
}

// State of one simulator. The handlers capture a reference to it, so stop must join the listener
// thread before this object goes away, which the destructor ensures.
struct MarketSim::Impl {
    Fixture fixture;
    httplib::Server server;
    std::thread thread;
    // Set by start to the bound port, or left at or below 0 when binding fails.
    int port = 0;
    bool started = false;

    mutable std::mutex mutex;  // log, fault counters, stop flag
    std::condition_variable stop_cv;
    bool stopping = false;
    std::vector<LoggedRequest> log;
    // Hits per fault, keyed by the item id and the fault's index in that item's faults, or by ""
    // and its index in fixture.path_faults. clear_log leaves these counts untouched.
    std::map<std::pair<std::string, size_t>, int> fault_counts;  // (item id or "", index)

    void handle(const httplib::Request& req, httplib::Response& res);
    void serve(const Target& t, const httplib::Request& req, httplib::Response& res);
    const Fault* pick_fault(const Target& t, const Item* item, PageKind kind);
    bool apply_fault(const Fault& fault, const Target& t, const httplib::Request& req, httplib::Response& res,
                     PageKind kind);
    // Waits up to `ms` (forever when negative); false when the simulator stops.
    bool wait(int ms);
};

// The fixture is moved in; fixture() returns a reference for changes made afterwards.
MarketSim::MarketSim(Fixture fixture) : impl_(std::make_unique<Impl>()) {
    impl_->fixture = std::move(fixture);
}

// Stops first, so no handler thread can still be using Impl when it is destroyed.
MarketSim::~MarketSim() { stop(); }

Fixture& MarketSim::fixture() { return impl_->fixture; }

bool MarketSim::start() {
    Impl& im = *impl_;
    if (im.started) return true;
    // Clients keep their connections, as with a real web server: an idle
    // connection holds one of these threads until it closes or times out.
    im.server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // A kept connection serves at most 100 requests before the server closes it.
    im.server.set_keep_alive_max_count(100);
    // A response goes out in more than one write; on a kept connection the
    // later ones would wait for the client's delayed acknowledgement.
    im.server.set_tcp_nodelay(true);
    // The five-second read timeout is the idle limit after which a kept connection releases its
    // thread.
    im.server.set_read_timeout(5, 0);
    im.server.set_write_timeout(5, 0);
    auto handler = [&im](const httplib::Request& req, httplib::Response& res) { im.handle(req, res); };
    // Every method and path goes to one handler; all routing happens in serve.
    im.server.Get(".*", handler);
    im.server.Post(".*", handler);
    im.server.Put(".*", handler);
    im.server.Delete(".*", handler);
    im.server.Patch(".*", handler);
    im.server.Options(".*", handler);
    // Port 0 is not requested explicitly; the library picks a free port and returns it.
    im.port = im.server.bind_to_any_port("127.0.0.1");
    if (im.port <= 0) return false;
    {
        std::lock_guard<std::mutex> lock(im.mutex);
        // Cleared so that a start after stop does not find the old stopping flag still set.
        im.stopping = false;
    }
    im.thread = std::thread([&im] { im.server.listen_after_bind(); });
    // A stop that came before the accept loop runs would be missed by the
    // server, leaving it blocked in accept.
    for (int i = 0; i < 5000 && !im.server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above waits at most about five seconds; started is set even if the server never
    // reported running.
    im.started = true;
    return true;
}

namespace {

// Ends the connections clients keep open to `port`, as a server going down
// does. The server library would otherwise wait out each one's idle time
// before it stops; its threads see the end of input and close them. Clients
// in this process hold the other ends, whose own port is never `port`.
void close_kept_connections(int port) {
#ifdef __linux__
    // Directory errors are stored in error instead of being thrown, so the loop then has nothing
    // to visit.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        // Each numeric entry names one of this process's descriptors; descriptors that are not
        // sockets fail getsockname and are skipped.
        int fd = -1;
        const std::string name = entry.path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
        sockaddr_storage local{}, peer{};
        socklen_t local_size = sizeof local, peer_size = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) continue;
        // Keeps IPv4 sockets bound locally to the server's port, which are the listener and the
        // server ends of accepted connections.
        if (local.ss_family != AF_INET || ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port) != port) continue;
        // The listening socket has no peer.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
        // Shuts the socket down without closing it, so the descriptor still belongs to the
        // server's thread, which sees end of input and closes it itself.
        shutdown(fd, SHUT_RDWR);
    }
#else
    (void)port;
#endif
}

}  // namespace

// The order matters. Setting stopping and notifying first releases handlers held in delay, hang or
// huge-body faults. Stopping the server ends accepting, and cutting kept connections keeps idle
// clients from delaying the join.
void MarketSim::stop() {
    Impl& im = *impl_;
    if (!im.started) return;
    {
        std::lock_guard<std::mutex> lock(im.mutex);
        im.stopping = true;
    }
    im.stop_cv.notify_all();
    im.server.stop();
    close_kept_connections(im.port);
    if (im.thread.joinable()) im.thread.join();
    // Cleared so start can run again; port keeps its old value until then.
    im.started = false;
}

int MarketSim::port() const { return impl_->port; }

std::string MarketSim::proxy() const { return "127.0.0.1:" + std::to_string(impl_->port); }

// Returns a copy taken under the lock, so callers can read it while requests keep arriving.
std::vector<LoggedRequest> MarketSim::log() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->log;
}

std::size_t MarketSim::request_count() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->log.size();
}

void MarketSim::clear_log() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->log.clear();
}

// Returns !stopping. A timed wait that runs its full length returns true, and one ended by stop
// returns false. With ms < 0 it returns only after stop, so always false.
bool MarketSim::Impl::wait(int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    if (ms < 0) {
        stop_cv.wait(lock, [&] { return stopping; });
    } else {
        stop_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
    }
    return !stopping;
}

// Logs before serving, so requests that a fault leaves hanging are already in the log. The entry
// is built outside the lock and holds the rebuilt absolute target.
void MarketSim::Impl::handle(const httplib::Request& req, httplib::Response& res) {
    Target t = parse_target(req);
    {
        LoggedRequest entry;
        entry.method = req.method;
        entry.target = t.absolute;
        for (const auto& [k, v] : req.headers) entry.headers.emplace_back(k, v);
        entry.body = req.body;
        entry.client_port = req.remote_port;
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(std::move(entry));
    }
    serve(t, req, res);
}

// Every matching fault's counter goes up, even after one has been chosen. The first fault whose
// count exceeds its after value wins, and item faults are checked before path faults. With after =
// 2, the first two matching requests pass and the third onward get the fault. Item faults with an
// empty match apply to every request of their page kind; path faults need a non-empty match.
const Fault* MarketSim::Impl::pick_fault(const Target& t, const Item* item, PageKind kind) {
    const Fault* chosen = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (item) {
        for (size_t i = 0; i < item->faults.size(); ++i) {
            const Fault& f = item->faults[i];
            if (f.where == FaultWhere::ItemPage && kind != PageKind::ItemPage) continue;
            if (f.where == FaultWhere::ReviewList && kind != PageKind::ReviewList) continue;
            if (!f.match.empty() && t.absolute.find(f.match) == std::string::npos) continue;
            int seen = ++fault_counts[{item->id, i}];
            if (!chosen && seen > f.after) chosen = &f;
        }
    }
    for (size_t i = 0; i < fixture.path_faults.size(); ++i) {
        const Fault& f = fixture.path_faults[i];
        if (f.match.empty() || t.absolute.find(f.match) == std::string::npos) continue;
        int seen = ++fault_counts[{std::string(), i}];
        if (!chosen && seen > f.after) chosen = &f;
    }
    return chosen;
}

// Returns true when the fault answered the request; false lets the page follow.
bool MarketSim::Impl::apply_fault(const Fault& fault, const Target& t, const httplib::Request& req,
                                  httplib::Response& res, PageKind kind) {
    switch (fault.kind) {
    case FaultKind::None:
        return false;
    case FaultKind::Delay:
        // A delay cut short by stop answers 503 instead of going on to the page.
        if (!wait(fault.delay_ms)) {
            res.status = 503;
            return true;
        }
        return false;
    case FaultKind::Hang:
        // Holds the handler thread until stop, then answers 503.
        wait(-1);
        res.status = 503;
        return true;
    case FaultKind::Reset:
        // Announces a 4096-byte body but writes only 12 bytes.
        res.set_content_provider(4096, "text/html", [](size_t, size_t, httplib::DataSink& sink) {
            sink.write("<html><body>", 12);
            return false;  // drops the connection mid-body
        });
        return true;
    case FaultKind::ServerError:
        res.status = 500;
        res.set_content(utf8_to_gbk("<html><body><h1>500 Internal Server Error</h1>服务器繁忙</body></html>"),
                        "text/html; charset=GBK");
        return true;
    case FaultKind::Garbage:
        // A size of 0 means 4096 bytes.
        res.set_content(garbage_bytes(fault.size ? fault.size : 4096), "application/octet-stream");
        return true;
    case FaultKind::Huge: {
        // Chunked, so the client learns the size only by reading it.
        const size_t total = fault.size ? fault.size : size_t(80) << 20;
        res.set_chunked_content_provider("text/html", [this, total](size_t offset, httplib::DataSink& sink) {
            // One shared 64 KiB block of 'x' is written each call, cut to the remaining length at
            // the end. stopping is checked first, so stop ends the stream early.
            static const std::string chunk(64 * 1024, 'x');
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) return false;
            }
            if (offset >= total) {
                sink.done();
                return true;
            }
            return sink.write(chunk.data(), std::min(total - offset, chunk.size()));
        });
        return true;
    }
    case FaultKind::RedirectChain: {
        // Skipped once the client sends sim_pass=1, which the last hop sets. Otherwise the 302
        // goes to login.<domain> with the original address percent-encoded in back. For example,
        // from item.taobao.com with size 0 it goes to login.taobao.com/__sim/hop?n=1&of=2.
        if (req.get_header_value("Cookie").find("sim_pass=1") != std::string::npos) return false;
        const int hops = fault.size ? static_cast<int>(fault.size) : 2;
        const std::string domain = domain_of(t.host);
        res.status = 302;
        res.set_header("Set-Cookie", "sim_hop0=1; Path=/");
        res.set_header("Location", "http://login." + domain + "/__sim/hop?n=1&of=" + std::to_string(hops) +
                                       "&back=" + pages::percent_encode(t.absolute));
        return true;
    }
    case FaultKind::Verify:
        // Answers until the client sends sim_verified=1, which posting the sec.taobao.com form
        // sets. The review-list JSON's smReturn carries the requested address.
        if (req.get_header_value("Cookie").find("sim_verified=1") != std::string::npos) return false;
        if (kind == PageKind::ReviewList) {
            res.set_content("{\"rgv587_flag\":\"sm\",\"url\":\"http://sec.taobao.com/query.htm?smReturn=" +
                                pages::percent_encode(t.absolute) + "\"}",
                            "application/json; charset=GBK");
        } else {
            res.set_content(utf8_to_gbk(pages::anti_robot_page()), "text/html; charset=GBK");
        }
        return true;
    case FaultKind::AntiRobot:
        // Unlike Verify, this fault has no pass cookie and answers every time it is chosen.
        if (kind == PageKind::ReviewList)
            res.set_content(pages::anti_robot_list(), "application/json; charset=GBK");
        else
            res.set_content(utf8_to_gbk(pages::anti_robot_page()), "text/html; charset=GBK");
        return true;
    }
    return false;
}

void MarketSim::Impl::serve(const Target& t, const httplib::Request& req, httplib::Response& res) {
    // Every HTML answer goes through here and is converted from UTF-8 to GBK.
    auto html = [&res](const std::string& utf8, int status = 200) {
        res.status = status;
        res.set_content(utf8_to_gbk(utf8), "text/html; charset=GBK");
    };
    auto q = [&t](std::string_view key) { return pages::query_value(t.query, key); };

    // Which item and kind of page the request is for, so item faults can hit it.
    std::string item_id;
    PageKind kind = PageKind::Other;
    // The item id comes from id on item pages, itemId on Tmall lists and auctionNumId on Taobao
    // lists, and stays raw, not percent-decoded.
    if ((t.host == kTaobaoItemHost || t.host == kTmallItemHost) && t.path == "/item.htm") {
        kind = PageKind::ItemPage;
        item_id = q("id");
    } else if (t.host == kTmallRateHost && t.path == "/list_detail_rate.htm") {
        kind = PageKind::ReviewList;
        item_id = q("itemId");
    } else if (t.host == kTaobaoRateHost && t.path == "/feedRateList.htm") {
        kind = PageKind::ReviewList;
        item_id = q("auctionNumId");
    }
    // An unknown or missing id gives a null item, so only path faults can apply.
    const Item* item = item_id.empty() ? nullptr : fixture.find_item(item_id);

    // Faults are applied before everything else, including sign-in, so a path fault can hit any
    // address.
    if (const Fault* fault = pick_fault(t, item, kind))
        if (apply_fault(*fault, t, req, res, kind)) return;

    if (serve_sign_in(t.host, t.path, req, res)) return;
    // Lists only for signed-in visitors: the others get the sign-in page.
    const bool listing = kind == PageKind::ReviewList || (t.host == kTaobaoSearchHost && t.path == "/search");
    // Signed-in-only applies to review lists and search; item pages are served to anyone.
    if (fixture.signed_in_only && listing && !carries_session(req)) return html(pages::sign_in_page());
    // GET shows the form, and POST sets sim_verified for all of .taobao.com, which lifts Verify
    // faults.
    if (t.host == "sec.taobao.com" && t.path == "/query.htm") {
        // The verification: a form whose submission sets the pass for the domain.
        if (req.method == "POST") {
            res.set_header("Set-Cookie", "sim_verified=1; Domain=.taobao.com; Path=/");
            return html("<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>验证通过</title></head>"
                        "<body><p id=\"passed\">验证通过</p></body></html>\n");
        }
        return html("<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>安全验证</title></head><body>"
                    "<form id=\"verify\" method=\"post\" action=\"/query.htm\">"
                    "<p>请拖动滑块完成验证</p><button id=\"slide\" type=\"submit\">验证</button></form>"
                    "</body></html>\n");
    }
    // For example, with of=2, hop n=1 sets sim_hop1 and goes on to n=2, and n=2 sets sim_pass and
    // redirects to back. back travels still encoded and is decoded only at the last hop.
    if (t.path == "/__sim/hop") {
        // One hop of a redirect chain: each sets a cookie for the whole domain.
        const int n = to_int(q("n"), 1), of = to_int(q("of"), 1);
        const std::string domain = domain_of(t.host);
        res.status = 302;
        if (n < of) {
            res.set_header("Set-Cookie", "sim_hop" + std::to_string(n) + "=1; Domain=." + domain + "; Path=/");
            res.set_header("Location", "http://" + t.host + "/__sim/hop?n=" + std::to_string(n + 1) +
                                           "&of=" + std::to_string(of) + "&back=" + q("back"));
        } else {
            res.set_header("Set-Cookie", "sim_pass=1; Domain=." + domain + "; Path=/");
            res.set_header("Location", pages::percent_decode(q("back")));
        }
        return;
    }
    if (t.path == "/__sim/body") {
        // A plain page of the given size, for measurements.
        const int size = std::max(0, to_int(q("size"), 1024));
        std::string body(static_cast<size_t>(size), 'a');
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
        res.set_content(body, "text/html");
        return;
    }
    if (t.path == "/__sim/nul") {
        // The explicit length of 12 keeps the embedded NUL and the text after it.
        res.set_content(std::string("before\0after", 12), "text/plain");
        return;
    }
    if (t.path == "/__sim/cookie") {
        // Sets the cookie given by name, value and attrs; pad adds that many
        // bytes of further header lines ahead of it.
        const int pad = std::max(0, to_int(q("pad"), 0));
        // Adds one 90-byte header per started 100 bytes of pad, so pad=250 gives three headers.
        for (int i = 0; pad > 0 && i * 100 < pad; ++i)
            res.set_header("X-Pad-" + std::to_string(i), std::string(90, 'p'));
        // name and value are used raw; only attrs is percent-decoded.
        std::string cookie = q("name") + "=" + q("value");
        const std::string attrs = pages::percent_decode(q("attrs"));
        if (!attrs.empty()) cookie += "; " + attrs;
        res.set_header("Set-Cookie", cookie);
        res.set_content("cookie set", "text/plain");
        return;
    }
    if (t.path == "/__sim/redirect") {
        // 302 to `to`, setting `cookie` (name=value) on the way.
        res.status = 302;
        // The cookie is decoded and always gets Path=/.
        if (!q("cookie").empty()) res.set_header("Set-Cookie", pages::percent_decode(q("cookie")) + "; Path=/");
        res.set_header("Location", pages::percent_decode(q("to")));
        return;
    }
    if (t.path == "/__sim/loop") {
        res.status = 302;
        // Redirects to its own address on every request.
        res.set_header("Location", t.absolute);
        return;
    }
    if (t.path == "/__sim/status") {
        // A missing or non-numeric code gives 500.
        res.status = to_int(q("code"), 500);
        res.set_content("status page", "text/plain");
        return;
    }

    if (kind == PageKind::ItemPage) {
        // A raw title goes in after the page is converted: GBK bytes have no
        // UTF-8 form to build the page with.
        auto shown = [&](std::string (*build)(const Item&)) {
            if (item->raw_title.empty()) return html(build(*item));
            // Builds with the marker as title, then swaps in the raw GBK bytes after conversion.
            // html_text leaves the marker unchanged, so both the <title> and heading copies are
            // replaced.
            Item marked = *item;
            marked.title = kRawTitleMarker;
            html(build(marked));
            res.body = replace_all(res.body, kRawTitleMarker, item->raw_title);
        };
        if (t.host == kTaobaoItemHost) {
            if (item && item->market == Market::Taobao) {
                shown(pages::taobao_item_page);
                // Renames the seller marker in the meta only, to test clients that look for the
                // old name.
                if (fixture.renamed_markers) res.body = replace_all(res.body, ";userid=", ";sellerNumId=");
                return;
            }
            // A Tmall item asked for on the Taobao host gets the forwarding script.
            if (item && item->market == Market::Tmall) return html(pages::tmall_redirect_page());
        } else if (item && item->market == Market::Tmall) {
            return shown(pages::tmall_item_page);
        }
        return html(pages::missing_item_page(), 404);
    }
    if (kind == PageKind::ReviewList) {
        // Uses the item's own page size when positive, otherwise the fixture's.
        int page_size = item && item->page_size > 0 ? item->page_size : fixture.page_size;
        // Tmall reads currentPage and Taobao reads currentPageNum; a missing or non-numeric value
        // means page 1.
        int page = to_int(q(t.host == kTmallRateHost ? "currentPage" : "currentPageNum"), 1);
        Item endless_page;
        // Every page number gets a full page of made-up reviews. Page 7 at size 20 yields
        // buyer1..buyer20 with content "page 7 review N". The copy is served as page 1 so neither
        // list builder clamps or rejects it, and it reports a single page.
        if (item && item->endless) {
            // This page's reviews, served as the first page of an item of its own.
            endless_page = *item;
            endless_page.reviews.clear();
            for (int i = 1; i <= page_size; ++i) {
                Review r;
                r.buyer = "buyer" + std::to_string(i);
                r.date = "2024-01-01";
                r.content = "page " + std::to_string(page) + " review " + std::to_string(i);
                endless_page.reviews.push_back(std::move(r));
            }
            item = &endless_page;
            page = 1;
        }
        if (t.host == kTmallRateHost) {
            // An unknown item gets the empty list.
            std::string body = item ? pages::tmall_review_list(*item, page_size, page)
                                    : pages::empty_tmall_review_list();
            // Renames the review text key to test clients that look for the old name.
            if (fixture.renamed_markers) body = replace_all(body, "\"rateContent\":\"", "\"reviewText\":\"");
            res.set_content(utf8_to_gbk(body), "application/json; charset=GBK");
            return;
        }
        // An unknown item becomes a blank Item with the requested id, so the Taobao list reports
        // total 0 and comments null.
        Item none;
        none.id = item_id;
        const std::string body =
            pages::taobao_review_list(item ? *item : none, page_size, page, q("rateType"), q("callback"));
        res.set_content(utf8_to_gbk(body), "application/javascript; charset=GBK");
        return;
    }
    if (t.host == kTaobaoSearchHost && t.path == "/search") {
        // The keyword is percent-decoded and then read as GBK. The first search with that keyword
        // whose sort is empty or equal to the requested one wins.
        const std::string keyword = gbk_to_utf8(pages::percent_decode(q("q")));
        const std::string sort = q("sort");
        const Search* found = nullptr;
        for (const Search& s : fixture.searches)
            if (s.keyword == keyword && (s.sort.empty() || s.sort == sort)) {
                found = &s;
                break;
            }
        return html(pages::search_page(found, keyword, to_int(q("s"), 0), fixture));
    }
    // Shop pages get a callback that reads stopping under the lock.
    if (serve_shop_page(fixture, t.host, t.path, t.query, res, [this] {
            std::lock_guard<std::mutex> lock(mutex);
            return stopping;
        }))
        return;
    // Anything not matched above gets this 404 page.
    html("<html><head><title>404 Not Found</title></head><body>页面不存在</body></html>", 404);
}

}  // namespace qm::sim
