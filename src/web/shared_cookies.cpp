/*
 * Keeps the WebAccess store that fetches use, an optional browser-engine mirror and the cookie
 * file in step. Store changes reach from_requests through the WebAccess callback, and engine
 * changes reach engine_changed; both trim to the caps, send unseen lines to the engine through
 * shared_ and end in changed, which tells listeners and saves. save merges three ways under a file
 * lock with base_ as the common ancestor, and seen_ numbers cookie lines as they appear, so the
 * caps drop the oldest.
 */
#include "web/shared_cookies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "files/file_lock.h"
#include "text/gbk.h"
#include "web/web_access.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

CookieSaveResult save_failed(const fs::path& file, const std::string& reason) {
    return {false, "登录信息没有保存！登录信息文件无法写入：\r\n"_gbk + utf8_to_gbk(file.string()) + "\r\n（"_gbk +
                       reason + "）"_gbk};
}

// The lasting cookies, by key.
std::map<std::string, Cookie> lasting(const std::vector<Cookie>& cookies, std::time_t now) {
    // A cookie whose expiry is not after now is left out; of two with one key, the later in the
    // list wins.
    std::map<std::string, Cookie> out;
    for (const Cookie& c : cookies)
        if (c.expires > now) out[cookie_key(c)] = c;
    return out;
}

bool same(const Cookie* a, const Cookie* b) {
    if (!a || !b) return a == b;
    return cookie_line(*a) == cookie_line(*b);
}

const Cookie* find(const std::map<std::string, Cookie>& cookies, const std::string& key) {
    const auto it = cookies.find(key);
    return it == cookies.end() ? nullptr : &it->second;
}

// The domain the caps count by: its last two labels (the marketplaces'
// sites share theirs).
std::string cap_domain(const std::string& domain) {
    // Example: "item.taobao.com" has last 11 and before 4, giving "taobao.com"; a name with no
    // inner dot, or whose only dot is first, stays whole.
    const size_t last = domain.rfind('.');
    if (last == std::string::npos || last == 0) return domain;
    const size_t before = domain.rfind('.', last - 1);
    return before == std::string::npos ? domain : domain.substr(before + 1);
}

}  // namespace

SharedCookies::SharedCookies(WebAccess& web, fs::path file) : web_(web), file_(std::move(file)) {
    web_.set_cookies_changed([this] { from_requests(); });
}

SharedCookies::~SharedCookies() {
    web_.set_cookies_changed({});
    *alive_ = false;
}

std::string SharedCookies::load(std::time_t now) {
    if (file_.empty()) return {};
    CookieFileContents contents = read_cookie_file(file_, now);
    // The newest within the caps; the file lists the oldest first.
    std::unordered_map<std::string, size_t> per_domain;
    std::vector<Cookie> kept;
    // Walks newest first, so the cookies kept under both caps are the newest: of 200 taobao.com
    // cookies, only the last 180 in the file stay.
    for (auto it = contents.cookies.rbegin(); it != contents.cookies.rend() && kept.size() < kMaxCookies; ++it)
        if (++per_domain[cap_domain(it->domain)] <= kMaxCookiesPerDomain) kept.push_back(std::move(*it));
    std::reverse(kept.begin(), kept.end());
    web_.add_cookies(kept);
    base_ = lasting(kept, now);
    // Numbered in file order, so the file's oldest get the lowest numbers and go first when a cap
    // is hit.
    for (const Cookie& c : kept) seen_[cookie_key(c)] = {cookie_line(c), next_seen_++};
    push_to_engine();
    if (contents.unsafe) return unsafe_cookie_file_message(file_);
    if (contents.damaged > 0) return damaged_cookie_file_message(file_, contents.damaged);
    return {};
}

std::vector<Cookie> SharedCookies::cookies() { return web_.cookies(); }

void SharedCookies::attach_engine(std::unique_ptr<CookieMirror> engine) {
    engine_ = std::move(engine);
    // Cleared so the new engine is given every cookie the store holds, not only lines an earlier
    // engine lacked.
    shared_.clear();
    push_to_engine();
}

