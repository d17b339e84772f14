/*
 * Checks replace_file, which puts new bytes in place of a file's contents, against a table of
 * targets and against writes that fail or are killed partway through. Each test works in a fresh
 * folder made by the fixture. It checks the result's ok flag and reason, the bytes and mode left
 * at the target, and every name left in the folder, so a stray temporary file shows up as an extra
 * name. The last tests limit file size to make a write fail or to kill a forked writer midway.
 * They then check that a later write removes the leftover temporary files, unless a lock is still
 * held on them.
 */
#include "files/replace_file.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace qm {
namespace {

namespace fs = std::filesystem;
using fs::perms;

// Reads in binary mode so the bytes come back exactly as written, GBK and non-UTF-8 names
// included.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The temporary stream closes at the end of the statement before the mode is set, so a mode
// without write permission such as r_r still lets the text go in first.
void put(const fs::path& path, std::string_view text, perms mode) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
}

perms mode_of(const fs::path& path) { return fs::status(path).permissions(); }

// The umask can only be read by setting it, so it is set to zero and put straight back; a new
// file's expected mode is 0666 with the umask's bits cleared, so umask 022 gives 0644.
perms default_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<perms>(0666 & ~mask);
}

// Sorted so the result compares equal to each case's sorted expectation whatever order the
// directory lists entries in.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing XXXXXX in place, hence the writable buffer; a null
        // return means no folder was made, and the test stops.
        std::string pattern = (fs::temp_directory_path() / "qm-replace-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

constexpr perms rw_r = perms::owner_read | perms::owner_write | perms::group_read;
constexpr perms rw = perms::owner_read | perms::owner_write;
constexpr perms r_r = perms::owner_read | perms::group_read;

// One row of the table: setup builds the scene and returns the path handed to replace_file, and
// given is the mode passed along. A null file skips the content and mode checks, and mode is a
// function so default_mode reads the umask when the case runs.
struct Case {
    const char* what;
    // Prepares the folder and gives the path written to.
    std::function<fs::path(const fs::path& dir)> setup;
    std::optional<perms> given;
    bool ok;
    const char* file;  // where the bytes should be (or the old ones stay), relative to the folder
    std::string content;
    std::function<perms()> mode;
    std::vector<std::string> names;  // everything in the folder afterwards
};

TEST_F(ReplaceFileTest, Cases) {
    const std::vector<Case> cases = {
        {"new file, default mode", [](const fs::path& d) { return d / "新.txt"; }, std::nullopt, true, "新.txt", "new",
         default_mode, {"新.txt"}},
        {"new file, given mode", [](const fs::path& d) { return d / "cookies"; }, rw, true, "cookies", "new",
         [] { return rw; }, {"cookies"}},
        {"replaced file keeps its mode over a given one",
         [](const fs::path& d) {
             put(d / "out.txt", "old old old", rw_r);
             return d / "out.txt";
         },
         rw, true, "out.txt", "new", [] { return rw_r; }, {"out.txt"}},
        {"read-only target is left alone",
         [](const fs::path& d) {
             put(d / "ro.ini", "old", r_r);
             return d / "ro.ini";
         },
         std::nullopt, false, "ro.ini", "old", [] { return r_r; }, {"ro.ini"}},
        {"symbolic link: the file it names is replaced, the link stays",
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             put(d / "real" / "a.ini", "old", rw_r);
             fs::create_symlink("real/a.ini", d / "link.ini");
             return d / "link.ini";
         },
         std::nullopt, true, "real/a.ini", "new", [] { return rw_r; }, {"link.ini", "real"}},
        {"link to a link to a missing file creates it",
         [](const fs::path& d) {
             fs::create_symlink("second", d / "first");
             fs::create_symlink(d / "made", d / "second");
             return d / "first";
         },
         rw, true, "made", "new", [] { return rw; }, {"first", "made", "second"}},
        {"a loop of links fails",
         [](const fs::path& d) {
             fs::create_symlink("b", d / "a");
             fs::create_symlink("a", d / "b");
             return d / "a";
         },
         std::nullopt, false, nullptr, "", nullptr, {"a", "b"}},
        {"a directory in the way fails",
         [](const fs::path& d) {
             fs::create_directory(d / "dir");
             return d / "dir";
         },
         std::nullopt, false, nullptr, "", nullptr, {"dir"}},
        {"a missing folder fails", [](const fs::path& d) { return d / "missing" / "x.txt"; }, std::nullopt, false,
         nullptr, "", nullptr, {}},
        {"a device is written into, not replaced", [](const fs::path&) { return fs::path("/dev/null"); }, std::nullopt,
         true, nullptr, "", nullptr, {}},
        {"a full device fails", [](const fs::path&) { return fs::path("/dev/full"); }, std::nullopt, false, nullptr,
         "", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder named after its index, so the third row uses "2" and no case
        // sees another's files.
        const fs::path case_dir = dir_ / std::to_string(&c - cases.data());
        fs::create_directory(case_dir);
        const fs::path target = c.setup(case_dir);
        const WriteResult result = replace_file(target, "new", c.given);
        EXPECT_EQ(result.ok, c.ok);
        // The reason must be empty exactly when the write succeeded, and it is printed when this
        // check fails.
        EXPECT_EQ(result.reason.empty(), c.ok) << result.reason;
        if (c.file) {
            EXPECT_EQ(slurp(case_dir / c.file), c.content);
            EXPECT_EQ(mode_of(case_dir / c.file), c.mode());
        }
        EXPECT_EQ(names_in(case_dir), c.names);
        // Device targets must still be character devices afterwards, not regular files put in
        // their place.
        if (target.string().rfind("/dev/", 0) == 0) {
            EXPECT_TRUE(fs::is_character_file(target));
        }
    }
}

TEST_F(ReplaceFileTest, TheSuperuserSavingAUsersFileLeavesItTheUsers) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
    const fs::path target = dir_ / "user.ini";
    put(target, "old", rw);
    // Gives the file to user and group id 65534 so the superuser writing it is not its owner; the
    // checks below expect owner, group and mode all kept.
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    ASSERT_TRUE(replace_file(target, "new").ok);
    struct stat now;
    ASSERT_EQ(::stat(target.c_str(), &now), 0);
    EXPECT_EQ(now.st_uid, 65534u);
    EXPECT_EQ(now.st_gid, 65534u);
    EXPECT_EQ(mode_of(target), rw);
    EXPECT_EQ(slurp(target), "new");
}

