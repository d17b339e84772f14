#include "web/cookie_store.h"

#include <ctime>
#include <string>

namespace qm {

namespace {

// A handle on the shared store, for reading and changing it outside a fetch.
class StoreHandle {
public:
    explicit StoreHandle(CURLSH* share) : easy_(share ? curl_easy_init() : nullptr) {
        if (!easy_) return;
        curl_easy_setopt(easy_, CURLOPT_SHARE, share);
        curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");
    }
    ~StoreHandle() {
        if (easy_) curl_easy_cleanup(easy_);
    }
    StoreHandle(const StoreHandle&) = delete;
    StoreHandle& operator=(const StoreHandle&) = delete;
    CURL* get() const { return easy_; }

private:
    CURL* easy_;
};

}  // namespace

std::vector<Cookie> stored_cookies(CURLSH* share) {
    std::vector<Cookie> out;
    StoreHandle store(share);
    curl_slist* list = nullptr;
    if (!store.get() || curl_easy_getinfo(store.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) return out;
    const std::time_t now = std::time(nullptr);
    for (curl_slist* at = list; at; at = at->next) {
        auto cookie = parse_cookie_line(at->data);
        // A removed cookie may still be listed, expired, until the store next tidies up.
        if (cookie && (cookie->expires == 0 || cookie->expires > now)) out.push_back(std::move(*cookie));
    }
    curl_slist_free_all(list);
    return out;
}

void store_cookies(CURLSH* share, const std::vector<Cookie>& cookies) {
    StoreHandle store(share);
    if (!store.get()) return;
    for (const Cookie& cookie : cookies) {
        const std::string line = cookie_line(cookie);
        if (parse_cookie_line(line)) curl_easy_setopt(store.get(), CURLOPT_COOKIELIST, line.c_str());
    }
}

void drop_stored_cookies(CURLSH* share, const std::function<bool(const Cookie&)>& pick) {
    // Each picked cookie is replaced by an expired one of the same key, which
    // the store drops: nothing else is taken out, so a cookie a transfer
    // stores meanwhile stays.
    StoreHandle store(share);
    if (!store.get()) return;
    for (Cookie cookie : stored_cookies(share)) {
        if (!pick(cookie)) continue;
        cookie.expires = 1;
        curl_easy_setopt(store.get(), CURLOPT_COOKIELIST, cookie_line(cookie).c_str());
    }
}

}  // namespace qm
