// quillmere-collect: the main window's collection run without a window, for
// scripting and servers. Reads the main window's settings, collects, and
// writes the start index back so the next run resumes.
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "collect/collect_settings.h"
#include "collect/collect_item.h"
#include "collect/collection_run.h"
#include "collect/run_context.h"
#include "market/rules_file.h"
#include "collect/table_export.h"
#include "market_sim.h"
#include "program_info.h"
#include "window/control_store.h"
#include "settings/main_window_settings.h"
#include "window/message_box.h"
#include "settings/network_settings.h"
#include "settings/form_values.h"
#include "settings/settings_file.h"
#include "settings/settings_location.h"
#include "store/review_store.h"
#include "store/review_summary.h"
#include "text/gbk.h"
#include "window/pending_events.h"
#include "text/regex_object.h"
#include "text/text_primitives.h"
#include "web/cookie_jar.h"
#include "web/shared_cookies.h"
#include "web/web_access.h"

using qm::operator""_gbk;

namespace {

constexpr int kExitBadArguments = 64;
constexpr int kExitNoInput = 2;
// Ran, but some items failed or the start index could not be stored.
constexpr int kExitItemsFailed = 3;

constexpr const char* kUsage =
    "usage: quillmere-collect [--settings FILE] [--proxy HOST:PORT] [--demo | --from-store | --diagnose LINE]\n"
    "       quillmere-collect --export FILE [--settings FILE] [--all]\n"
    "       quillmere-collect --summary [--settings FILE] [--all]\n"
    "       quillmere-collect --print-rules | --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "Runs the main window's collection over the section [主窗口] of a settings\n"
    "file and stores the next start index (序号) in it.\n"
    "\n"
    "  --settings FILE    the settings file (default: the window program's)\n"
    "  --proxy HOST:PORT  the HTTP proxy, instead of the one in the settings\n"
    "  --demo             a simulated marketplace, item list and output folder\n"
    "  --diagnose LINE    reads one item (an item address or ID) and prints every\n"
    "                     step: requests, markers, records, why the paging ended,\n"
    "                     and the step that failed; writes no file and no setting\n"
    "  --print-rules      prints the built-in marketplace rules (GBK, CR LF); saved\n"
    "                     as 市场规则.ini beside the settings file, any entry of it\n"
    "                     overrides the built-in one\n"
    "  --from-store       make every item's file from the review store alone,\n"
    "                     without a request (after a change of the template)\n"
    "  --export FILE      write the stored reviews of the item list's items as a\n"
    "                     table: FILE ending in .csv (UTF-8, opens in Excel) or\n"
    "                     .jsonl (one JSON object a line)\n"
    "  --summary          print the overview of the stored reviews of the item\n"
    "                     list's items: per item and in total, reviews per month,\n"
    "                     the top values of each variant attribute, the lengths\n"
    "  --all              with --export or --summary: every stored item, not\n"
    "                     only the list's\n"
    "  --help             this text\n"
    "  --version          the program's version\n"
    "\n"
    "Every review read is kept in quillmere-reviews.db beside the settings\n"
    "file. Ctrl-C stops the run: the item in hand ends at once and is written\n"
    "with the reviews read so far, and the next run goes on from the page\n"
    "after the last one read. A second Ctrl-C ends the program.\n"
    "\n"
    "Exit status:\n"
    "  0    the run ended and every item was read (also after Ctrl-C)\n"
    "  1    the demo could not be set up\n"
    "  2    the settings file or the item list could not be read\n"
    "  3    the run ended, but some items failed: an item page could not be\n"
    "       read (with --from-store: the item is not in the store), a review\n"
    "       list that says it has reviews gave none, a line was too long to be\n"
    "       an item address, a file could not be written, or the marketplace's\n"
    "       check stopped an item; or the start index could not be stored in\n"
    "       the settings file, or the sign-in could not be stored in the cookie\n"
    "       file; or the export could not be written (--diagnose: the item\n"
    "       failed)\n"
    "  64   bad arguments\n"
    "  130  a second Ctrl-C ended the program\n";

using qm::console::printable;

// The simulator's bundled demo files: installed beside bin/, or in the source tree.
std::filesystem::path demo_file(const char* name) { return qm::demo_file(name); }

struct Options {
    std::optional<std::string> settings_path;  // UTF-8
    std::optional<std::string> proxy;
    std::optional<std::string> diagnose;  // the item line
    std::optional<std::string> export_file;  // UTF-8
    bool all = false;
    bool summary = false;
    bool from_store = false;
    bool demo = false;
    bool help = false;
    bool print_rules = false;
};

// Why a settings file named on the command line cannot be used; empty when
// it can be read.
std::string settings_file_problem(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return "设置文件不存在：" + path;
    if (std::filesystem::is_directory(status)) return "设置文件是一个文件夹：" + path;
    if (access(path.c_str(), R_OK) != 0) return "设置文件无法读取：" + path;
    return {};
}

std::optional<Options> parse_arguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--help") {
            options.help = true;
        } else if (arg == "--all") {
            options.all = true;
        } else if (arg == "--from-store") {
            options.from_store = true;
        } else if (arg == "--summary") {
            options.summary = true;
        } else if (arg == "--print-rules") {
            options.print_rules = true;
        } else if (arg == "--diagnose" && i + 1 < argc && argv[i + 1][0] != '\0') {
            options.diagnose = argv[++i];
        } else if ((arg == "--settings" || arg == "--proxy" || arg == "--export") && i + 1 < argc &&
                   argv[i + 1][0] != '\0') {
            (arg == "--settings" ? options.settings_path
                                 : arg == "--proxy" ? options.proxy : options.export_file) = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    if (options.demo && options.diagnose) return std::nullopt;
    // --all belongs to the export; the store's files are not the demo's.
    if (options.all && !options.export_file && !options.summary) return std::nullopt;
    if ((options.export_file || options.summary) && (options.demo || options.from_store || options.proxy))
        return std::nullopt;
    if (options.export_file && options.summary) return std::nullopt;
    if (options.demo && options.from_store) return std::nullopt;
    if (options.diagnose && (options.from_store || options.export_file || options.summary)) return std::nullopt;
    return options;
}

