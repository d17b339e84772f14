// Plain libcurl transfers beside the program's own: the floor a benchmark
// holds the program's fetching against.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <vector>

#include "web/request_headers.h"

namespace qm::bench {

enum class Connection { kept, new_each };
// libcurl's own short request, or the very header lines fetch_page sends
// (user agent, Accept, Referer, Accept-Language, cache lines), which the
// client and the server take real time to write and read.
enum class Request { libcurl_default, as_fetch_page };

// fetch_page's header lines for `address`, as libcurl takes them.
inline curl_slist* fetch_page_header_list(const std::string& address) {
    const std::string text = build_request_headers(address, "", false, "") +
                             "Cache-Control: no-cache\r\nPragma: no-cache\r\nExpect:\r\n";
    curl_slist* list = nullptr;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        list = curl_slist_append(list, text.substr(at, end - at).c_str());
        at = end + 2;
    }
    return list;
}

inline size_t discard_body(char*, size_t size, size_t count, void* sink) {
    *static_cast<size_t*>(sink) += size * count;
    return size * count;
}

// The addresses fetched one after another on one handle through the proxy
// ("host:port"); milliseconds of wall time.
inline double plain_transfers_ms(const std::string& proxy, const std::vector<std::string>& addresses,
                                 Connection connection, Request request) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, connection == Connection::new_each ? 1L : 0L);
    // As fetch_page sets it: without it libcurl sets and restores the SIGPIPE
    // handler around every transfer, some ten system calls the floor would
    // pay and fetch_page does not.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Built before the clock starts: only the transfers are timed.
    std::vector<curl_slist*> lists;
    if (request == Request::as_fetch_page)
        for (const std::string& address : addresses) lists.push_back(fetch_page_header_list(address));
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < addresses.size(); ++i) {
        curl_easy_setopt(curl, CURLOPT_URL, addresses[i].c_str());
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
        if (request == Request::as_fetch_page) {
            curl_easy_setopt(curl, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lists[i]);
        }
        curl_easy_perform(curl);
    }
    const auto end = std::chrono::steady_clock::now();
    curl_easy_cleanup(curl);
    for (curl_slist* list : lists) curl_slist_free_all(list);
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace qm::bench
