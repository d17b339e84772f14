#pragma once

#include <curl/curl.h>

#include <functional>
#include <vector>

#include "web/cookie_jar.h"

namespace qm {

// The cookie store every fetch shares is the libcurl share handle's: these
// read and change it outside a fetch, safe while transfers run.

// Every cookie the store holds.
std::vector<Cookie> stored_cookies(CURLSH* share);
// Cookies put into the store from elsewhere (the browser panes, the cookie
// file); lines the store would not take are skipped.
void store_cookies(CURLSH* share, const std::vector<Cookie>& cookies);
// Removes the cookies the predicate picks.
void drop_stored_cookies(CURLSH* share, const std::function<bool(const Cookie&)>& pick);

}  // namespace qm
