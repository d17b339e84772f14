// A keyword harvest of 99 result pages of 40 entries, served by the simulated
// marketplace on loopback; beside it, in the same run, 99 plain libcurl
// transfers of the same pages through the same proxy on one kept-alive
// connection, as fetch_page keeps its connections (the floor), and the same
// transfers each on a connection of its own.
//
// Each run times them in turn, and the counters are medians over the runs,
// so that a moment when the shared machine is busy elsewhere does not decide
// the figure. harvest_ms (the whole harvest: file, pages, entries, closing
// message); floor_ms (the plain transfers on one connection); ratio_floor
// (the median of each run's harvest over that run's floor, target <= 1.1);
// cpu_ratio_floor (the same for the process's CPU time, simulator included:
// what a busy machine moves least); plain_new_ms and ratio_new (the plain
// transfers on new connections);
// fetch_only_ms (the same pages through fetch_page alone); ids (item IDs
// written per harvest, 3960); file_ms (the same ID file written again beside
// it with the harvest's own call, flushed to disk as the harvest flushes it:
// the disk's share, which no network floor holds) and ratio_floor_with_file
// (the harvest over the floor plus that write); floor_same_ms,
// ratio_floor_same and ratio_floor_same_with_file (the same with the floor's
// transfers sending the very request fetch_page sends, whose header lines
// cost the client and the server real time).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "harvest/id_file.h"
#include "harvest/keyword_harvest.h"
#include "market_sim.h"
#include "plain_transfers.h"
#include "settings/keyword_window_settings.h"
#include "text/gbk.h"
#include "web/web_access.h"
#include "window/control_store.h"
#include "window/message_box.h"

namespace {

constexpr int kPages = qm::kMaxKeywordPages;
constexpr int kPerPage = 40;
constexpr int kRuns = 31;

qm::sim::Fixture fixture() {
    qm::sim::Fixture f;
    qm::sim::Search search;
    search.keyword = "女装";
    search.per_page = kPerPage;
    for (int i = 0; i < kPages * kPerPage; ++i) search.item_ids.push_back(std::to_string(600000000001LL + i));
    f.searches.push_back(std::move(search));
    return f;
}

class SilentMessages : public qm::MessageBoxes {
public:
    qm::MessageAnswer show_message(std::string_view, std::string_view, qm::MessageIcon,
                                   qm::MessageButtons) override {
        return qm::MessageAnswer::ok;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The whole process's CPU time (the simulator included): a busy machine
// stretches wall times far more than it moves this.
double process_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The result page addresses, in the order the harvest asks for them.
std::vector<std::string> result_addresses() {
    std::vector<std::string> addresses;
    for (int page = 1; page <= kPages; ++page)
        addresses.push_back(qm::keyword_search_address(qm::utf8_to_gbk("女装"), "renqi-desc", page));
    return addresses;
}

// The same pages through fetch_page alone: what the page fetcher adds.
double fetch_page_ms(qm::WebAccess& web) {
    size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int page = 1; page <= kPages; ++page)
        bytes += web.fetch_page(qm::keyword_search_address(qm::utf8_to_gbk("女装"), "renqi-desc", page)).size();
    benchmark::DoNotOptimize(bytes);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_KeywordHarvest(benchmark::State& state) {
    qm::sim::MarketSim sim(fixture());
    if (!sim.start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    qm::WebAccess web;
    web.set_default_proxy(sim.proxy());
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "qm_keyword_bench_ids.txt";

    qm::ControlStore window;
    qm::apply_keyword_window_initial_values(window);
    window.set_text(qm::keyword_controls::page_count(), std::to_string(kPages));
    window.set_text(qm::keyword_controls::output_path(), qm::utf8_to_gbk(out.string()));
    SilentMessages messages;
    qm::KeywordHarvest harvest({window, messages, web});

    const std::filesystem::path again = std::filesystem::temp_directory_path() / "qm_keyword_bench_ids_again.txt";
    const std::vector<std::string> addresses = result_addresses();
    std::vector<double> harvest_ms, floor_ms, floor_same_ms, plain_new_ms, fetch_only_ms, cpu_ratios, file_ms;
    int ids = 0;
    for (auto _ : state) {
        state.PauseTiming();
        using qm::bench::Connection, qm::bench::Request;
        const double floor_cpu_start = process_cpu_ms();
        floor_ms.push_back(
            qm::bench::plain_transfers_ms(sim.proxy(), addresses, Connection::kept, Request::libcurl_default));
        const double floor_cpu = process_cpu_ms() - floor_cpu_start;
        floor_same_ms.push_back(
            qm::bench::plain_transfers_ms(sim.proxy(), addresses, Connection::kept, Request::as_fetch_page));
        plain_new_ms.push_back(
            qm::bench::plain_transfers_ms(sim.proxy(), addresses, Connection::new_each, Request::libcurl_default));
        fetch_only_ms.push_back(fetch_page_ms(web));
        sim.clear_log();
        state.ResumeTiming();

        const double cpu_start = process_cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        harvest.click_harvest();
        harvest_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu_ratios.push_back((process_cpu_ms() - cpu_start) / floor_cpu);
        ids = harvest.last_summary().ids_written;

        state.PauseTiming();
        std::ifstream written(out, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
        const auto file_start = std::chrono::steady_clock::now();
        if (!qm::write_id_file(qm::utf8_to_gbk(again.string()), bytes).ok) state.SkipWithError("no second ID file");
        file_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - file_start).count());
        // The two flushed writes leave the disk's journal busy for a while
        // after them; the next run's first timed transfers would pay for it.
        ::sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        sim.clear_log();
        state.ResumeTiming();
    }
    sim.stop();
    std::filesystem::remove(out);
    std::filesystem::remove(again);
    if (ids != kPages * kPerPage) state.SkipWithError("the harvest missed results");

    state.counters["harvest_ms"] = median(harvest_ms);
    state.counters["floor_ms"] = median(floor_ms);
    state.counters["plain_new_ms"] = median(plain_new_ms);
    state.counters["fetch_only_ms"] = median(fetch_only_ms);
    state.counters["file_ms"] = median(file_ms);
    state.counters["floor_same_ms"] = median(floor_same_ms);
    std::vector<double> ratios_floor, ratios_new, ratios_with_file, ratios_same, ratios_same_with_file;
    for (size_t i = 0; i < harvest_ms.size(); ++i) {
        ratios_floor.push_back(harvest_ms[i] / floor_ms[i]);
        ratios_same.push_back(harvest_ms[i] / floor_same_ms[i]);
        if (i < file_ms.size()) ratios_same_with_file.push_back(harvest_ms[i] / (floor_same_ms[i] + file_ms[i]));
        ratios_new.push_back(harvest_ms[i] / plain_new_ms[i]);
        if (i < file_ms.size()) ratios_with_file.push_back(harvest_ms[i] / (floor_ms[i] + file_ms[i]));
    }
    state.counters["ratio_floor_with_file"] = median(ratios_with_file);
    state.counters["ratio_floor_same"] = median(ratios_same);
    state.counters["ratio_floor_same_with_file"] = median(ratios_same_with_file);
    state.counters["ratio_floor"] = median(ratios_floor);
    state.counters["ratio_new"] = median(ratios_new);
    state.counters["cpu_ratio_floor"] = median(cpu_ratios);
    state.counters["ids"] = ids;
}
BENCHMARK(BM_KeywordHarvest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

}  // namespace

BENCHMARK_MAIN();
