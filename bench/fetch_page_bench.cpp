// 500 sequential fetch_page calls of a 30 KiB page from the simulated
// marketplace, next to 500 plain libcurl transfers of the same page with the
// same connection policy (one handle, its connection kept): the request, the
// transfer's set-up and the wait should cost next to nothing. The plain
// transfers run twice: with libcurl's own few headers, and with the very
// header lines fetch_page sends (user agent, Accept, Referer, cache lines),
// which libcurl and the simulator take real time to write and read.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "market_sim.h"
#include "plain_transfers.h"
#include "web/request_headers.h"
#include "web/web_access.h"

namespace {

constexpr int kTransfers = 500;
const std::string kAddress = "http://item.taobao.com/__sim/body?size=30720";

qm::sim::MarketSim* g_sim = nullptr;
double g_fetch_seconds = 0, g_curl_seconds = 0, g_same_seconds = 0;
// The process's CPU time in the best round of each (the simulator included):
// what a busy machine moves least.
double g_fetch_cpu = 0, g_curl_cpu = 0, g_same_cpu = 0;

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_FetchPage(benchmark::State& state) {
    qm::WebAccess web;
    web.set_default_proxy(g_sim->proxy());
    for (auto _ : state) {
        const double cpu_start = process_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTransfers; ++i) {
            std::string page = web.fetch_page(kAddress);
            if (page.size() != 30720) state.SkipWithError("short page");
            benchmark::DoNotOptimize(page);
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = process_cpu_seconds() - cpu_start;
        if (g_fetch_seconds == 0 || took < g_fetch_seconds) g_fetch_seconds = took;
        if (g_fetch_cpu == 0 || cpu < g_fetch_cpu) g_fetch_cpu = cpu;
    }
}

// `same_headers`: the header lines fetch_page sends, byte for byte.
void plain_curl(benchmark::State& state, bool same_headers, double& best_seconds, double& best_cpu) {
    const std::string proxy = "http://" + g_sim->proxy();
    curl_slist* list = same_headers ? qm::bench::fetch_page_header_list(kAddress) : nullptr;
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        const double cpu_start = process_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTransfers; ++i) {
            std::string page;
            curl_easy_setopt(easy, CURLOPT_URL, kAddress.c_str());
            curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &page);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            if (same_headers) {
                curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(qm::kUserAgent).c_str());
                curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
            }
            curl_easy_perform(easy);
            if (page.size() != 30720) state.SkipWithError("short page");
            benchmark::DoNotOptimize(page);
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = process_cpu_seconds() - cpu_start;
        curl_easy_cleanup(easy);
        if (best_seconds == 0 || took < best_seconds) best_seconds = took;
        if (best_cpu == 0 || cpu < best_cpu) best_cpu = cpu;
    }
    curl_slist_free_all(list);
}

void BM_PlainCurl(benchmark::State& state) { plain_curl(state, false, g_curl_seconds, g_curl_cpu); }
void BM_PlainCurlSameHeaders(benchmark::State& state) { plain_curl(state, true, g_same_seconds, g_same_cpu); }

// Seven rounds each, alternating, and the best round of each counts: the
// machine is shared, and one stray pause would swamp the difference.
constexpr int kRounds = 7;
int register_rounds() {
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("BM_FetchPage", BM_FetchPage)->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PlainCurl", BM_PlainCurl)->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PlainCurlSameHeaders", BM_PlainCurlSameHeaders)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    qm::sim::MarketSim sim;
    if (!sim.start()) return 1;
    g_sim = &sim;
    register_rounds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The target compares like with like: the same request bytes on the same
    // kept connection. libcurl's own default request is shorter, and the
    // header lines fetch_page must send cost the client and the server time.
    if (g_same_seconds > 0 && g_same_cpu > 0)
        std::printf("best of %d rounds: fetch_page x%d: %.3f s, plain libcurl sending the same request on a kept "
                    "connection: %.3f s, ratio %.3f (target <= 1.05); process CPU, simulator included: %.1f vs "
                    "%.1f us a page, ratio %.3f\n",
                    kRounds, kTransfers, g_fetch_seconds, g_same_seconds, g_fetch_seconds / g_same_seconds,
                    g_fetch_cpu * 1e6 / kTransfers, g_same_cpu * 1e6 / kTransfers, g_fetch_cpu / g_same_cpu);
    if (g_curl_seconds > 0 && g_curl_cpu > 0)
        std::printf("plain libcurl with its own default headers: %.3f s, ratio %.3f; process CPU %.1f us a page, "
                    "ratio %.3f\n",
                    g_curl_seconds, g_fetch_seconds / g_curl_seconds, g_curl_cpu * 1e6 / kTransfers,
                    g_fetch_cpu / g_curl_cpu);
    sim.stop();
    return 0;
}
