/*
 * Tests the cookie layer in three parts: single lines of the libcurl cookie-file format, whole
 * files written and read against a fixed clock, and the cookies WebAccess keeps as requests go
 * through MarketSim. CookieFileTest gives each test its own fresh temporary directory and removes
 * it afterward. CookieStoreTest starts a simulator with an empty fixture and routes WebAccess
 * through its proxy. The last test saves through SharedCookies, then loads the file into a second
 * WebAccess to stand for a restart.
 */
#include "web/cookie_jar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

#include "market_sim.h"
#include "text/gbk.h"
#include "web/shared_cookies.h"
#include "web/web_access.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A fixed clock passed to every read and write, so expiry checks do not depend on when the tests
// run.
constexpr std::time_t kNow = 1'800'000'000;

// Only domain, subdomain flag, name, value and expiry are set; the tests below treat an expiry of
// 0 as a session cookie.
Cookie make(std::string domain, std::string name, std::string value, long long expires, bool subdomains = true) {
    Cookie c;
    c.domain = std::move(domain);
    c.subdomains = subdomains;
    c.name = std::move(name);
    c.value = std::move(value);
    c.expires = expires;
    return c;
}

class CookieFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place and creates the directory, so pattern then holds its
        // real name.
        std::string pattern = (fs::temp_directory_path() / "qm-cookies-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "quillmere-cookies.txt";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file_text() {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    fs::path dir_, file_;
};

// Each line has seven tab-separated fields; a valid one must parse and write back byte for byte.
TEST(CookieLine, ReadsAndWritesTheFormatLibcurlLists) {
    struct Case {
        const char* line;
        bool valid;
    };
    // A #HttpOnly_ prefix belongs to a cookie line, while any other # starts a comment; an empty
    // value is valid, an empty name is not.
    const Case cases[] = {
        {".taobao.com\tTRUE\t/\tFALSE\t1900000000\t_nk_\tabc", true},
        {"#HttpOnly_login.taobao.com\tFALSE\t/member\tTRUE\t0\tsid\tx=y", true},
        {"item.taobao.com\tFALSE\t/\tFALSE\t0\tempty\t", true},
        {"# a comment", false},
        {"", false},
        {"taobao.com\tTRUE\t/\tFALSE\tsoon\tname\tvalue", false},   // expiry not a number
        {"taobao.com\tMAYBE\t/\tFALSE\t0\tname\tvalue", false},     // flag
        {"taobao.com\tTRUE\tpath\tFALSE\t0\tname\tvalue", false},   // path without "/"
        {"taobao.com\tTRUE\t/\tFALSE\t0\t\tvalue", false},          // no name
        {"taobao.com\tTRUE\t/\tFALSE\t0\tname", false},             // a field short
        {"taobao.com\tTRUE\t/\tFALSE\t0\tname\tva\tlue", false},    // a field too many
    };
    for (const Case& c : cases) {
        const auto cookie = parse_cookie_line(c.line);
        ASSERT_EQ(cookie.has_value(), c.valid) << c.line;
        if (c.valid) {
            EXPECT_EQ(cookie_line(*cookie), c.line);
        }
    }
    // The prefix sets http_only and is removed from the domain; the second and fourth fields give
    // subdomains and secure.
    const auto httponly = parse_cookie_line("#HttpOnly_login.taobao.com\tFALSE\t/member\tTRUE\t0\tsid\tx=y");
    EXPECT_TRUE(httponly->http_only);
    EXPECT_TRUE(httponly->secure);
    EXPECT_FALSE(httponly->subdomains);
    EXPECT_EQ(httponly->domain, "login.taobao.com");
    EXPECT_EQ(httponly->value, "x=y");
}

TEST_F(CookieFileTest, KeepsWhatOutlivesTheProcessPrivatelyAndReadsItBack) {
    // Four cookies: one lasting, one session cookie, one already expired and one not shared with
    // subdomains.
    const std::vector<Cookie> cookies = {
        make("taobao.com", "_nk_", "seller", kNow + 3600),
        make("taobao.com", "session", "1", 0),            // a session cookie
        make("tmall.com", "old", "1", kNow - 1),          // expired
        make("rate.tmall.com", "cart", "9", kNow + 60, false),
    };
    ASSERT_TRUE(write_cookie_file(file_, cookies, kNow).ok);

    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    // The file is private to its owner, and no .new side file is left behind.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(file_.string() + ".new"));

    const CookieFileContents read = read_cookie_file(file_, kNow);
    EXPECT_EQ(read.damaged, 0);
    // Only the two that outlive the process are kept, in the order written.
    ASSERT_EQ(read.cookies.size(), 2u);
    EXPECT_EQ(cookie_line(read.cookies[0]), cookie_line(cookies[0]));
    EXPECT_EQ(cookie_line(read.cookies[1]), cookie_line(cookies[3]));

    // What expired since it was written is dropped on reading.
    EXPECT_EQ(read_cookie_file(file_, kNow + 120).cookies.size(), 1u);
}