// What the requests' store holds and the engine has not been given yet.
void SharedCookies::push_to_engine() {
    if (!engine_) return;
    // insert succeeds only for a line not yet shared, so each line goes out once; a cookie with a
    // new value has a new line.
    for (const Cookie& cookie : web_.cookies())
        if (shared_.insert(cookie_line(cookie)).second) engine_->set_cookie(cookie);
}

void SharedCookies::from_requests() {
    // Caps first, so the engine is never given cookies that are about to be dropped.
    keep_within_caps();
    push_to_engine();
    changed();
}

void SharedCookies::engine_changed(const Cookie& cookie, bool removed) {
    const std::string line = cookie_line(cookie);
    if (removed) {
        shared_.erase(line);
        // Only the value the engine dropped: when the engine drops a cookie
        // because it was just given a newer value (from a fetch), the newer
        // one stays.
        const std::string key = cookie_key(cookie);
        web_.remove_cookies(
            [&](const Cookie& c) { return c.value == cookie.value && cookie_key(c) == key; });
    } else if (shared_.insert(line).second) {
        web_.add_cookies({cookie});
        keep_within_caps();
    } else {
        // The line is already in both stores: nothing changed, so no listeners are told and no
        // save runs.
        return;
    }
    changed();
}

// Drops the oldest cookies beyond the caps, from both stores.
void SharedCookies::keep_within_caps() {
    std::vector<Cookie> all = web_.cookies();
    for (const Cookie& c : all) {
        // A new key, or a key whose line differs, takes the next number, so a cookie set again
        // counts as the newest.
        auto& [line, order] = seen_[cookie_key(c)];
        const std::string now_line = cookie_line(c);
        if (line != now_line) {
            line = now_line;
            order = next_seen_++;
        }
    }
    // A total within the per-domain cap (180, below 3000) means no cap can be exceeded.
    if (all.size() <= kMaxCookiesPerDomain && all.size() <= kMaxCookies) return;
    std::sort(all.begin(), all.end(), [&](const Cookie& a, const Cookie& b) {
        return seen_[cookie_key(a)].second > seen_[cookie_key(b)].second;
    });
    std::unordered_map<std::string, size_t> per_domain;
    std::set<std::string> dropped;
    size_t kept = 0;
    for (const Cookie& c : all) {
        // Once 3000 are kept, the short-circuit drops every older cookie; otherwise a domain's
        // 181st newest and older ones are dropped.
        if (kept < kMaxCookies && ++per_domain[cap_domain(c.domain)] <= kMaxCookiesPerDomain) {
            ++kept;
            continue;
        }
        dropped.insert(cookie_key(c));
        seen_.erase(cookie_key(c));
        if (engine_ && shared_.erase(cookie_line(c))) engine_->delete_cookie(c);
    }
    if (!dropped.empty()) web_.remove_cookies([&](const Cookie& c) { return dropped.count(cookie_key(c)) > 0; });
}

void SharedCookies::changed() {
    tell();
    if (file_.empty()) return;
    if (schedule_) {
        if (save_scheduled_) return;
        save_scheduled_ = true;
        schedule_(kSaveDelayMs, [this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.expired()) return;
            // Cleared before saving, so a change from here on schedules a fresh save.
            save_scheduled_ = false;
            report(save(std::time(nullptr)));
        });
        return;
    }
    const std::time_t now = std::time(nullptr);
    // Example: after a save in second 100, changes in second 100 return here; one in second 101
    // saves them all.
    if (now == last_save_) return;
    report(save(now));
}

// A save that fails is told once, not again until one has succeeded.
void SharedCookies::report(const CookieSaveResult& result) {
    if (result.ok) {
        failing_ = false;
    } else if (!failing_) {
        failing_ = true;
        if (save_failed_) save_failed_(result.message);
    }
}

