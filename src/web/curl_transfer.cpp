#include "web/curl_transfer.h"

#include <algorithm>
#include <ctime>
#include <string_view>

#include "text/gbk.h"
#include "text/text_primitives.h"
#include "web/cookie_write_back.h"
#include "web/request_headers.h"

namespace qm {

namespace {

// A broken or hostile server must not be able to exhaust memory.
constexpr size_t kMaxBody = size_t(64) << 20;
constexpr curl_off_t kMaxReserve = curl_off_t(4) << 20;

size_t on_body(char* data, size_t size, size_t count, void* user) {
    CurlTransfer& call = *static_cast<CurlTransfer*>(user);
    const size_t n = size * count;
    if (call.body.size() + n > kMaxBody) {
        call.too_big = true;
        return 0;  // aborts the transfer
    }
    // One allocation for a body whose length the server gave, instead of
    // copying it over as it doubles; a length claimed but never sent costs
    // at most kMaxReserve.
    if (call.body.empty()) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(call.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            call.body.reserve(static_cast<size_t>(std::min<curl_off_t>(length, kMaxReserve)));
    }
    call.body.append(data, n);
    return n;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    CurlTransfer& call = *static_cast<CurlTransfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    // Each response of a redirect chain starts a new block: keep the last.
    if (line.substr(0, 5) == "HTTP/") call.current_headers.clear();
    if (line != "\r\n" && line != "\n") call.current_headers.append(line);
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlTransfer*>(user)->cancel.load() ? 1 : 0;
}

curl_slist* header_list(std::string_view text, curl_slist* list) {
    std::string line;  // libcurl copies each line: one buffer serves them all
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        line.assign(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) list = curl_slist_append(list, line.c_str());
        start = end + 1;
    }
    return list;
}

// The options every call sets alike, set once on a new handle: a reused
// handle keeps them, and it never changes hands between share handles.
void set_fixed_options(CurlTransfer& call, CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_SHARE, call.share);
    // Turns the cookie engine on; a reused handle keeps it on, and setting it
    // again would add to a list the handle holds until it is cleaned up.
    // (curl_easy_reset is not used for reuse: it drops that list unfreed.)
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 30L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBody));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
    // A page that waited in the socket while the caller read the last one is
    // taken in one receive call: libcurl's 16 KiB default needs two or more
    // for most pages, each with its own wait on the socket.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
}

void set_options(CurlTransfer& call, CURL* easy) {
    if (call.fresh_easy) set_fixed_options(call, easy);
    // Every option that differs between calls is set by every call: the
    // handle may come from an earlier one.
    curl_easy_setopt(easy, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, call.proxy.empty() ? "" : ("http://" + call.proxy).c_str());
    curl_easy_setopt(easy, CURLOPT_USERNAME, call.user.empty() ? nullptr : call.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, call.password.empty() ? nullptr : call.password.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &call);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &call);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &call);

    curl_slist* list = header_list(call.headers, nullptr);
    // No proxy or server is to answer from a cache. The names are planned
    // once: every request looks for them.
    static const FoldedMarker cache_control("Cache-Control: "), pragma("Pragma: ");
    if (cache_control.find(call.headers) < 1) list = curl_slist_append(list, "Cache-Control: no-cache");
    if (pragma.find(call.headers) < 1) list = curl_slist_append(list, "Pragma: no-cache");
    list = curl_slist_append(list, "Expect:");
    if (call.post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.post_data.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, call.post_data.c_str());
        if (call.post_data.empty()) list = curl_slist_append(list, "Content-Type:");
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    call.header_list = list;

}

}  // namespace

void begin_curl_transfer(CurlTransfer& call) {
    set_options(call, call.easy);
    // A reused handle still counts the requests of its earlier transfers.
    long sent_before = 0;
    curl_easy_getinfo(call.easy, CURLINFO_REQUEST_SIZE, &sent_before);
    call.request_bytes_before = sent_before;
    call.added = curl_multi_add_handle(call.multi, call.easy) == CURLM_OK;
    call.ended = !call.added;
}

