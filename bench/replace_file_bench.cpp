// One output file replaced whole in a folder that already holds 0, 1,000 or
// 10,000 other files, as a long collection run fills its output folder. The
// write looks over the folder for what killed writes left, so its cost grows
// with the folder; the figure shows by how much beside the write and sync.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/replace_file.h"

namespace {

namespace fs = std::filesystem;

void BM_ReplaceOutputFile(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "qm-replace-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = pattern;
    for (int i = 0; i < state.range(0); ++i) std::ofstream(dir / ("商品" + std::to_string(i) + ".txt")) << "x";
    const std::string text(20000, 'r');  // about one item's reviews
    for (auto _ : state) {
        const qm::WriteResult result = qm::replace_file(dir / "target.txt", text);
        if (!result.ok) state.SkipWithError("write failed");
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ReplaceOutputFile)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