TEST_F(CookieFileTest, ADamagedFileGivesWhatCanBeReadAndCountsTheRest) {
    // A comment, a CR LF line, a line of stray bytes, an expiry that is not a number and a plain
    // line: only the two bad ones count as damaged.
    std::ofstream(file_, std::ios::binary) << "# header\n"
                                           << ".taobao.com\tTRUE\t/\tFALSE\t1900000000\t_nk_\tabc\r\n"
                                           << "garbage\xff\xfe line\n"
                                           << ".taobao.com\tTRUE\t/\tFALSE\tnever\tx\ty\n"
                                           << "tmall.com\tFALSE\t/\tFALSE\t1900000000\tcna\tq\n";
    const CookieFileContents read = read_cookie_file(file_, kNow);
    EXPECT_EQ(read.damaged, 2);
    ASSERT_EQ(read.cookies.size(), 2u);
    EXPECT_EQ(read.cookies[1].name, "cna");

    // No file: nothing, and nothing damaged. A folder in its place: damaged.
    EXPECT_EQ(read_cookie_file(dir_ / "none", kNow).damaged, 0);
    EXPECT_EQ(read_cookie_file(dir_, kNow).damaged, 1);
}

TEST_F(CookieFileTest, AFailedWriteSaysWhyAndAFileMadeLooseIsMadePrivateAgain) {
    // A folder in the file's place is left, and the write says why.
    fs::create_directories(file_ / "x");
    const WriteResult failed = write_cookie_file(file_, {make("taobao.com", "b", "2", kNow + 10)}, kNow);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.reason.empty());
    EXPECT_TRUE(fs::is_directory(file_ / "x"));
    fs::remove_all(file_);

    // A file that someone made readable by others goes back to the user alone.
    ASSERT_TRUE(write_cookie_file(file_, {make("taobao.com", "a", "1", kNow + 10)}, kNow).ok);
    ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
    ASSERT_TRUE(write_cookie_file(file_, {make("taobao.com", "a", "2", kNow + 10)}, kNow).ok);
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A line no server would send is skipped unread, the lines after it read;
// a cookie given twice is kept once, with its later value.
TEST_F(CookieFileTest, OverLongLinesAreSkippedAndALaterLineReplacesAnEarlier) {
    // The long line's value is 4 MiB (4 << 20); the last line has no line end and is still read.
    std::ofstream(file_, std::ios::binary) << ".taobao.com\tTRUE\t/\tFALSE\t1900000000\tsid\t1\n"
                                           << ".taobao.com\tTRUE\t/\tFALSE\t1900000000\thuge\t"
                                           << std::string(4 << 20, 'x') << "\n"
                                           << ".taobao.com\tTRUE\t/\tFALSE\t1900000000\tsid\t2\n"
                                           << "tmall.com\tFALSE\t/\tFALSE\t1900000000\tcna\tq";
    ::chmod(file_.c_str(), 0600);
    const CookieFileContents read = read_cookie_file(file_, kNow);
    // The skipped line counts as damaged once; sid keeps its first position but takes the later
    // value 2.
    EXPECT_EQ(read.damaged, 1);
    ASSERT_EQ(read.cookies.size(), 2u);
    EXPECT_EQ(read.cookies[0].value, "2");
    EXPECT_EQ(read.cookies[1].name, "cna");
}

