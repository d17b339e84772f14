#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "web/cookie_jar.h"

namespace qm {

// One page request. Texts are GBK byte strings; every field but the address
// has the default the program's own requests use. (The empty braces keep
// requests written with designated initializers free of warnings.)
struct FetchRequest {
    // An absolute "http://" address, or a host followed by a path.
    std::string address{};
    // Empty or "GET" (any letter case): GET; "POST": POST; anything else fails.
    std::string method{};
    // "host:port" of an HTTP proxy; blank (ASCII or full-width spaces only)
    // means the WebAccess's default proxy, or a direct connection.
    std::string proxy{};
    // Passed with the connection unless blank.
    std::string user{};
    std::string password{};
    // Header lines, each ending in CR LF, sent ahead of the ones the fetch adds.
    std::string extra_headers{};
    // The body of a POST.
    std::string post_data{};
    // Seconds; 0 means 30.
    int time_limit = 0;
};

// A request already on its way, started by WebAccess::start_fetch and taken
// by WebAccess::finish_fetch on the thread that started it; it must not
// outlive that WebAccess. Dropping one that was never finished cancels its
// transfer and waits for its worker.
class PendingFetch {
public:
    PendingFetch();
    ~PendingFetch();
    PendingFetch(PendingFetch&& other) noexcept;
    PendingFetch& operator=(PendingFetch&& other) noexcept;

    // Whether a request was started and not yet finished.
    bool active() const;

private:
    friend class WebAccess;
    struct State;
    std::unique_ptr<State> state_;
};

// One HTTP request per fetch_page on a worker thread, while the calling
// thread keeps running pending window events. Holds the process's cookie
// store, shared by all calls. Created once and never copied.
class WebAccess {
public:
    WebAccess();
    ~WebAccess();
    WebAccess(const WebAccess&) = delete;
    WebAccess& operator=(const WebAccess&) = delete;

    // The response body (up to its first NUL byte), empty on any failure.
    // The time limit counts from the last window event. `response_headers`
    // receives the final response's status line and header lines.
    std::string fetch_page(const FetchRequest& request, std::string* response_headers = nullptr);
    // A GET of `address` with every other field at its default.
    std::string fetch_page(std::string_view address);

    // fetch_page in two steps, so the caller can work while the request is
    // on its way. The time limit counts from the start of finish_fetch's wait.
    // Once `stopped` says true (it is asked between window events), the wait
    // lasts at most half a second more and then gives up as at the time limit:
    // the user who stopped a run does not wait out a stalled page.
    PendingFetch start_fetch(const FetchRequest& request);
    PendingFetch start_fetch(std::string_view address);
    // The body as fetch_page gives it; empty for a fetch that is not active.
    // When no page came, `failure` (if given) says why, for the user (GBK):
    // no connection, too large, the time limit, a stop.
    std::string finish_fetch(PendingFetch& fetch, std::string* response_headers = nullptr,
                             const std::function<bool()>& stopped = {}, std::string* failure = nullptr);

    // "host:port" used when a call passes no proxy; empty means direct.
    void set_default_proxy(std::string proxy);
    const std::string& default_proxy() const;

    // Lower-case host of an address, with or without its port.
    static std::string host_of_url(std::string_view address, bool keep_port = false);

    // The cookie store every fetch shares: what it holds, cookies put into it
    // from elsewhere (the browser panes, the cookie file), and the removal of
    // those the predicate picks.
    std::vector<Cookie> cookies();
    void add_cookies(const std::vector<Cookie>& cookies);
    void remove_cookies(const std::function<bool(const Cookie&)>& pick);
    // Called on the calling thread after a fetch whose responses set cookies.
    void set_cookies_changed(std::function<void()> listener);

private:
    friend class PendingFetch;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qm
