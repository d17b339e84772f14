// One item with 100 review pages of 20 reviews, served by the simulated
// marketplace on loopback, collected and rendered with a five-placeholder
// template and content shuffle on; beside it, in the same run, 100 plain
// libcurl transfers of the same pages through the same proxy.
//
// Each run times them all in turn, and the times and ratios are medians over
// the runs, so that a moment when the shared machine is busy elsewhere does
// not decide the figure.
//
// Counters: wall_ms (collection); floor_ms (the plain transfers on one
// kept-alive connection, as fetch_page keeps its connections: the floor);
// ratio_floor (the median of each run's wall over that run's floor, target
// <= 1.1); cpu_ratio_floor (the
// process's CPU time, simulator included, over the floor's: what a busy
// machine moves least); plain_new_ms and ratio_new
// (the plain transfers each on a connection of its own, for comparison with
// figures taken before connections were kept); floor_same_ms,
// ratio_floor_same and cpu_ratio_floor_same (the kept-connection transfers
// sending the very request fetch_page sends: its header lines cost the
// client and the server time that libcurl's short default request does not,
// a large share of a small review page); fetch_only_ms (the same pages
// through fetch_page alone); cpu_per_page_ms (the collector's own thread: the
// network wait of the fetch workers excluded, the caller's wait for them
// included; target < 1); peak_rss_mb; heap_growth_per_run_kb (heap in use
// after the last run minus after the warm-up runs, per run; target 0). malloc
// counts the chunks held in its per-thread caches as in use, which moves that
// figure by a few KB; GLIBC_TUNABLES=glibc.malloc.tcache_count=0 leaves them
// out.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "collect/collect_item.h"
#include "collect/collect_settings.h"
#include "collect/item_info.h"
#include "collect/review_pages.h"
#include "collect/run_context.h"
#include "store/review_store.h"
#include "market_sim.h"
#include "plain_transfers.h"
#include "text/gbk.h"
#include "text/regex_object.h"
#include "web/web_access.h"

namespace {

constexpr int kPages = 100;
constexpr int kPageSize = 20;
constexpr int kRuns = 24;
constexpr int kWarmUpRuns = 8;
const char* const kItemId = "60000001";

qm::sim::Fixture fixture() {
    qm::sim::Fixture f;
    f.page_size = kPageSize;
    qm::sim::Item item;
    item.id = kItemId;
    item.market = qm::sim::Market::Taobao;
    item.title = "基准测试 商品 标题";
    item.seller_id = "7001";
    for (int i = 0; i < kPages * kPageSize; ++i) {
        qm::sim::Review r;
        r.buyer = "买家" + std::to_string(i);
        r.date = "2024-05-06 12:00:00";
        r.content = "第" + std::to_string(i) + "条评论，质量很好，颜色正，尺码标准，物流很快。\n会回购的&quot;好评&quot;";
        r.attributes = {{"颜色分类", i % 2 ? "黑色" : "白色"}, {"尺码", i % 3 ? "XL" : "M"}};
        item.reviews.push_back(std::move(r));
    }
    f.items.push_back(std::move(item));
    return f;
}

// The whole process's CPU time (the simulator included): a busy machine
// stretches wall times far more than it moves this.
double process_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The item's review page addresses, in the order the collection asks for them.
std::vector<std::string> review_addresses(const qm::ItemInfo& item) {
    std::vector<std::string> addresses;
    for (int page = 1; page <= kPages; ++page) addresses.push_back(qm::taobao_review_address(item, page, 0));
    return addresses;
}

// The same pages through fetch_page alone: what the page fetcher adds.
double fetch_page_ms(qm::WebAccess& web, const qm::ItemInfo& item) {
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int page = 1; page <= kPages; ++page) bytes += web.fetch_page(qm::taobao_review_address(item, page, 0)).size();
    benchmark::DoNotOptimize(bytes);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_CollectItem(benchmark::State& state) {
    qm::sim::MarketSim sim(fixture());
    if (!sim.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    qm::WebAccess web;
    web.set_default_proxy(sim.proxy());
    qm::RegexInstances regex;

    qm::CollectSettings settings;
    settings.page_limit = kPages;
    settings.min_chars = 5;
    settings.content_shuffle = true;
    settings.template_text = qm::utf8_to_gbk("【#买家#】#日期# #颜色# #尺码#：#评论#\r\n#分隔##买家#说：#评论#\r\n");
    settings.output_directory = "/nonexistent";
    settings.output_pattern = "*.txt";

    qm::ItemInfo item;
    item.item_id = kItemId;
    item.seller_id = "7001";

    const std::vector<std::string> addresses = review_addresses(item);
    // Per run: wall, the three floors, fetch_page alone, and the ratios.
    std::vector<double> walls, plains, reuseds, sames, fetch_onlys, ratios, ratios_new, ratios_same;
    double cpu = 0, process_cpu = 0, floor_cpu = 0, same_cpu = 0;
    size_t heap_first = 0, heap_last = 0, bytes = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        using qm::bench::Connection, qm::bench::Request;
        plains.push_back(
            qm::bench::plain_transfers_ms(sim.proxy(), addresses, Connection::new_each, Request::libcurl_default));
        const double floor_cpu_start = process_cpu_ms();
        reuseds.push_back(
            qm::bench::plain_transfers_ms(sim.proxy(), addresses, Connection::kept, Request::libcurl_default));
        floor_cpu += process_cpu_ms() - floor_cpu_start;
        const double same_cpu_start = process_cpu_ms();
        sames.push_back(
            qm::bench::plain_transfers_ms(sim.proxy(), addresses, Connection::kept, Request::as_fetch_page));
        same_cpu += process_cpu_ms() - same_cpu_start;
        fetch_onlys.push_back(fetch_page_ms(web, item));
        sim.clear_log();
        state.ResumeTiming();

        qm::RunContext run(web, regex);
        run.seed_random_from_clock = false;
        run.random.seed(1);
        const double cpu_start = thread_cpu_ms();
        const double process_cpu_start = process_cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        const qm::ItemResult result = qm::collect_item(kItemId, settings, run);
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        walls.push_back(wall);
        ratios.push_back(wall / reuseds.back());
        ratios_new.push_back(wall / plains.back());
        ratios_same.push_back(wall / sames.back());
        cpu += thread_cpu_ms() - cpu_start;
        process_cpu += process_cpu_ms() - process_cpu_start;
        bytes = result.text.size();
        benchmark::DoNotOptimize(result);

        state.PauseTiming();
        sim.clear_log();
        const size_t heap = mallinfo2().uordblks;
        // The first runs fill caches and pools (malloc's per-thread caches,
        // reusable fetch handles); growth counts from the end of them.
        if (++runs == kWarmUpRuns) heap_first = heap;
        heap_last = heap;
        state.ResumeTiming();
    }
    sim.stop();
    if (bytes == 0) state.SkipWithError("the item yielded no text");

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["wall_ms"] = median(walls);
    state.counters["floor_ms"] = median(reuseds);
    state.counters["ratio_floor"] = median(ratios);
    state.counters["plain_new_ms"] = median(plains);
    state.counters["ratio_new"] = median(ratios_new);
    state.counters["cpu_ratio_floor"] = process_cpu / floor_cpu;
    state.counters["floor_same_ms"] = median(sames);
    state.counters["ratio_floor_same"] = median(ratios_same);
    state.counters["cpu_ratio_floor_same"] = process_cpu / same_cpu;
    state.counters["fetch_only_ms"] = median(fetch_onlys);
    state.counters["cpu_per_page_ms"] = cpu / runs / kPages;
    state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
    // Heap in use (all arenas, the simulator's threads included) after each run.
    state.counters["heap_growth_per_run_kb"] =
        (static_cast<double>(heap_last) - static_cast<double>(heap_first)) / 1024.0 /
        std::max(1, runs - kWarmUpRuns);
    state.counters["text_kb"] = bytes / 1024.0;
}
BENCHMARK(BM_CollectItem)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

}  // namespace