CookieSaveResult SharedCookies::save(std::time_t now) {
    if (file_.empty()) return {};
    last_save_ = now;
    FileLock lock(file_.string() + ".lock", 0600);
    if (!lock.held()) return save_failed(file_, system_error_text(lock.error()));
    // Read again under the lock: another program may have saved since.
    const CookieFileContents contents = read_cookie_file(file_, now);
    const std::map<std::string, Cookie> disk = contents.unsafe ? std::map<std::string, Cookie>{}
                                                                : lasting(contents.cookies, now);
    const std::map<std::string, Cookie> mine = lasting(web_.cookies(), now);

    // Example: base_ holds A=1; disk A=2 with mine A=1 gives A=2 and takes it into the stores,
    // while mine A=3 gives A=3.
    std::map<std::string, Cookie> result = disk;
    // This program's changes since it last read or wrote the file win.
    for (const auto& [key, cookie] : mine)
        if (!same(find(base_, key), &cookie)) result[key] = cookie;
    // A key base_ held that the store no longer holds was removed here, so it goes even if the
    // file has it.
    for (const auto& [key, cookie] : base_)
        if (!find(mine, key)) result.erase(key);
    // Other programs' changes that this one did not overrule come into the stores.
    std::vector<Cookie> theirs;
    std::set<std::string> gone;
    for (const auto& [key, cookie] : disk)
        if (!same(find(base_, key), &cookie) && same(find(mine, key), find(base_, key))) theirs.push_back(cookie);
    for (const auto& [key, cookie] : base_)
        if (!find(disk, key) && same(find(mine, key), &cookie)) gone.insert(key);
    if (!gone.empty()) {
        for (const Cookie& c : web_.cookies())
            if (gone.count(cookie_key(c)) && engine_ && shared_.erase(cookie_line(c))) engine_->delete_cookie(c);
        web_.remove_cookies([&](const Cookie& c) { return gone.count(cookie_key(c)) > 0; });
    }
    if (!theirs.empty()) web_.add_cookies(theirs);
    // tell rather than changed, so taking in the file's changes does not set off another save.
    if (!gone.empty() || !theirs.empty()) {
        push_to_engine();
        tell();
    }

    std::vector<Cookie> out;
    out.reserve(result.size());
    for (const auto& [key, cookie] : result) out.push_back(cookie);
    if (const WriteResult written = write_cookie_file(file_, out, now); !written.ok)
        return save_failed(file_, written.reason);
    // Replaced only after a good write, so a failed one leaves the old base_ for the next merge.
    base_ = std::move(result);
    return {};
}

CookieSaveResult SharedCookies::sign_out(std::time_t now) {
    // Every marketplace cookie either side holds: the engine's ones are all
    // among the lines both share.
    if (engine_) {
        // The engine's cookies are known only as shared_ lines, so they are parsed back; lines
        // that fail to parse stay.
        for (auto it = shared_.begin(); it != shared_.end();) {
            const std::optional<Cookie> cookie = parse_cookie_line(*it);
            if (cookie && is_marketplace_cookie(*cookie)) {
                engine_->delete_cookie(*cookie);
                it = shared_.erase(it);
            } else {
                ++it;
            }
        }
    }
    web_.remove_cookies(is_marketplace_cookie);
    tell();
    return save(now);
}

void SharedCookies::set_save_scheduler(std::function<void(int, std::function<void()>)> schedule) {
    schedule_ = std::move(schedule);
}

void SharedCookies::set_save_failed_listener(std::function<void(const std::string&)> listener) {
    save_failed_ = std::move(listener);
}

int SharedCookies::add_listener(std::function<void()> listener) {
    listeners_[next_listener_] = std::move(listener);
    // Ids count up from 0 and are never reused, so a stale id removes nothing.
    return next_listener_++;
}

void SharedCookies::remove_listener(int id) { listeners_.erase(id); }

void SharedCookies::tell() {
    // A listener may add or remove listeners.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener();
}

}  // namespace qm
