// The table export of 100,000 stored reviews (5,000 items' pages of 20, each
// record kept whole as a Taobao page gives it), as CSV and as JSON Lines,
// written to a file. Counters: reviews, mb (the file), target under 1,000 ms
// per export.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "store/review_export.h"
#include "store/review_store.h"
#include "text/gbk.h"

namespace {

// Counts for the shared store: 50 items × 100 pages × 20 records gives the 100,000 reviews each
// export reads.
constexpr int kItems = 50;
constexpr int kPagesPerItem = 100;
constexpr int kPageSize = 20;

// Builds the store once on disk in its own temporary folder, and keeps the item IDs in insertion
// order for the exports to walk.
struct StoreFixture {
    std::filesystem::path dir;
    std::unique_ptr<qm::ReviewStore> store;
    std::vector<std::string> ids;

    StoreFixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-export-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        store = std::make_unique<qm::ReviewStore>(dir / "reviews.db");
        store->open();
        for (int i = 0; i < kItems; ++i) {
            const std::string id = std::to_string(60000000 + i);
            ids.push_back(id);
            const qm::StoredItem item{id, 0, "7001", qm::utf8_to_gbk("基准 商品 标题 ") + std::to_string(i), {}};
            for (int page = 1; page <= kPagesPerItem; ++page) {
                std::vector<qm::StoredRecord> records;
                for (int r = 0; r < kPageSize; ++r) {
                    // Review number within the item, running on across pages: page 3, r 5 gives
                    // 45. Each item's keys run id:0 to id:1999, so the same keys repeat under
                    // every item.
                    const int n = (page - 1) * kPageSize + r;
                    qm::StoredRecord record;
                    record.key = "id:" + std::to_string(n);
                    record.page = page;
                    record.buyer = qm::utf8_to_gbk("买***") + std::to_string(n % 97);
                    record.date = "2024-05-06 12:00:00";
                    // Content is stored as GBK bytes around ASCII digits, with a CRLF and HTML
                    // entities inside, so the export has line breaks and escapes to deal with.
                    record.content = qm::utf8_to_gbk("第") + std::to_string(n) +
                                     qm::utf8_to_gbk("条评论，质量很好，颜色正，尺码标准，物流很快。\r\n会回购的&quot;好评&quot;");
                    // The attributes embed the content and buyer text unchanged, so each stored
                    // record holds the same text twice.
                    record.attributes = "{\"append\":null,\"aucNumId\":" + id + ",\"auction\":{\"sku\":\"" +
                                        qm::utf8_to_gbk(n % 2 ? "颜色分类:黑色&nbsp&nbsp尺码:XL" : "颜色分类:白色&nbsp&nbsp尺码:M") +
                                        "\",\"title\":\"\"},\"content\":\"" + record.content +
                                        "\",\"date\":\"2024-05-06\",\"rateId\":" + std::to_string(n) +
                                        ",\"user\":{\"nick\":\"" + record.buyer + "\"},\"validscore\":1}";
                    records.push_back(std::move(record));
                }
                // The second field of the page status is true only on page 100, the last page of
                // each item.
                store->save_page(item, 0, page, records, {true, page == kPagesPerItem, page + 1, ""});
            }
        }
    }
    // The store is reset before the folder is removed, so it is gone before its database file is
    // deleted.
    ~StoreFixture() {
        store.reset();
        std::filesystem::remove_all(dir);
    }
};

// A function-local static, so the fixture is built only on the first call and both format runs
// export the same store. It is destroyed at program exit, after the benchmarks.
StoreFixture& shared_store() {
    static StoreFixture fixture;
    return fixture;
}

void BM_Export(benchmark::State& state) {
    StoreFixture& fixture = shared_store();
    // Argument 0 selects CSV; any other value selects JSON Lines.
    const auto format = state.range(0) == 0 ? qm::ExportFormat::csv : qm::ExportFormat::jsonl;
    const std::filesystem::path file = fixture.dir / (format == qm::ExportFormat::csv ? "out.csv" : "out.jsonl");
    qm::ExportCounts counts;
    size_t bytes = 0;
    for (auto _ : state) {
        // The counts are filled by each export, and the reported figure comes from the last
        // iteration.
        const std::string table = qm::export_reviews(*fixture.store, fixture.ids, format, &counts);
        // Binary mode writes the bytes unchanged, so the file size equals table.size().
        std::ofstream(file, std::ios::binary).write(table.data(), static_cast<std::streamsize>(table.size()));
        bytes = table.size();
    }
    state.counters["reviews"] = counts.reviews;
    // Decimal megabytes: 25,000,000 bytes shows as 25.
    state.counters["mb"] = bytes / 1e6;
}
// Five fixed iterations timed in real time, because the file write is part of the measured work.
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