bool curl_request_sent(const CurlTransfer& call) {
    if (call.ended) return true;
    // The time before the transfer proper is set once the request goes out,
    // and the request count grows with it.
    curl_off_t pretransfer = 0;
    long sent = 0;
    curl_easy_getinfo(call.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    curl_easy_getinfo(call.easy, CURLINFO_REQUEST_SIZE, &sent);
    return pretransfer > 0 || sent > call.request_bytes_before;
}

bool step_curl_transfer(CurlTransfer& call) {
    if (call.ended) return true;
    int running = 1;
    if (curl_multi_perform(call.multi, &running) != CURLM_OK) {
        call.ended = true;
        return true;
    }
    if (running == 0) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(call.multi, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == call.easy) call.result = msg->data.result;
        call.ended = true;
    }
    return call.ended;
}

void wait_curl_transfer(CurlTransfer& call, int timeout_ms) {
    // curl_multi_wakeup ends this wait at once when the caller gives up.
    curl_multi_poll(call.multi, nullptr, 0, timeout_ms, nullptr);
}

void finish_curl_transfer(CurlTransfer& call) {
    if (call.added) curl_multi_remove_handle(call.multi, call.easy);
    call.added = false;
    curl_slist_free_all(call.header_list);
    call.header_list = nullptr;
    if (call.ended && call.result == CURLE_OK && !call.too_big) {
        call.completed = true;
        call.header_block = std::move(call.current_headers);
        static const FoldedMarker set_cookie("Set-Cookie: ");
        call.sets_cookies = set_cookie.find(call.header_block) > 0;
        // The response's cookies also go to the host that was asked for,
        // even when a redirect answered for another one.
        if (call.sets_cookies)
            for (const std::string& line :
                 cookie_lines_for_host(call.header_block, call.cookie_host, std::time(nullptr)))
                curl_easy_setopt(call.easy, CURLOPT_COOKIELIST, line.c_str());
    } else {
        call.body.clear();
    }
}

void run_curl_transfer(CurlTransfer& call) {
    begin_curl_transfer(call);
    complete_curl_transfer(call);
}

void complete_curl_transfer(CurlTransfer& call) {
    while (!call.cancel.load() && !step_curl_transfer(call)) wait_curl_transfer(call, 1000);
    finish_curl_transfer(call);
}

std::string transfer_failure(const CurlTransfer& transfer) {
    if (transfer.too_big) return "网页超过 "_gbk + std::to_string(kMaxBody >> 20) + " MB，没有读取"_gbk;
    switch (transfer.result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "找不到代理服务器"_gbk;
    case CURLE_COULDNT_RESOLVE_HOST:
        return "找不到网站"_gbk;
    case CURLE_COULDNT_CONNECT:
        return "无法连接代理服务器或网站"_gbk;
    case CURLE_OPERATION_TIMEDOUT:
        return "连接超时"_gbk;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return "连接中途断开"_gbk;
    default:
        return "网络错误："_gbk + curl_easy_strerror(transfer.result);
    }
}

void cancel_curl_transfer(CurlTransfer& call) {
    call.cancel.store(true);
    curl_multi_wakeup(call.multi);
}

CurlHandles::CurlHandles() {
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    share_ = curl_share_init();
    if (share_) {
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CurlHandles::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CurlHandles::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
}

CurlHandles::~CurlHandles() {
    for (CURL* easy : idle_easies_) curl_easy_cleanup(easy);
    for (CURLM* multi : idle_multis_) curl_multi_cleanup(multi);
    if (share_) curl_share_cleanup(share_);
}

CURLM* CurlHandles::take_multi() {
    if (idle_multis_.empty()) return curl_multi_init();
    CURLM* multi = idle_multis_.back();
    idle_multis_.pop_back();
    return multi;
}

void CurlHandles::give_back_multi(CURLM* multi) { idle_multis_.push_back(multi); }

CURL* CurlHandles::take_easy(bool& fresh) {
    fresh = idle_easies_.empty();
    if (fresh) return curl_easy_init();
    CURL* easy = idle_easies_.back();
    idle_easies_.pop_back();
    return easy;
}

void CurlHandles::give_back_easy(CURL* easy, bool completed) {
    if (completed) idle_easies_.push_back(easy);
    else curl_easy_cleanup(easy);
}

void CurlHandles::lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<CurlHandles*>(user)->locks_[data].lock();
}

void CurlHandles::unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<CurlHandles*>(user)->locks_[data].unlock();
}

}  // namespace qm
