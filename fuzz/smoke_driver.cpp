// Runs a fuzz target without libFuzzer, as a short test: every file of the
// corpus folder given, then random changes of them for a few seconds
// (QM_FUZZ_SECONDS, default 3) from a fixed seed. An input that fails is
// written to fuzz-failure-<target> in the working folder; give that file
// to the target alone to run it again.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Present in sanitizer builds: called before a sanitizer ends the program.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

const std::string* current = nullptr;  // the input being run
std::string failure_path;

// Writes the input in hand where the user can find it; only calls that are
// safe in a signal handler.
void save_current() {
    if (!current) return;
    const int fd = ::open(failure_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    ssize_t ignored = ::write(fd, current->data(), current->size());
    (void)ignored;
    ::close(fd);
    const char note[] = "the failing input is in fuzz-failure-*\n";
    ignored = ::write(STDERR_FILENO, note, sizeof note - 1);
}

extern "C" void on_fatal_signal(int signal) {
    save_current();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void run(const std::string& input) {
    current = &input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    current = nullptr;
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One random change, of the kinds that find faults in parsers: bytes
// flipped, inserted, removed or repeated, a piece of another input spliced
// in, a byte that matters to text (a GBK lead byte, a marker character).
void mutate(std::string& s, const std::vector<std::string>& corpus, std::mt19937_64& rng) {
    static const char special[] = {'\0', '\n', '\r', '&', ';', '#', '[', ']', '=', '"', '\'', '\\', '|', '$',
                                   '(', ')', '*', '+', '?', '{', '}', '@', ' ', '\x80', '\x81', '\xA1', '\xFF'};
    auto pick = [&](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    switch (rng() % 7) {
    case 0:
        if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
        break;
    case 1:
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(pick(s.size() + 1)), special[pick(sizeof special)]);
        break;
    case 2:
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(pick(s.size() + 1)), static_cast<char>(rng()));
        break;
    case 3:
        if (!s.empty()) {
            const size_t at = pick(s.size());
            s.erase(at, 1 + pick(std::min<size_t>(16, s.size() - at)));
        }
        break;
    case 4:
        if (!s.empty()) {
            const size_t at = pick(s.size());
            const std::string piece = s.substr(at, 1 + pick(32));
            s.insert(pick(s.size() + 1), piece);
        }
        break;
    case 5:
        if (!corpus.empty()) {
            const std::string& other = corpus[pick(corpus.size())];
            if (!other.empty()) {
                const size_t at = pick(other.size());
                s.insert(pick(s.size() + 1), other.substr(at, 1 + pick(64)));
            }
        }
        break;
    default:
        if (!s.empty()) s[pick(s.size())] = special[pick(sizeof special)];
        break;
    }
    if (s.size() > 4096) s.resize(4096);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    failure_path = "fuzz-failure-" + name;
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) ::signal(signal, on_fatal_signal);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(save_current);

    std::vector<std::string> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());  // the same order every time
        } else {
            files.push_back(path);
        }
        for (const auto& file : files) corpus.push_back(slurp(file));
    }
    for (const std::string& input : corpus) run(input);
    // A single file given is a failure to run again: that is all.
    if (argc == 2 && !std::filesystem::is_directory(argv[1])) return 0;

    const char* seconds_text = std::getenv("QM_FUZZ_SECONDS");
    const double seconds = seconds_text ? std::atof(seconds_text) : 3.0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::mt19937_64 rng(0x5EED);
    long runs = 0;
    std::string input;
    while (std::chrono::steady_clock::now() < end) {
        // Chains of changes from a corpus input (or from nothing).
        input = corpus.empty() ? std::string() : corpus[rng() % corpus.size()];
        for (int n = 1 + static_cast<int>(rng() % 8); n > 0; --n) mutate(input, corpus, rng);
        run(input);
        ++runs;
    }
    std::printf("%s: %zu corpus inputs and %ld changed ones passed\n", name.c_str(), corpus.size(), runs);
    return 0;
}
