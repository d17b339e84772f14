// Two measures of the window program:
//  - the built program itself, started offscreen as a user starts it: the
//    time from its start to the main window's first paint (it prints a line
//    then when QUILLMERE_REPORT_FIRST_PAINT is set), and 3 s after its start
//    the memory of its whole process tree (summed proportional set sizes)
//    and how many browser-engine processes run;
//  - the longest gap between two pending-events calls during a 100-page
//    collection from the start button against the simulated marketplace.
// Usage: ui_startup_timing [runs] [program]   (program: the built quillmere
// unless given, for instance an older build to compare with)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "collect/collection_run.h"
#include "files/file_system.h"
#include "files/path_text.h"
#include "files/replace_file.h"
#include "market_sim.h"
#include "settings/network_settings.h"
#include "support/recording_message_boxes.h"
#include "settings/settings_file.h"
#include "settings/settings_location.h"
#include "text/gbk.h"
#include "window/pending_events.h"
#include "text/regex_object.h"
#include "ui/desktop.h"
#include "ui/main_window.h"
#include "ui/qt_message_boxes.h"
#include "ui/qt_pending_events.h"
#include "ui/qt_text.h"
#include "ui/text_dialog.h"
#include "ui/window_font.h"
#include "web/web_access.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The process and all its descendants.
std::vector<int> process_tree(int root) {
    // Maps each parent pid to its children, from the fourth field of every /proc/<pid>/stat.
    std::multimap<int, int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Skips /proc entries that are not process IDs, such as self or sys.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // If a process ended meanwhile, the line stays empty and the rfind check below skips it.
        std::getline(stat, line);
        // The command name in brackets may hold spaces and ')', so the parse starts after the last
        // ')'. The +2 steps over ") " to reach the state field.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        children.emplace(parent, std::stoi(name));
    }
    // Breadth-first walk. The vector grows while it is read, so the loop uses an index instead of
    // iterators.
    std::vector<int> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

// A value of -1 marks a figure that was not measured.
struct Start {
    double paint_ms = -1;
    double pss_mib = -1;
    int processes = 0;
    int engine_processes = 0;
};

// Starts the program once and measures it. It always leaves the child ended before returning.
Start one_start(const QString& program, const QString& home) {
    Start start;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"QUILLMERE_REPORT_FIRST_PAINT"_s, u"1"_s);
    // Settings and cookies of a user of its own, the same every run.
    environment.insert(u"HOME"_s, home);
    environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    // A program that fails to start returns pss_mib -1, and main reports it as not staying up.
    if (!process.waitForStarted(5000)) return start;
    // A program that does not print the line (an older build) is measured for its memory only.
    while (!process.canReadLine() && process.state() == QProcess::Running && clock.elapsed() < 3000)
        process.waitForReadyRead(10);
    // Any readable line counts as the first-paint report. Its contents are not checked.
    if (process.canReadLine()) start.paint_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    while (clock.elapsed() < 3000 && process.state() == QProcess::Running) process.waitForFinished(50);
    // A process that already exited leaves pss_mib at -1.
    if (process.state() == QProcess::Running) {
        long pss_kib = 0;
        for (int pid : process_tree(static_cast<int>(process.processId()))) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            std::getline(comm, name);
            std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
            for (std::string line; std::getline(rollup, line);) {
                // Each process's smaps_rollup has one Pss line. The break stops after it, so each
                // process is counted once.
                if (line.rfind("Pss:", 0) != 0) continue;
                pss_kib += std::stol(line.substr(4));
                ++start.processes;
                // Linux cuts the command name to 15 characters, so it is matched as a prefix.
                if (name.rfind("QtWebEngineProc", 0) == 0) ++start.engine_processes;
                break;
            }
        }
        start.pss_mib = pss_kib / 1024.0;
    }
    // Asks the process to quit first. It is killed only if it has not ended within 5 s.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return start;
}