TEST_F(ReplaceFileTest, AWriteThatFailsLeavesTheEarlierFileWhole) {
    const fs::path target = dir_ / "out.txt";
    put(target, "earlier", rw_r);
    // The disk fills up: the file size limit stops the write halfway.
    struct rlimit old_limit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process, and the expected reason is the system's message for it.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // 64 bytes lets the write begin but stops it long before all 1000 bytes are in.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const WriteResult result = replace_file(target, std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, "File too large");
    EXPECT_EQ(slurp(target), "earlier");
    // Only the target left in the folder shows the failed write's temporary file was removed.
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"out.txt"});
}

TEST_F(ReplaceFileTest, TheNextWriteRemovesWhatAKilledOneLeftButNotALiveOnesFile) {
    const fs::path target = dir_ / "out.txt";
    const fs::path other = dir_ / "other.txt";
    put(target, "earlier", rw_r);
    put(other, "earlier", rw_r);
    // Killed halfway through its temporary file: the size limit kills the child.
    auto killed_write = [](const fs::path& path) {
        // The writer runs in a child so that it can be killed without ending the test process.
        const pid_t child = ::fork();
        if (child == 0) {
            struct rlimit limit = {0, 0};
            ::setrlimit(RLIMIT_CORE, &limit);
            limit = {64, 64};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // With the default action, passing the 64-byte limit kills the child by SIGXFSZ and
            // leaves its temporary file behind; the lambda reports whether it died that way.
            std::signal(SIGXFSZ, SIG_DFL);
            replace_file(path, std::string(1000, 'x'));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
    };
    ASSERT_TRUE(killed_write(target));
    ASSERT_TRUE(killed_write(other));
    EXPECT_EQ(slurp(target), "earlier");
    ASSERT_EQ(names_in(dir_).size(), 4u);  // two files and two leftovers

    // Another target's write leaves this target's leftover alone.
    const std::vector<std::string> before = names_in(dir_);
    // The folder grows by just the new file, so leftovers belonging to other targets are not
    // touched.
    ASSERT_TRUE(replace_file(dir_ / "third.txt", "3").ok);
    EXPECT_EQ(names_in(dir_).size(), before.size() + 1);
    fs::remove(dir_ / "third.txt");

    // A temporary file still locked by its writer is not taken from it.
    const std::vector<std::string> temps = [&] {
        std::vector<std::string> t;
        for (const std::string& name : names_in(dir_))
            if (name.front() == '.') t.push_back(name);
        return t;
    }();
    ASSERT_EQ(temps.size(), 2u);
    std::vector<int> held;
    for (const std::string& name : temps) {
        held.push_back(::open((dir_ / name).c_str(), O_RDONLY));
        // An exclusive lock on each leftover makes it look held by a writer still running.
        ASSERT_EQ(::flock(held.back(), LOCK_EX), 0);
    }
    ASSERT_TRUE(replace_file(target, "second").ok);
    ASSERT_TRUE(replace_file(other, "second").ok);
    // Both writes succeed, yet the count stays four: the locked leftovers remain, and the new
    // writes leave no temporary file of their own.
    EXPECT_EQ(names_in(dir_).size(), 4u);
    // Closing the descriptors releases the locks, so the next writes may remove the leftovers.
    for (int fd : held) ::close(fd);

    ASSERT_TRUE(replace_file(target, "third").ok);
    ASSERT_TRUE(replace_file(other, "third").ok);
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"other.txt", "out.txt"}));
    EXPECT_EQ(slurp(target), "third");
    EXPECT_EQ(mode_of(target), rw_r);
}

}  // namespace
}  // namespace qm
