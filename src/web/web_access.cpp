#include "web/web_access.h"

#include <chrono>

#include "text/gbk.h"
#include "text/text_primitives.h"
#include "web/cookie_store.h"
#include "web/curl_transfer.h"
#include "web/fetch_wait.h"
#include "web/fetch_workers.h"
#include "web/request_headers.h"
#include "window/pending_events.h"

namespace qm {

namespace {

enum class Method { Get, Post, Invalid };

Method method_of(std::string_view method) {
    if (method.empty()) return Method::Get;
    std::string upper(method);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == "GET") return Method::Get;
    if (upper == "POST") return Method::Post;
    return Method::Invalid;
}

// Blank: nothing left once ASCII and full-width (GBK A1 A1) spaces are gone.
bool is_blank(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        if (static_cast<unsigned char>(text[i]) == 0xA1 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xA1) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// The address as libcurl takes it: "http://", the host with its port, and
// the path from the first "/" at or after the host. A space or control byte
// cannot stand in a request line: it goes percent-encoded, everything else
// unchanged.
// `host_port` is host_of_url(address, true), `host` the same without its port.
std::string transfer_url(std::string_view address, std::string_view host_port, std::string_view host) {
    int at = host.empty() ? 1 : find_text(address, host, 1, true);
    size_t slash = address.find('/', at > 0 ? static_cast<size_t>(at - 1) : 0);
    const std::string_view path = slash == std::string_view::npos ? std::string_view("/") : address.substr(slash);
    std::string url = "http://";
    url += host_port;
    url.reserve(url.size() + path.size());
    // Bytes a request line cannot carry go in as %XX; the rest as whole runs.
    size_t run = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c > 0x20 && c != 0x7F) continue;
        static constexpr char digits[] = "0123456789ABCDEF";
        url.append(path.substr(run, i - run));
        url += '%';
        url += digits[c >> 4];
        url += digits[c & 15];
        run = i + 1;
    }
    url.append(path.substr(run));
    return url;
}

// One call's transfer and the announcement that it ended.
struct Call {
    CurlTransfer transfer;
    FetchDone done;
};

}  // namespace

struct WebAccess::Impl {
    std::function<void()> cookies_changed;
    std::string default_proxy;
    CurlHandles handles;
    FetchWorkers workers;  // declared last: its threads end first

    // A call with its request filled in and its handles taken; null when the
    // request cannot be made.
    std::unique_ptr<Call> prepare(const FetchRequest& request);
    void give_back(CurlTransfer& transfer);
    // The body and headers of a call that ended (or was given up on).
    std::string result_of(Call& call, bool timed_out, std::string* response_headers);
};

WebAccess::WebAccess() : impl_(std::make_unique<Impl>()) {}

WebAccess::~WebAccess() = default;

void WebAccess::set_default_proxy(std::string proxy) { impl_->default_proxy = std::move(proxy); }

const std::string& WebAccess::default_proxy() const { return impl_->default_proxy; }

std::string WebAccess::host_of_url(std::string_view address, bool keep_port) {
    constexpr std::string_view kScheme = "http://";
    size_t start = address.find(kScheme);
    start = start == std::string_view::npos ? 0 : start + kScheme.size();
    size_t end = address.find('/', start);
    std::string host(address.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!keep_port) host = host.substr(0, host.find(':'));
    for (size_t i = 0; i < host.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(host[i]);
        if (c >= 0x80) ++i;  // a two-byte character: its trail byte is not a letter
        else if (c >= 'A' && c <= 'Z') host[i] = static_cast<char>(c - 'A' + 'a');
    }
    return host;
}

// A started call, carried on by a worker or, once its request is out, left
// for the calling thread to drive when it finishes the call. Its handles go
// back to the WebAccess when the call ends.
struct PendingFetch::State {
    WebAccess::Impl* owner = nullptr;
    std::unique_ptr<Call> call;
    std::chrono::seconds limit{30};
    bool on_worker = false;

    // Stops the transfer if it still runs (waiting for its worker) and takes
    // it off its handles.
    void end(bool cancel);
    ~State() {
        if (call) end(true);
    }
};

PendingFetch::PendingFetch() = default;
PendingFetch::~PendingFetch() = default;
PendingFetch::PendingFetch(PendingFetch&& other) noexcept = default;
PendingFetch& PendingFetch::operator=(PendingFetch&& other) noexcept = default;
bool PendingFetch::active() const { return state_ && state_->call; }

std::unique_ptr<Call> WebAccess::Impl::prepare(const FetchRequest& request) {
    const Method kind = method_of(request.method);
    if (kind == Method::Invalid || !handles.share()) return nullptr;

    auto call = std::make_unique<Call>();
    CurlTransfer& transfer = call->transfer;
    const std::string host_port = host_of_url(request.address, true);
    transfer.cookie_host = host_port.substr(0, host_port.find(':'));
    transfer.url = transfer_url(request.address, host_port, transfer.cookie_host);
    if (!is_blank(request.proxy)) transfer.proxy = request.proxy;
    else if (!is_blank(default_proxy)) transfer.proxy = default_proxy;
    if (!is_blank(request.user)) transfer.user = request.user;
    if (!is_blank(request.password)) transfer.password = request.password;
    transfer.post = kind == Method::Post;
    transfer.post_data = request.post_data;
    transfer.headers =
        build_request_headers(request.address, request.extra_headers, transfer.post, request.post_data);
    transfer.share = handles.share();
    transfer.multi = handles.take_multi();
    if (!transfer.multi) return nullptr;
    transfer.easy = handles.take_easy(transfer.fresh_easy);
    if (!transfer.easy) {
        handles.give_back_multi(transfer.multi);
        return nullptr;
    }
    return call;
}