// One item read step by step on standard output; nothing is written, no
// setting or cookie is stored.
int diagnose(const std::string& line, const qm::FormValues& form, qm::WebAccess& web, qm::RegexInstances& regex,
             const qm::MarketRules& rules, const qm::NetworkSettings& network) {
    qm::RunContext context(web, regex);
    context.market = &rules;
    context.request_interval_ms = network.request_interval_ms;
    context.trace = [](std::string_view text) { std::cout << printable(text) << '\n' << std::flush; };
    qm::console::catch_interrupts();
    qm::ItemResult result;
    {
        const qm::console::InterruptsAsStop interrupts([&context] { context.stop_requested = true; });
        const qm::CollectSettings settings = qm::collect_settings_from(form);
        result = qm::collect_item(qm::utf8_to_gbk(line), settings, context);
    }
    std::cout << "诊断结果：标题 " << printable(result.title) << "，输出文本 " << result.text.size()
              << " 字节（诊断不写文件）\n";
    if (context.items_stopped_by_verification > 0) {
        std::cout << "淘宝要求安全验证，商品没有读完。\n" << qm::console::kSignInHint << '\n';
        return kExitItemsFailed;
    }
    if (!result.failed_step.empty()) {
        std::cout << "失败的步骤：" << printable(result.failed_step) << '\n';
        return kExitItemsFailed;
    }
    std::cout << "没有失败的步骤。\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qm::answer_version(argc, argv, "quillmere-collect")) return 0;
    const std::optional<Options> options = parse_arguments(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return kExitBadArguments;
    }
    if (options->help) {
        std::cout << kUsage << kHelp;
        return 0;
    }
    if (options->print_rules) {
        // Bytes as they go into the file: GBK with CR LF.
        const std::string text = qm::print_market_rules(qm::MarketRules());
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (options->settings_path) {
        const std::string problem = settings_file_problem(*options->settings_path);
        if (!problem.empty()) {
            std::cerr << problem << '\n';
            return kExitNoInput;
        }
    }

    const std::filesystem::path settings_path =
        options->settings_path ? std::filesystem::path(*options->settings_path) : qm::program_settings_file();
    qm::SettingsFile settings;
    settings.open(settings_path);
    // The main window's settings, as the window would show them after opening.
    qm::FormValues form = qm::load_form_values(settings, qm::main_window_form());
    // The start button's caption is the run's progress. The start index is
    // the window's too: the run reads it before every line and writes it back.
    qm::console::ConsoleWindow window(qm::controls::start_button(), "开始采集"_gbk);
    window.set_text(qm::controls::start_index(), form.text(qm::controls::start_index()));
    const qm::NetworkSettings network = qm::read_network_settings(settings);
    const qm::MarketRules rules = qm::console::load_market_rules_beside(settings_path);

    if (options->summary) {
        qm::ReviewStore store(qm::review_store_beside(settings_path));
        if (!store.open()) {
            std::cerr << printable(store.take_notice()) << '\n';
            return kExitItemsFailed;
        }
        qm::RegexInstances regex;
        std::vector<std::string> ids;
        if (options->all) {
            ids = store.item_ids();
        } else {
            bool opened = false;
            ids = qm::item_ids_of_list(form.path(qm::controls::item_list_path()), regex.a, opened);
            if (!opened) {
                std::cerr << printable("请先选择保存商品ID或商品地址的文本文件！"_gbk) << '\n';
                return kExitNoInput;
            }
        }
        std::cout << qm::summary_text(store, ids) << std::flush;
        return 0;
    }
    if (options->export_file) {
        qm::ReviewStore store(qm::review_store_beside(settings_path));
        qm::RegexInstances regex;
        const std::filesystem::path file(*options->export_file);
        const qm::TableExport result = qm::export_table(store, form.path(qm::controls::item_list_path()),
                                                        options->all, file, regex.a);
        std::cerr << printable(qm::export_message(result, file)) << '\n';
        if (result.written) return 0;
        return result.error == "请先选择保存商品ID或商品地址的文本文件！"_gbk ? kExitNoInput : kExitItemsFailed;
    }

    qm::WebAccess web;
    web.set_default_proxy(options->proxy ? *options->proxy : network.proxy);
    // The sign-in the window program keeps serves this run too (not the demo's).
    // (The demo's run keeps nothing.)
    qm::SharedCookies cookies(web, options->demo ? std::filesystem::path() : qm::cookie_file_beside(settings_path));
    qm::console::load_sign_in(cookies);

    std::optional<qm::sim::MarketSim> demo_market;
    std::filesystem::path demo_output;
    if (options->demo) {
        std::string error;
        auto fixture = qm::sim::load_fixture(demo_file("demo_fixture.txt").string(), &error);
        if (!fixture) {
            std::cerr << "quillmere-collect: demo fixture: " << error << '\n';
            return 1;
        }
        demo_market.emplace(std::move(*fixture));
        if (!demo_market->start()) {
            std::cerr << "quillmere-collect: cannot start the simulated marketplace\n";
            return 1;
        }
        web.set_default_proxy(demo_market->proxy());
        std::string dir_template = (std::filesystem::temp_directory_path() / "quillmere-demo-XXXXXX").string();
        if (mkdtemp(dir_template.data()) == nullptr) {
            std::cerr << "quillmere-collect: cannot create the demo folder\n";
            return 1;
        }
        demo_output = dir_template;
        form.set_path(qm::controls::item_list_path(), demo_file("demo_items.txt"));
        form.set_path(qm::controls::output_directory(), demo_output);
        form.set_checked(qm::controls::preview_only(), false);
        window.set_text(qm::controls::start_index(), "1");
    }

    qm::RegexInstances regex;
    if (options->diagnose) return diagnose(*options->diagnose, form, web, regex, rules, network);
    qm::console::ConsoleMessageBoxes messages(window.progress());
    // The settings stay as loaded (and as the options below set them) for the whole run.
    qm::CollectionRun run(
        {window, messages, web, regex, network.request_interval_ms, &rules, [&form] { return form; }});
    // Inside a run only the preview shows a box: its text is the result.
    messages.set_result_while([&run] { return run.running(); });
    // The demo keeps its reviews apart from the user's, in a folder of its
    // own that goes at the end: its output folder holds the texts alone.
    std::filesystem::path demo_store_dir;
    if (options->demo) {
        std::string dir_template = (std::filesystem::temp_directory_path() / "quillmere-demo-store-XXXXXX").string();
        if (mkdtemp(dir_template.data()) != nullptr) demo_store_dir = dir_template;
    }
    struct RemoveAtExit {
        std::filesystem::path dir;
        ~RemoveAtExit() {
            std::error_code ignored;
            if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
        }
    } demo_store_cleanup{demo_store_dir};
    qm::ReviewStore store(options->demo ? demo_store_dir / "quillmere-reviews.db"
                                        : qm::review_store_beside(settings_path));
    run.set_review_store(&store);
    if (options->from_store) {
        // Every item of the list, and the start index left as it was.
        run.set_from_store(true);
        window.set_text(qm::controls::start_index(), "1");
        form.set_checked(qm::controls::preview_only(), false);
    }

    // Ctrl-C asks the run to stop, as a second click on the start button
    // does, at the run's next point where window events would be handled.
    qm::console::catch_interrupts();
    {
        const qm::console::InterruptsAsStop interrupts([&run] { run.request_stop(); });
        window.set_text(qm::controls::start_button(), "开始采集"_gbk);
        window.set_live(true);
        run.click_start();
        window.set_live(false);
    }

    if (!run.last_summary().item_list_opened) {
        // Below the window's message: the file that was tried.
        const std::filesystem::path& list = form.path(qm::controls::item_list_path());
        std::cerr << "商品ID文件：" << (list.empty() ? std::string("（未设置）") : list.string()) << '\n';
        return kExitNoInput;
    }
    if (run.last_summary().items_stopped_by_verification > 0) std::cerr << qm::console::kSignInHint << '\n';
    bool sign_in_lost = false;
    if (options->from_store) {
        // Nothing was asked of the marketplace: the sign-in and the start index stay.
    } else if (options->demo) {
        std::cerr << "演示结果已写入：" << demo_output.string() << '\n';
    } else {
        settings.set_section("主窗口"_gbk);
        // A sign-in (or sign-out) this run got and could not keep fails the script too.
        if (!qm::console::save_sign_in(cookies)) sign_in_lost = true;
        if (!settings.write_text("序号"_gbk, window.text(qm::controls::start_index()))) {
            // The next run would start over: say so, and fail the script.
            std::cerr << printable(settings.save_failed_message(settings.take_write_failures())) << '\n';
            return kExitItemsFailed;
        }
    }
    return run.last_summary().any_failure() || sign_in_lost ? kExitItemsFailed : 0;
}
