// The one owner of a program's cookies: the requests' store (over real HTTP
// against the simulator), an engine's store (a stand-in that answers as the
// browser engine does, late and with an echo of every overwrite) and the
// cookie file shared by programs.
#include "web/shared_cookies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "market_sim.h"
#include "text/gbk.h"
#include "web/web_access.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

const std::time_t kLater = std::time(nullptr) + 86400 * 365;

Cookie make(std::string domain, std::string name, std::string value, long long expires = kLater,
            bool subdomains = true) {
    Cookie c;
    c.domain = std::move(domain);
    c.subdomains = subdomains;
    c.name = std::move(name);
    c.value = std::move(value);
    c.expires = expires;
    return c;
}

// The engine's store as the program sees it: what it is told arrives, and what
// it tells comes later (as the engine's signals do), an overwrite as the
// removal of the old cookie followed by the new one.
class EngineStandIn : public CookieMirror {
public:
    explicit EngineStandIn(std::map<std::string, Cookie>& held) : held_(held) {}
    void set_cookie(const Cookie& cookie) override { page_sets(cookie); }
    void delete_cookie(const Cookie& cookie) override {
        const auto it = held_.find(cookie_key(cookie));
        if (it == held_.end()) return;
        events_.push_back({it->second, true});
        held_.erase(it);
    }
    // A page in a pane sets a cookie.
    void page_sets(const Cookie& cookie) {
        const auto it = held_.find(cookie_key(cookie));
        if (it != held_.end()) events_.push_back({it->second, true});
        held_[cookie_key(cookie)] = cookie;
        events_.push_back({cookie, false});
    }
    void deliver(SharedCookies& shared) {
        while (!events_.empty()) {
            const auto [cookie, removed] = events_.front();
            events_.pop_front();
            shared.engine_changed(cookie, removed);
        }
    }

private:
    std::map<std::string, Cookie>& held_;
    std::deque<std::pair<Cookie, bool>> events_;
};

// "domain name=value" of every cookie a file holds.
std::multiset<std::string> names_in(const CookieFileContents& contents) {
    std::multiset<std::string> names;
    for (const Cookie& c : contents.cookies) names.insert(c.domain + " " + c.name + "=" + c.value);
    return names;
}

// One program: its requests' store through the simulator, its shared cookies
// over the common file.
struct Program {
    explicit Program(const sim::MarketSim& market, const fs::path& file) : shared(web, file) {
        web.set_default_proxy(market.proxy());
    }
    std::string value_of(const std::string& name) {
        for (const Cookie& c : shared.cookies())
            if (c.name == name) return c.value;
        return "(none)";
    }
    WebAccess web;
    SharedCookies shared;
};

class SharedCookiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qm-shared-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "quillmere-cookies.txt";
        ASSERT_TRUE(market_.start());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file_text() {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::string cookie_sent_with_last_request() { return market_.log().back().header("Cookie"); }
    static std::string set_cookie(const std::string& host, const std::string& name, const std::string& value,
                                  const std::string& attrs) {
        return "http://" + host + "/__sim/cookie?name=" + name + "&value=" + value + "&attrs=" + attrs;
    }

    sim::MarketSim market_{sim::Fixture{}};
    fs::path dir_, file_;
};

const std::string kDomainWide = "Domain%3D.taobao.com%3B%20Path%3D%2F%3B%20Max-Age%3D86400";

// A renewal from either side leaves the newest value in both stores and the
// file, however late the engine's echo of it comes.
TEST_F(SharedCookiesTest, RenewalsFromEitherSideLeaveTheNewestEverywhere) {
    Program program(market_, file_);
    std::map<std::string, Cookie> engine_holds;
    auto engine = std::make_unique<EngineStandIn>(engine_holds);
    EngineStandIn& pane = *engine;
    program.shared.attach_engine(std::move(engine));
    const auto engine_value = [&] {
        const auto it = engine_holds.find(cookie_key(make("taobao.com", "sid", "")));
        return it == engine_holds.end() ? std::string("(none)") : it->second.value;
    };

    pane.page_sets(make("taobao.com", "sid", "1"));
    pane.deliver(program.shared);
    EXPECT_EQ(program.value_of("sid"), "1");

    // A fetch renews it; the engine is given the new value and echoes the
    // removal of the old one.
    program.web.fetch_page(set_cookie("login.taobao.com", "sid", "2", kDomainWide));
    pane.deliver(program.shared);
    EXPECT_EQ(program.value_of("sid"), "2");
    EXPECT_EQ(engine_value(), "2");
    program.web.fetch_page("http://rate.tmall.com/other-marketplace-host");
    program.web.fetch_page("http://rate.taobao.com/list");
    EXPECT_EQ(cookie_sent_with_last_request(), "sid=2");

    // The page renews it again, then a fetch, both before the engine speaks.
    pane.page_sets(make("taobao.com", "sid", "3"));
    pane.deliver(program.shared);
    program.web.fetch_page(set_cookie("login.taobao.com", "sid", "4", kDomainWide));
    pane.deliver(program.shared);
    EXPECT_EQ(program.value_of("sid"), "4");
    EXPECT_EQ(engine_value(), "4");

    // (A fetch's cookie is also written back for the host asked, a copy of its own.)
    ASSERT_TRUE(program.shared.save(std::time(nullptr)).ok);
    const CookieFileContents kept = read_cookie_file(file_, std::time(nullptr));
    EXPECT_EQ(names_in(kept), (std::multiset<std::string>{"taobao.com sid=4", "login.taobao.com sid=4"}));
}

