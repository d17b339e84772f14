#pragma once

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace qm {

// One request's transfer over libcurl. The caller fills the request before
// the worker runs it and reads the result only after the worker is done.
struct CurlTransfer {
    // request
    std::string url;
    std::string cookie_host;
    std::string proxy;  // "host:port" or empty
    std::string user, password;
    std::string headers;
    bool post = false;
    std::string post_data;
    CURLSH* share = nullptr;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;  // maybe an earlier call's: every option is set again
    bool fresh_easy = true;

    // result
    bool completed = false;
    std::string header_block;
    bool sets_cookies = false;  // the header block holds a Set-Cookie line
    std::string body;

    std::atomic<bool> cancel{false};

    // transfer state
    std::string current_headers;
    bool too_big = false;
    curl_slist* header_list = nullptr;
    bool added = false;  // to the multi handle
    long request_bytes_before = 0;  // what the easy handle had sent before
    bool ended = false;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
};

// Why a transfer that did not complete gave no page, for the user (GBK).
std::string transfer_failure(const CurlTransfer& transfer);

// Carries out the transfer on the calling (worker) thread and writes the
// response's cookies back for the host that was asked for.
void run_curl_transfer(CurlTransfer& transfer);
// The same for a transfer begun (and maybe stepped) elsewhere: it may move
// to another thread between steps, as long as one thread drives it at a time.
void complete_curl_transfer(CurlTransfer& transfer);

// The same in steps, for a thread that drives the transfer itself between
// other work: begin, then step and wait in turn until a step says it ended
// (or the caller gives up), then finish, which is always called.
void begin_curl_transfer(CurlTransfer& transfer);
// Moves the transfer on as far as it can go without waiting; true once it ended.
bool step_curl_transfer(CurlTransfer& transfer);
// Whether the request has gone out (or the transfer already ended): from then
// on the server works on it whether or not anybody drives the transfer.
bool curl_request_sent(const CurlTransfer& transfer);
// Sleeps until the transfer's sockets are ready or `timeout_ms` passed.
void wait_curl_transfer(CurlTransfer& transfer, int timeout_ms);
// Takes the transfer off its multi handle and, when it ended well, keeps its
// result and writes its cookies back; otherwise it is dropped.
void finish_curl_transfer(CurlTransfer& transfer);

// Asks a running transfer to stop within moments; its late result is dropped.
void cancel_curl_transfer(CurlTransfer& transfer);

// The handles the transfers of one WebAccess draw on: the share handle (the
// cookie store and the name cache) and the multi and easy handles of ended
// transfers, reused: setting them up again costs more than the options of a
// call. A multi handle keeps the connections of its transfers open, and the
// handles go back last in, first out, so one fetch after another goes out on
// the connection the one before used. (The connection cache is not put in
// the share handle: libcurl does not make that safe for transfers running on
// several threads at once, as nested fetches do.)
// Used on the thread that starts and ends the fetches.
class CurlHandles {
public:
    CurlHandles();
    ~CurlHandles();
    CurlHandles(const CurlHandles&) = delete;
    CurlHandles& operator=(const CurlHandles&) = delete;

    // Null when libcurl could not set it up.
    CURLSH* share() const { return share_; }

    CURLM* take_multi();
    void give_back_multi(CURLM* multi);
    // `fresh` says whether the handle is new rather than an earlier call's.
    CURL* take_easy(bool& fresh);
    // A handle whose transfer broke off is not trusted with another one.
    void give_back_easy(CURL* easy, bool completed);

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user);
    static void unlock(CURL*, curl_lock_data data, void* user);

    CURLSH* share_ = nullptr;
    std::mutex locks_[CURL_LOCK_DATA_LAST];
    std::vector<CURLM*> idle_multis_;
    std::vector<CURL*> idle_easies_;
};

}  // namespace qm