// One item with 2,000 reviews at 20 per page gives the 100-page collection. Returns -1 if the
// simulator cannot start.
double longest_gap_ms() {
    qm::sim::Fixture fixture;
    fixture.page_size = 20;
    qm::sim::Item item;
    item.id = "70001";
    item.title = "百页商品";
    item.seller_id = "3001";
    for (int r = 1; r <= 2000; ++r) {
        qm::sim::Review review;
        review.buyer = "买家" + std::to_string(r);
        review.date = "2024-05-06";
        review.content = "这是第" + std::to_string(r) + "条评论，质量很好，物流也快。";
        item.reviews.push_back(review);
    }
    fixture.items.push_back(item);
    qm::sim::MarketSim sim(fixture);
    if (!sim.start()) return -1;

    QTemporaryDir dir;
    qm::SettingsFile settings;
    settings.open(std::filesystem::path(QDir(dir.path()).filePath(u"主配置文件.ini"_s).toStdString()));
    qm::WebAccess web;
    web.set_default_proxy(sim.proxy());
    qm::RegexInstances regex;
    qm::TextDialogArgs dialog_args;
    qm::RecordingMessageBoxes messages;
    qm::QtDesktop desktop;
    qm::MainWindow window(settings, messages, desktop, dialog_args);
    // The run works on the window's controls and fetches through the simulator's proxy.
    qm::CollectionRun run({window.access(), messages, web, regex, 0});
    window.set_collection_run(&run);
    window.show();

    const QString list = QDir(dir.path()).filePath(u"items.txt"_s);
    // A one-line item list with a CRLF ending. The run reads it from the path set just below.
    qm::replace_file(list.toStdString(), "70001\r\n");
    window.access().set_path(qm::utf8_to_gbk("编辑框商品ID文件"), list.toStdString());
    window.access().set_path(qm::utf8_to_gbk("编辑框保存目录"), dir.path().toStdString());
    window.access().set_text(qm::utf8_to_gbk("编辑框字数"), "0");
    window.access().set_text(qm::utf8_to_gbk("编辑框页数"), "0");
    window.access().set_selected_index(qm::utf8_to_gbk("组合框类型"), 0);

    using clock = std::chrono::steady_clock;
    clock::time_point last{};
    double longest = 0;
    long calls = 0;
    // Measures from the end of one pending-events call to the start of the next, so time spent
    // inside event handling is not counted. The first call only sets the starting point.
    qm::set_pending_events_hook([&] {
        const auto now = clock::now();
        if (calls++ > 0) longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        const bool handled = qm::run_qt_pending_events();
        last = clock::now();
        return handled;
    });
    QElapsedTimer total;
    total.start();
    QTest::mouseClick(window.findChild<QPushButton*>(u"按钮采集"_s), Qt::LeftButton);
    // The hook is cleared as soon as the click returns, so only calls made during the click are
    // measured.
    qm::set_pending_events_hook({});
    // The simulator's request count, printed as requests.
    const std::size_t pages = sim.request_count();
    std::printf("collection: %zu requests, %ld pending-events calls, %.0f ms in all\n", pages, calls,
                static_cast<double>(total.elapsed()));
    return longest;
}

// Sorts its own copy of the values. The median is the upper middle value: for 10 runs it is index
// 5, the sixth smallest. Callers must pass a non-empty vector, because front() and back() are
// read.
template <typename T>
void print_spread(const char* what, std::vector<T> values, const char* unit) {
    std::sort(values.begin(), values.end());
    std::printf("%s over %zu runs: min %.1f %s, median %.1f %s, max %.1f %s\n", what, values.size(),
                static_cast<double>(values.front()), unit, static_cast<double>(values[values.size() / 2]), unit,
                static_cast<double>(values.back()), unit);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qm::use_window_font();
    // Runs are at least 1, since a non-numeric argument gives atoi 0. The default is 10.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const QString program =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString::fromUtf8(QM_WINDOW_PROGRAM);

    // The same home folder is used by every run, so later starts see the settings and cookies
    // earlier ones left.
    QTemporaryDir home;
    std::vector<double> paints, pss;
    std::vector<int> engines;
    for (int i = 0; i < runs; ++i) {
        const Start start = one_start(program, home.path());
        // One run without a memory figure ends the whole measure with exit code 1.
        if (start.pss_mib < 0) {
            std::printf("%s did not stay up\n", qPrintable(program));
            return 1;
        }
        // Paint times are kept only from runs that printed the line, so this list may be shorter
        // or empty.
        if (start.paint_ms >= 0) paints.push_back(start.paint_ms);
        pss.push_back(start.pss_mib);
        engines.push_back(start.engine_processes);
    }
    std::printf("program: %s\n", qPrintable(program));
    if (!paints.empty()) print_spread("process start to first paint", paints, "ms");
    else std::printf("process start to first paint: not reported by this program\n");
    print_spread("process tree PSS 3 s after start", pss, "MiB");
    print_spread("browser-engine processes 3 s after start", engines, "");

    const double gap = longest_gap_ms();
    std::printf("longest gap between pending-events calls: %.1f ms\n", gap);
    return 0;
}