void BM_CollectItemWithStore(benchmark::State& state) {
    qm::sim::MarketSim sim(fixture());
    if (!sim.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    qm::WebAccess web;
    web.set_default_proxy(sim.proxy());
    qm::RegexInstances regex;
    qm::CollectSettings settings;
    settings.page_limit = kPages;
    settings.min_chars = 5;
    settings.content_shuffle = true;
    settings.template_text = qm::utf8_to_gbk("【#买家#】#日期# #颜色# #尺码#：#评论#\r\n#分隔##买家#说：#评论#\r\n");
    settings.output_pattern = "/nonexistent/*.txt";

    std::string dir = (std::filesystem::temp_directory_path() / "qm-store-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    struct Run {
        double wall_ms, cpu_ms;
        std::string text;
    };
    const auto collect = [&](qm::ReviewStore* store) {
        qm::RunContext run(web, regex);
        run.seed_random_from_clock = false;
        run.store = store;
        // The same draws both ways: the store must not change the text.
        run.random.seed(1);
        const double cpu_start = thread_cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        qm::ItemResult result = qm::collect_item(kItemId, settings, run);
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double cpu = thread_cpu_ms() - cpu_start;
        sim.clear_log();
        return Run{wall, cpu, std::move(result.text)};
    };
    // Medians: on a shared machine a single slow run says little.
    std::vector<double> plain_wall, store_wall, plain_cpu, store_cpu;
    std::string plain_text, store_text;
    int file = 0;
    for (auto _ : state) {
        Run plain = collect(nullptr);
        state.PauseTiming();
        const std::filesystem::path path = std::filesystem::path(dir) / ("reviews" + std::to_string(file++) + ".db");
        qm::ReviewStore store(path);
        if (!store.open()) {
            state.SkipWithError("the store did not open");
            break;
        }
        state.ResumeTiming();
        Run stored = collect(&store);
        plain_wall.push_back(plain.wall_ms);
        plain_cpu.push_back(plain.cpu_ms);
        store_wall.push_back(stored.wall_ms);
        store_cpu.push_back(stored.cpu_ms);
        plain_text = std::move(plain.text);
        store_text = std::move(stored.text);
    }
    std::filesystem::remove_all(dir);
    if (plain_text.empty() || plain_text != store_text) state.SkipWithError("the texts differ");
    const double pw = median(plain_wall), sw = median(store_wall), pc = median(plain_cpu), sc = median(store_cpu);
    state.counters["plain_ms"] = pw;
    state.counters["store_ms"] = sw;
    state.counters["store_cost_pct"] = pw > 0 ? (sw - pw) / pw * 100 : 0;
    // The collector's own thread: what the store adds to its work.
    state.counters["plain_cpu_ms"] = pc;
    state.counters["store_cpu_ms"] = sc;
}
BENCHMARK(BM_CollectItemWithStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(24);

BENCHMARK_MAIN();
