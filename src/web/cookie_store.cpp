#include "web/cookie_store.h"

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
    for (curl_slist* at = list; at; at = at->next)
        if (auto cookie = parse_cookie_line(at->data)) out.push_back(std::move(*cookie));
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
    std::vector<Cookie> kept = stored_cookies(share);
    std::erase_if(kept, pick);
    {
        StoreHandle store(share);
        if (!store.get()) return;
        curl_easy_setopt(store.get(), CURLOPT_COOKIELIST, "ALL");
    }
    store_cookies(share, kept);
}

}  // namespace qm
