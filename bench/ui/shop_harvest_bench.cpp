// A shop harvest of 20 listing pages in the shop window, with the real
// browser pane, against the simulated marketplace:
//  - per listing page, the wall time beside the time the waits themselves
//    slept for it (their own floor: the short polls and the settle time);
//  - the memory of the whole process tree (the program and the browser
//    engine's helper processes: the sum of their proportional set sizes)
//    with the window open, after page 5 and after page 20;
//  - when the browser peer can run (a Selenium script driving headless
//    Chromium through the same simulator: /usr/bin/python3 with selenium,
//    chromium and chromedriver), its time per page and its tree's peak PSS
//    beside the harvest's, and whether both read the same IDs.
// Usage: shop_harvest_bench [pages] [peers folder]   (offscreen; as root the
// engine also needs QTWEBENGINE_DISABLE_SANDBOX=1). The peers folder holds
// peer_selenium_shop.py and treemem.py; by default QM_PEERS_DIR, else
// ../shared/peers beside the source tree.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "files/file_system.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "market_sim.h"
#include "settings/settings_file.h"
#include "settings/shop_window_settings.h"
#include "support/recording_message_boxes.h"
#include "text/gbk.h"
#include "ui/browser_pane.h"
#include "ui/desktop.h"
#include "ui/qt_capture_timing.h"
#include "ui/qt_pending_events.h"
#include "ui/qt_text.h"
#include "ui/shop_window.h"
#include "window/pending_events.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPerPage = 20;
int kPages = 20;

// This process and every process below it.
std::vector<int> process_tree() {
    std::multimap<int, int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the name may hold blanks and brackets.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        children.emplace(parent, std::stoi(name));
    }
    std::vector<int> tree{static_cast<int>(::getpid())};
    for (size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

struct TreeMemory {
    int processes = 0;
    long pss_kib = 0;
    // Private pages only: unlike PSS, it does not drop when another program
    // (another engine) maps the same libraries meanwhile.
    long uss_kib = 0;
    std::string each;  // "name:MiB" of every process
};

TreeMemory tree_memory() {
    TreeMemory memory;
    for (int pid : process_tree()) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);) {
            if (line.rfind("Private_", 0) == 0) memory.uss_kib += std::stol(line.substr(line.find(':') + 1));
            if (line.rfind("Pss:", 0) != 0) continue;
            const long kib = std::stol(line.substr(4));
            memory.pss_kib += kib;
            ++memory.processes;
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            std::getline(comm, name);
            char part[96];
            std::snprintf(part, sizeof part, " %s %.1f", name.c_str(), kib / 1024.0);
            memory.each += part;
        }
    }
    return memory;
}

void print_memory(const char* when, const TreeMemory& m) {
    std::printf("memory %-22s %2d processes, PSS %7.1f MiB, USS %7.1f MiB (%s )\n", when, m.processes,
                m.pss_kib / 1024.0, m.uss_kib / 1024.0, m.each.c_str());
}

// The peers' folder, or empty when it is not there.
std::string peers_dir(int argc, char** argv) {
    std::vector<std::string> candidates;
    if (argc > 2) candidates.push_back(argv[2]);
    if (const char* env = std::getenv("QM_PEERS_DIR")) candidates.push_back(env);
    candidates.push_back(std::string(QM_SOURCE_DIR) + "/../shared/peers");
    candidates.push_back(std::string(QM_SOURCE_DIR) + "/../../shared/peers");
    for (const std::string& dir : candidates)
        if (std::filesystem::exists(dir + "/peer_selenium_shop.py")) return dir;
    return {};
}

bool peer_can_run() {
    return std::filesystem::exists("/usr/bin/chromium") && std::filesystem::exists("/usr/bin/chromedriver") &&
           std::system("/usr/bin/python3 -c 'import selenium' >/dev/null 2>&1") == 0;
}

// A number after "key=" or "key " in a text; -1 when absent.
double number_after(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    return std::atof(text.c_str() + at + key.size());
}

