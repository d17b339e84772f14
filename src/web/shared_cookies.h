#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "web/cookie_jar.h"

namespace qm {

class WebAccess;

// Another cookie store kept equal to the requests' store: the browser
// engine's, once a pane loaded it.
class CookieMirror {
public:
    virtual ~CookieMirror() = default;
    virtual void set_cookie(const Cookie& cookie) = 0;
    virtual void delete_cookie(const Cookie& cookie) = 0;
};

// How a save of the cookie file went; `message` (GBK) says what failed,
// naming the file, for the user.
struct CookieSaveResult {
    bool ok = true;
    std::string message;
};

// Most cookies kept for one domain and in all, as browsers cap them; the
// oldest go first.
inline constexpr size_t kMaxCookiesPerDomain = 180;
inline constexpr size_t kMaxCookies = 3000;

// The cookies every part of a program shares: the requests' store (held by
// the WebAccess every fetch uses), the browser engine's store once it is
// loaded, and the cookie file that keeps the lasting ones across runs and
// between programs. Created by each program and handed to what needs it;
// never copied. Everything runs on the window thread.
class SharedCookies {
public:
    // `file` empty: nothing is kept across runs.
    SharedCookies(WebAccess& web, std::filesystem::path file);
    ~SharedCookies();
    SharedCookies(const SharedCookies&) = delete;
    SharedCookies& operator=(const SharedCookies&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Reads the file into the store. What to tell the user once (GBK): a
    // file that others could change (not read at all), lines that could not
    // be read; empty when all went well.
    std::string load(std::time_t now);

    // What the requests' store holds now.
    std::vector<Cookie> cookies();

    // The engine's store joins: it gets what the requests' store holds, and
    // from then on both are kept equal. Tell it what the engine's pages set
    // and drop through engine_changed.
    void attach_engine(std::unique_ptr<CookieMirror> engine);
    void engine_changed(const Cookie& cookie, bool removed);

    // Drops the marketplace's cookies from every store and the file, and
    // saves at once.
    CookieSaveResult sign_out(std::time_t now);

    // Writes the file now, merged under a lock with what other programs wrote
    // since this one last read or wrote it: their changes are kept and taken
    // into the stores, this program's changes (removals too) win.
    CookieSaveResult save(std::time_t now);

    // Where the program runs a save a little after the stores changed
    // (several changes, one save). Without one, a change saves at once, at
    // most once a second; the rest waits for the next change or save().
    void set_save_scheduler(std::function<void(int delay_ms, std::function<void()> save)> schedule);
    // Told when a save after a change fails (GBK message); once, until a save succeeds again.
    void set_save_failed_listener(std::function<void(const std::string& message)> listener);
    // Told whenever a store changed (a fetch that set cookies, a page, a sign-out, another program).
    int add_listener(std::function<void()> listener);
    void remove_listener(int id);

    // How long after a change a scheduled save comes.
    static constexpr int kSaveDelayMs = 1000;

private:
    void from_requests();
    void changed();
    void keep_within_caps();
    void push_to_engine();
    void tell();
    void report(const CookieSaveResult& result);

    WebAccess& web_;
    std::filesystem::path file_;
    std::unique_ptr<CookieMirror> engine_;
    // Cookie lines both the requests' store and the engine's hold.
    std::set<std::string> shared_;
    // The file's lasting cookies as this program last read or wrote them, by key.
    std::map<std::string, Cookie> base_;
    // When each cookie (by key, with its line) was first seen, for dropping the oldest.
    std::map<std::string, std::pair<std::string, unsigned long long>> seen_;
    unsigned long long next_seen_ = 0;
    std::function<void(int, std::function<void()>)> schedule_;
    // Dropped with this object, so a save scheduled for later finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool save_scheduled_ = false;
    std::time_t last_save_ = 0;
    bool failing_ = false;
    std::function<void(const std::string&)> save_failed_;
    std::map<int, std::function<void()>> listeners_;
    int next_listener_ = 0;
};

}  // namespace qm