void WebAccess::Impl::give_back(CurlTransfer& transfer) {
    handles.give_back_multi(transfer.multi);
    handles.give_back_easy(transfer.easy, transfer.completed);
}

std::string WebAccess::Impl::result_of(Call& call, bool timed_out, std::string* response_headers) {
    CurlTransfer& transfer = call.transfer;
    if (response_headers && transfer.completed) *response_headers = transfer.header_block;
    if (transfer.completed && cookies_changed && transfer.sets_cookies)
        cookies_changed();
    if (timed_out || !transfer.completed) return {};
    std::string body = std::move(transfer.body);
    size_t nul = body.find('\0');
    if (nul != std::string::npos) body.resize(nul);
    return body;
}

void PendingFetch::State::end(bool cancel) {
    if (on_worker) {
        if (cancel) cancel_curl_transfer(call->transfer);
        call->done.wait();
    } else {
        // Nobody else touches it: an unfinished transfer is simply dropped.
        finish_curl_transfer(call->transfer);
    }
    owner->give_back(call->transfer);
}

std::string WebAccess::fetch_page(const FetchRequest& request, std::string* response_headers) {
    // Where the window toolkit can sleep until the page comes, a worker
    // carries the transfer and wakes it. Anywhere else the calling thread
    // carries it itself: two thread hand-offs cost more than a loopback page.
    if (can_wait_for_pending_events()) {
        PendingFetch fetch = start_fetch(request);
        return finish_fetch(fetch, response_headers);
    }
    if (response_headers) response_headers->clear();
    const std::unique_ptr<Call> call = impl_->prepare(request);
    if (!call) return {};
    CurlTransfer& transfer = call->transfer;
    begin_curl_transfer(transfer);
    const bool ended =
        drive_transfer_here(transfer, std::chrono::seconds(request.time_limit > 0 ? request.time_limit : 30), {});
    finish_curl_transfer(transfer);
    impl_->give_back(transfer);
    return impl_->result_of(*call, !ended, response_headers);
}

std::string WebAccess::fetch_page(std::string_view address) {
    return fetch_page(FetchRequest{.address = std::string(address)});
}

PendingFetch WebAccess::start_fetch(std::string_view address) {
    return start_fetch(FetchRequest{.address = std::string(address)});
}

PendingFetch WebAccess::start_fetch(const FetchRequest& request) {
    PendingFetch fetch;
    std::unique_ptr<Call> call = impl_->prepare(request);
    if (!call) return fetch;
    Call* running = call.get();
    bool on_worker = true;
    if (can_wait_for_pending_events()) {
        // The window toolkit sleeps until the worker wakes it.
        if (!impl_->workers.run([running] { run_curl_transfer(running->transfer); },
                                [running] { running->done.signal(); })) {
            impl_->give_back(call->transfer);
            return fetch;
        }
    } else {
        // On a kept connection the first step sends the request, and the
        // server answers while the caller works; the answer waits in the
        // socket until finish_fetch reads it. No thread hand-off at all. A
        // request still waiting for its connection goes on on a worker.
        begin_curl_transfer(running->transfer);
        step_curl_transfer(running->transfer);
        on_worker = !curl_request_sent(running->transfer);
        if (on_worker && !impl_->workers.run([running] { complete_curl_transfer(running->transfer); },
                                             [running] { running->done.signal(); })) {
            finish_curl_transfer(running->transfer);
            impl_->give_back(call->transfer);
            return fetch;
        }
    }
    fetch.state_ = std::make_unique<PendingFetch::State>();
    fetch.state_->owner = impl_.get();
    fetch.state_->call = std::move(call);
    fetch.state_->limit = std::chrono::seconds(request.time_limit > 0 ? request.time_limit : 30);
    fetch.state_->on_worker = on_worker;
    return fetch;
}

std::string WebAccess::finish_fetch(PendingFetch& fetch, std::string* response_headers,
                                    const std::function<bool()>& stopped, std::string* failure) {
    if (response_headers) response_headers->clear();
    if (failure) failure->clear();
    if (!fetch.active()) {
        if (failure) *failure = "请求没有发出"_gbk;
        return {};
    }
    PendingFetch::State& state = *fetch.state_;
    const std::chrono::seconds state_limit = state.limit;
    const bool timed_out = state.on_worker ? !wait_for_fetch(state.call->done, state.limit, stopped)
                                           : !drive_transfer_here(state.call->transfer, state.limit, stopped);
    state.end(timed_out);
    const std::unique_ptr<Call> ended = std::move(state.call);
    fetch.state_.reset();
    const bool failed = timed_out || !ended->transfer.completed;
    std::string body = impl_->result_of(*ended, timed_out, response_headers);
    if (failed && failure)
        *failure = timed_out && stopped && stopped() ? "已停止"_gbk
                   : timed_out ? std::to_string(state_limit.count()) + " 秒内没有读完"_gbk
                               : transfer_failure(ended->transfer);
    return body;
}

std::vector<Cookie> WebAccess::cookies() { return stored_cookies(impl_->handles.share()); }

void WebAccess::add_cookies(const std::vector<Cookie>& cookies) { store_cookies(impl_->handles.share(), cookies); }

void WebAccess::remove_cookies(const std::function<bool(const Cookie&)>& pick) {
    drop_stored_cookies(impl_->handles.share(), pick);
}

void WebAccess::set_cookies_changed(std::function<void()> listener) { impl_->cookies_changed = std::move(listener); }

}  // namespace qm