std::vector<std::string> id_list(const std::string& text) {
    std::vector<std::string> ids;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) ids.push_back(line);
    }
    return ids;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void wait_ms(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) kPages = std::max(6, std::atoi(argv[1]));
    qm::prepare_for_browser_panes();
    QApplication app(argc, argv);
    qm::install_qt_pending_events_hook();

    qm::sim::Fixture fixture;
    qm::sim::Shop shop;
    shop.host = "bench.taobao.com";
    shop.per_page = kPerPage;
    for (int i = 1; i <= kPages * kPerPage; ++i) shop.item_ids.push_back(std::to_string(700000 + i));
    fixture.shops.push_back(shop);
    qm::sim::MarketSim sim(fixture);
    if (!sim.start()) return 1;
    qm::BrowserEngine engine(sim.proxy());

    QTemporaryDir dir;
    qm::SettingsFile settings;
    settings.open(std::filesystem::path(QDir(dir.path()).filePath(u"主配置文件.ini"_s).toStdString()));
    qm::RecordingMessageBoxes messages;
    qm::QtDesktop desktop;

    // The waiting rules' own pauses, as they are taken.
    long long slept_ms = 0;
    qm::CaptureTiming timing{.sleep = [&](int ms) {
        qm::sleep_running_events(ms);
        slept_ms += ms;
    }};
    const TreeMemory before = tree_memory();
    qm::ShopWindow window(settings, messages, desktop, engine, nullptr, timing);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) return 1;
    wait_ms(2000);  // the start page, and the engine settling
    const TreeMemory open = tree_memory();

    const std::string output = qm::to_gbk(QDir(dir.path()).filePath(u"ids.txt"_s));
    window.access().set_text(qm::shop_controls::output_path(), output);
    window.access().set_text(qm::shop_controls::shop_address(), "http://bench.taobao.com/");

    // A listing page ends where the title shows the running count.
    QElapsedTimer clock;
    struct Mark {
        qint64 wall_ns;
        long long slept_ms;
    };
    std::vector<Mark> marks;
    TreeMemory after_5;
    std::vector<std::pair<size_t, long>> pss_by_page;  // every fifth page
    std::vector<std::pair<size_t, long>> uss_by_page;
    QObject::connect(&window, &QWidget::windowTitleChanged, [&](const QString& title) {
        if (!title.startsWith(u"已采集"_s)) return;
        marks.push_back({clock.nsecsElapsed(), slept_ms});
        if (marks.size() % 5 != 0) return;
        const TreeMemory now = tree_memory();
        pss_by_page.emplace_back(marks.size(), now.pss_kib);
        uss_by_page.emplace_back(marks.size(), now.uss_kib);
        if (marks.size() == 5) after_5 = now;
    });
    slept_ms = 0;
    clock.start();
    QTest::mouseClick(window.findChild<QPushButton*>(u"按钮开始"_s), Qt::LeftButton);
    const qint64 total_ns = clock.nsecsElapsed();
    const TreeMemory after_20 = tree_memory();
    // What of it the engine gives back once it has idle time.
    wait_ms(3000);
    const TreeMemory rested = tree_memory();

    const std::string ids = qm::read_bytes(qm::to_fs_path(output)).value_or("");
    const size_t lines = static_cast<size_t>(std::count(ids.begin(), ids.end(), '\n'));
    std::printf("shop harvest of %d listing pages: %zu IDs written, %zu pages marked, %.1f s in all\n", kPages, lines,
                marks.size(), total_ns / 1e9);
    if (marks.size() != static_cast<size_t>(kPages)) return 1;

    std::printf("%-10s %10s %10s %10s\n", "page", "wall ms", "floor ms", "over ms");
    double over_sum = 0, over_max = 0;
    Mark last{0, 0};
    for (size_t i = 0; i < marks.size(); ++i) {
        const double wall = (marks[i].wall_ns - last.wall_ns) / 1e6;
        const double floor = static_cast<double>(marks[i].slept_ms - last.slept_ms);
        const double over = wall - floor;
        // The first mark also holds the page-count step (one more page).
        std::printf("%-10s %10.1f %10.0f %10.1f\n", i == 0 ? "count+1" : std::to_string(i + 1).c_str(), wall, floor,
                    over);
        if (i > 0) {
            over_sum += over;
            over_max = std::max(over_max, over);
        }
        last = marks[i];
    }
    std::printf("pages 2-%d: %.1f ms over the floor on average, %.1f ms at most\n", kPages,
                over_sum / (kPages - 1), over_max);
    std::vector<double> per_page;
    for (size_t i = 1; i < marks.size(); ++i) per_page.push_back((marks[i].wall_ns - marks[i - 1].wall_ns) / 1e6);
    const double ours_ms = median(per_page);
    long peak_kib = std::max(open.pss_kib, after_20.pss_kib);
    for (const auto& [page, kib] : pss_by_page) peak_kib = std::max(peak_kib, kib);
    print_memory("before the window", before);
    print_memory("with the window open", open);
    print_memory("after page 5", after_5);
    print_memory(("after page " + std::to_string(kPages)).c_str(), after_20);
    print_memory("3 s later", rested);
    std::printf("growth from page 5 to page %d: %+.1f MiB; PSS by page:", kPages,
                (after_20.pss_kib - after_5.pss_kib) / 1024.0);
    for (const auto& [page, kib] : pss_by_page) std::printf(" %zu:%.1f", page, kib / 1024.0);
    std::printf("\n");
    std::printf("growth of the private pages (USS) from page 5 to page %d: %+.1f MiB; USS by page:", kPages,
                (after_20.uss_kib - after_5.uss_kib) / 1024.0);
    for (const auto& [page, kib] : uss_by_page) std::printf(" %zu:%.1f", page, kib / 1024.0);
    std::printf("\n");

    // Beside the peer, through the same simulator, when it can run.
    const std::string peers = peers_dir(argc, argv);
    if (peers.empty() || !peer_can_run()) {
        std::printf("peer: not available (needs /usr/bin/python3 with selenium, chromium, chromedriver and the "
                    "peers folder); per page %.1f ms median beside the waits' own floor above; tree PSS at most "
                    "%.1f MiB\n",
                    ours_ms, peak_kib / 1024.0);
        qm::set_pending_events_hook({});
        return 0;
    }
    const std::string peer_out = QDir(dir.path()).filePath(u"peer_ids.txt"_s).toStdString();
    QProcess peer;
    peer.start(u"/usr/bin/python3"_s,
               {QString::fromStdString(peers + "/treemem.py"), u"--"_s, u"/usr/bin/python3"_s,
                QString::fromStdString(peers + "/peer_selenium_shop.py"), QString::number(sim.port()),
                u"bench.taobao.com"_s, QString::fromStdString(peer_out)});
    // The simulator serves on threads of its own while this one waits.
    if (!peer.waitForFinished(300000)) {
        std::printf("peer: did not finish\n");
        return 1;
    }
    const std::string peer_stats = peer.readAllStandardOutput().toStdString();
    const std::string peer_err = peer.readAllStandardError().toStdString();
    const double peer_ms = number_after(peer_err, "median ");
    const double peer_pss = number_after(peer_stats + peer_err, "peak_pss_mib=");
    const std::vector<std::string> peer_ids = id_list(qm::read_bytes(std::filesystem::path(peer_out)).value_or(""));
    const bool same = peer_ids == id_list(ids);
    const size_t peer_line = peer_err.rfind("peer_selenium_shop");
    std::printf("peer (Selenium, headless Chromium): %s",
                peer_line == std::string::npos ? "no figures\n" : peer_err.substr(peer_line).c_str());
    std::printf("time per page (median, pages 2-%d): harvest %.1f ms, peer %.1f ms: %.2f x the peer's\n", kPages,
                ours_ms, peer_ms, peer_ms > 0 ? ours_ms / peer_ms : 0.0);
    std::printf("tree PSS at most: harvest %.1f MiB, peer %.1f MiB: %.2f of the peer's\n", peak_kib / 1024.0,
                peer_pss, peer_pss > 0 ? peak_kib / 1024.0 / peer_pss : 0.0);
    std::printf("same IDs in the same order: %s (%zu and %zu)\n", same ? "yes" : "NO", id_list(ids).size(),
                peer_ids.size());
    qm::set_pending_events_hook({});
    return same ? 0 : 1;
}