// Two programs on one file: each one's changes survive the other's saves, a
// sign-out included, and each takes in the other's.
TEST_F(SharedCookiesTest, TwoProgramsKeepEachOthersChangesAndASignOutWins) {
    ASSERT_TRUE(write_cookie_file(file_, {make("taobao.com", "_nk_", "seller"), make("example.com", "keep", "1")},
                                  std::time(nullptr))
                    .ok);
    Program window(market_, file_);
    Program headless(market_, file_);
    EXPECT_EQ(window.shared.load(std::time(nullptr)), "");
    EXPECT_EQ(headless.shared.load(std::time(nullptr)), "");

    // The window signs out while the headless run goes on and gets a cookie of its own.
    ASSERT_TRUE(window.shared.sign_out(std::time(nullptr)).ok);
    headless.web.fetch_page(set_cookie("item.taobao.com", "cart", "9", "Max-Age%3D86400"));
    ASSERT_TRUE(headless.shared.save(std::time(nullptr)).ok);  // as at its exit

    const std::multiset<std::string> expected{"example.com keep=1", "item.taobao.com cart=9",
                                              "item.taobao.com cart=9"};
    EXPECT_EQ(names_in(read_cookie_file(file_, std::time(nullptr))), expected);
    EXPECT_EQ(headless.value_of("_nk_"), "(none)");  // the sign-out reached the other program's store

    ASSERT_TRUE(window.shared.save(std::time(nullptr)).ok);
    EXPECT_EQ(window.value_of("cart"), "9");
    EXPECT_EQ(names_in(read_cookie_file(file_, std::time(nullptr))), expected);
    EXPECT_FALSE(fs::exists(file_.string() + ".lock"));
}

// The file follows the store soon after a change, without waiting for the
// program's end: one save for a burst of changes in a window, at once without one.
TEST_F(SharedCookiesTest, TheFileIsWrittenSoonAfterAChange) {
    Program program(market_, file_);
    std::vector<std::pair<int, std::function<void()>>> scheduled;
    program.shared.set_save_scheduler(
        [&](int delay_ms, std::function<void()> save) { scheduled.emplace_back(delay_ms, std::move(save)); });
    program.web.fetch_page(set_cookie("login.taobao.com", "sid", "1", kDomainWide));
    program.web.fetch_page(set_cookie("login.taobao.com", "tk", "2", kDomainWide));
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].first, SharedCookies::kSaveDelayMs);
    EXPECT_FALSE(fs::exists(file_));
    scheduled[0].second();
    EXPECT_EQ(names_in(read_cookie_file(file_, std::time(nullptr))),
              (std::multiset<std::string>{"taobao.com sid=1", "login.taobao.com sid=1", "taobao.com tk=2",
                                          "login.taobao.com tk=2"}));

    // Without a scheduler (the headless programs) the change is saved at once.
    Program headless(market_, dir_ / "headless.txt");
    headless.web.fetch_page(set_cookie("login.taobao.com", "sid", "1", kDomainWide));
    EXPECT_EQ(names_in(read_cookie_file(dir_ / "headless.txt", std::time(nullptr))),
              (std::multiset<std::string>{"taobao.com sid=1", "login.taobao.com sid=1"}));
}

// A save that cannot be written says so, naming the file; after changes it is
// told once until a save succeeds again.
TEST_F(SharedCookiesTest, FailedSavesAreReported) {
    fs::create_directories(file_ / "x");  // a folder in the file's place
    Program program(market_, file_);
    std::vector<std::function<void()>> scheduled;
    std::vector<std::string> told;
    program.shared.set_save_scheduler([&](int, std::function<void()> save) { scheduled.push_back(std::move(save)); });
    program.shared.set_save_failed_listener([&](const std::string& message) { told.push_back(message); });

    const CookieSaveResult result = program.shared.sign_out(std::time(nullptr));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(file_.string()), std::string::npos);
    EXPECT_NE(result.message.find("登录信息没有保存"_gbk), std::string::npos);

    for (int i = 0; i < 2; ++i) {
        program.web.fetch_page(set_cookie("login.taobao.com", "sid", std::to_string(i), kDomainWide));
        ASSERT_EQ(scheduled.size(), 1u);
        std::function<void()> save = std::move(scheduled.back());
        scheduled.clear();
        save();
    }
    EXPECT_EQ(told.size(), 1u);

    fs::remove_all(file_);
    program.web.fetch_page(set_cookie("login.taobao.com", "sid", "5", kDomainWide));
    scheduled.back()();
    scheduled.clear();
    fs::remove(file_);
    fs::create_directories(file_ / "x");
    program.web.fetch_page(set_cookie("login.taobao.com", "sid", "6", kDomainWide));
    scheduled.back()();
    EXPECT_EQ(told.size(), 2u);
}

