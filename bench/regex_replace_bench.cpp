// The user's replacement rule in regular-expression mode over one 1 MiB
// review, beside a plain memchr scan of the same bytes for the same letter as
// the yardstick; the rule should cost at most 20 times the scan. Also times a
// pattern that backtracks at every position, which the work budget of one
// replace stops.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "text/gbk.h"
#include "text/regex_object.h"
#include "text/text_primitives.h"

namespace {

// A long review as buyers write them: Chinese words and full-width
// punctuation with English words in between (GBK).
const std::string& review() {
    static const std::string text = [] {
        std::vector<std::string> words;
        for (const char* s : {"质量", "很好", "非常", "满意", "物流", "速度", "快", "包装", "精美", "颜色", "和图片",
                              "一样", "穿着", "舒服", "性价比", "高", "客服", "态度", "好评", "下次", "还会",
                              "再来", "，", "。", "！", " a bag ", " nice and soft ", " OK ", " Made in China ",
                              " 5 stars "})
            words.push_back(qm::utf8_to_gbk(s));
        std::mt19937 rng(7);
        std::string s;
        while (s.size() < (1u << 20)) s += words[rng() % words.size()];
        return s;
    }();
    return text;
}

size_t memchr_count(const std::string& text, char c) {
    size_t n = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)))) != nullptr) {
        ++n;
        ++p;
    }
    return n;
}

void BM_RegexReplace(benchmark::State& state) {
    const std::string& text = review();
    qm::RegexObject re;
    re.set_pattern("a");
    for (auto _ : state) benchmark::DoNotOptimize(re.replace(text, "b"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RegexReplace)->Unit(benchmark::kMillisecond);

void BM_MemchrScan(benchmark::State& state) {
    const std::string& text = review();
    for (auto _ : state) benchmark::DoNotOptimize(memchr_count(text, 'a'));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MemchrScan)->Unit(benchmark::kMillisecond);

// Exponential backtracking at every position of a 38 KB review: each attempt
// stays within the per-attempt limits, the budget of the whole replace ends it.
void BM_RunawayRule(benchmark::State& state) {
    std::string text;
    while (text.size() < 38 * 1024) text += std::string(16, 'a') + " ";
    qm::RegexObject re;
    re.set_pattern("(?:a+)+x|.");
    for (auto _ : state) {
        const std::string out = re.replace(text, "b");
        if (out != text) state.SkipWithError("the runaway rule was applied");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RunawayRule)->Unit(benchmark::kMillisecond);

// Keeps each run's throughput so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) rates[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string& text = review();
    qm::RegexObject re;
    re.set_pattern("a");
    const size_t hits = memchr_count(text, 'a') + memchr_count(text, 'A');
    if (re.replace(text, "b") != qm::replace_text(text, "a", "b", false)) {
        std::cerr << "the regex rule differs from a plain replacement\n";
        return 1;
    }
    std::cout << "review: " << text.size() << " bytes, " << hits << " letters a\n";

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // With --benchmark_repetitions only the aggregates may be reported: use the median.
    auto rate = [&](const std::string& name) {
        auto it = reporter.rates.find(name);
        if (it == reporter.rates.end()) it = reporter.rates.find(name + "_median");
        return it == reporter.rates.end() ? 0.0 : it->second;
    };
    const double rule = rate("BM_RegexReplace");
    const double scan = rate("BM_MemchrScan");
    if (rule > 0 && scan > 0) {
        const double times = scan / rule;
        std::cout << "regex rule: " << text.size() / rule * 1e3 << " ms, memchr scan: " << text.size() / scan * 1e3
                  << " ms, " << times << " times the scan" << (times <= 20 ? " (target 20 met)" : " (above target 20)")
                  << "\n";
    }
    return 0;
}