TEST(SignedInNickname, DecodesTheMarketplacesEscapes) {
    struct Case {
        std::vector<Cookie> cookies;
        const char* nickname;  // UTF-8
    };
    const Case cases[] = {
        {{make("taobao.com", "_nk_", "%5Cu6d4b%5Cu8bd5", kNow)}, "测试"},
        {{make("taobao.com", "tracknick", "shop%5Cu5e97abc", kNow)}, "shop店abc"},
        {{make("taobao.com", "tracknick", "b", kNow), make("taobao.com", "_nk_", "a", kNow)}, "a"},
        {{make("example.com", "_nk_", "other", kNow)}, ""},
        {{make("taobao.com", "_nk_", "", kNow)}, ""},
        {{make("taobao.com", "_nk_", "%5Cu12", kNow)}, "\\u12"},
        {{}, ""},
    };
    // Expected names are written in UTF-8 and converted, since signed_in_nickname returns GBK.
    for (const Case& c : cases) EXPECT_EQ(signed_in_nickname(c.cookies), utf8_to_gbk(c.nickname)) << c.nickname;
}

class CookieStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(market.start());
        web.set_default_proxy(market.proxy());
    }
    // An empty fixture: these tests need only the simulator's cookie endpoint and its request log.
    sim::MarketSim market{sim::Fixture{}};
    WebAccess web;
};

TEST_F(CookieStoreTest, CookiesPutInAreSentAndThoseOfResponsesListed) {
    int changes = 0;
    web.set_cookies_changed([&] { ++changes; });
    // A lasting taobao.com cookie and a session cookie for another domain; the session one is
    // still listed below, since it is held in memory.
    web.add_cookies({make("taobao.com", "_nk_", "seller", kNow * 2), make("tmall.com", "t", "1", 0)});
    // The simulator's cookie endpoint answers by setting cart on item.taobao.com.
    web.fetch_page("http://item.taobao.com/__sim/cookie?name=cart&value=9");
    // One change notice is counted across the add and this fetch; the next fetch adds none.
    EXPECT_EQ(changes, 1);
    web.fetch_page("http://rate.taobao.com/list");
    EXPECT_EQ(changes, 1);

    const auto log = market.log();
    ASSERT_EQ(log.size(), 2u);
    // Only _nk_ is sent: the tmall.com cookie matches neither host, and cart did not exist before
    // the first request and belongs to item.taobao.com, not rate.taobao.com.
    EXPECT_EQ(log[0].header("Cookie"), "_nk_=seller");
    EXPECT_EQ(log[1].header("Cookie"), "_nk_=seller");

    // (The response's cookie stands twice: for its own path and, written
    // back, for the whole host.)
    std::set<std::string> names;
    // Collected in a set, so the cart cookie that stands twice counts once.
    for (const Cookie& c : web.cookies()) names.insert(c.domain + " " + c.name);
    EXPECT_EQ(names, (std::set<std::string>{"item.taobao.com cart", "taobao.com _nk_", "tmall.com t"}));

    // The predicate picks the cookies to remove, so only t stays.
    web.remove_cookies([](const Cookie& c) { return c.name != "t"; });
    ASSERT_EQ(web.cookies().size(), 1u);
    EXPECT_EQ(web.cookies()[0].name, "t");
}

TEST_F(CookieStoreTest, ASignInOutlivesARestartButSessionCookiesDoNot) {
    std::string pattern = (fs::temp_directory_path() / "qm-restart-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path file = fs::path(pattern) / "quillmere-cookies.txt";
    // Real time here, with the saved cookie expiring an hour later, so it is still live when the
    // restarted store sends it.
    const std::time_t now = std::time(nullptr);
    web.add_cookies({make("taobao.com", "_nk_", "%5Cu6d4b", now + 3600), make("taobao.com", "cookie2", "s", 0)});
    {
        // Scoped so this SharedCookies is gone before the second one opens the same file.
        SharedCookies shared(web, file);
        ASSERT_TRUE(shared.save(now).ok);
    }

    WebAccess restarted;
    restarted.set_default_proxy(market.proxy());
    SharedCookies shared(restarted, file);
    // Loading puts the signed-in cookie back, so the nickname decodes from it.
    EXPECT_EQ(shared.load(now), "");
    EXPECT_EQ(signed_in_nickname(restarted.cookies()), "测"_gbk);
    restarted.fetch_page("http://s.taobao.com/search");
    ASSERT_EQ(market.log().size(), 1u);
    // (The simulator's HTTP library shows header values percent-decoded.)
    const std::string sent = market.log()[0].header("Cookie");
    EXPECT_EQ(sent.substr(0, 5), "_nk_=");
    // The session cookie was never saved, so the restarted store cannot send it.
    EXPECT_EQ(sent.find("cookie2"), std::string::npos);
    fs::remove_all(pattern);
}

}  // namespace
}  // namespace qm