// The caps of browsers: per domain and in all, the oldest dropped, from the
// file and from responses; over-long lines are skipped unread.
TEST_F(SharedCookiesTest, CookiesAreCappedAndOverLongLinesSkipped) {
    {
        std::ofstream out(file_, std::ios::binary);
        for (int i = 0; i < 20000; ++i)
            out << ".taobao.com\tTRUE\t/\tFALSE\t" << kLater << "\tc" << i << "\tv\n";
        out << ".example.com\tTRUE\t/\tFALSE\t" << kLater << "\tlong\t" << std::string(1 << 20, 'x') << "\n";
        for (int d = 0; d < 40; ++d)
            for (int i = 0; i < 100; ++i)
                out << ".site" << d << ".com\tTRUE\t/\tFALSE\t" << kLater << "\tc" << i << "\tv\n";
    }
    ::chmod(file_.c_str(), 0600);
    Program program(market_, file_);
    EXPECT_NE(program.shared.load(std::time(nullptr)).find("有 1 条"_gbk), std::string::npos);  // the long line
    const std::vector<Cookie> loaded = program.shared.cookies();
    EXPECT_EQ(loaded.size(), kMaxCookies);
    size_t taobao = 0;
    for (const Cookie& c : loaded) taobao += c.domain == "taobao.com";
    // The newest of the file: its later lines.
    EXPECT_EQ(taobao, 0u);

    Program fresh(market_, dir_ / "other.txt");
    for (int i = 0; i < 200; ++i)
        fresh.web.fetch_page(set_cookie("item.taobao.com", "n" + std::to_string(i), "v", kDomainWide));
    const std::vector<Cookie> kept = fresh.shared.cookies();
    EXPECT_EQ(kept.size(), kMaxCookiesPerDomain);
    EXPECT_EQ(fresh.value_of("n0"), "(none)");
    EXPECT_EQ(fresh.value_of("n199"), "v");
}

// Credentials are never taken from a file others could have written.
TEST_F(SharedCookiesTest, AFileOthersCanWriteIsNotRead) {
    ASSERT_TRUE(write_cookie_file(file_, {make("taobao.com", "_nk_", "planted")}, std::time(nullptr)).ok);
    struct Case {
        const char* name;
        mode_t mode;
        bool other_owner;
    };
    std::vector<Case> cases{{"writable by all", 0666, false}, {"writable by the group", 0620, false}};
    if (::geteuid() == 0) cases.push_back({"another user's", 0600, true});
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(file_.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(file_.c_str(), c.other_owner ? 65534 : ::geteuid(), static_cast<gid_t>(-1)), 0);
        Program program(market_, file_);
        const std::string said = program.shared.load(std::time(nullptr));
        EXPECT_NE(said.find(file_.string()), std::string::npos) << c.name;
        EXPECT_NE(said.find("别人也能修改"_gbk), std::string::npos) << c.name;
        EXPECT_TRUE(program.shared.cookies().empty()) << c.name;
        // A save writes this user's own private file, without the planted cookie.
        program.web.fetch_page(set_cookie("login.taobao.com", "sid", "1", kDomainWide));
        struct stat st {};
        ASSERT_EQ(::stat(file_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
        EXPECT_EQ(st.st_uid, ::geteuid()) << c.name;
        EXPECT_EQ(file_text().find("planted"), std::string::npos) << c.name;
        ASSERT_TRUE(write_cookie_file(file_, {make("taobao.com", "_nk_", "planted")}, std::time(nullptr)).ok);
    }
}

// A cookie stays where it was set: a host-only one is not sent to the host's
// subdomains after a trip through the file.
TEST_F(SharedCookiesTest, AHostOnlyCookieKeepsItsScopeThroughTheFile) {
    {
        Program first(market_, file_);
        first.web.fetch_page(set_cookie("item.taobao.com", "host_only", "1", "Max-Age%3D86400"));
        ASSERT_TRUE(first.shared.save(std::time(nullptr)).ok);
    }
    Program second(market_, file_);
    EXPECT_EQ(second.shared.load(std::time(nullptr)), "");
    second.web.fetch_page("http://item.taobao.com/page");
    EXPECT_EQ(cookie_sent_with_last_request(), "host_only=1");
    second.web.fetch_page("http://sub.item.taobao.com/page");
    EXPECT_EQ(cookie_sent_with_last_request(), "");
}

}  // namespace
}  // namespace qm
