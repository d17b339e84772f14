// quillmere-harvest: the item-ID harvests of the harvesting windows without a
// window, for scripting and servers.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "harvest_keyword.h"
#include "program_info.h"

namespace {

constexpr int kExitBadArguments = 64;

constexpr const char* kUsage = "usage: quillmere-harvest --keyword [--settings FILE] [--proxy HOST:PORT] | --help | --version\n";

struct Options {
    bool keyword = false;
    bool help = false;
    std::optional<std::string> settings_path;  // UTF-8
    std::optional<std::string> proxy;
};

std::optional<Options> parse_arguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--keyword") {
            options.keyword = true;
        } else if (arg == "--help") {
            options.help = true;
        } else if ((arg == "--settings" || arg == "--proxy") && i + 1 < argc && argv[i + 1][0] != '\0') {
            (arg == "--settings" ? options.settings_path : options.proxy) = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    if (!options.keyword && !options.help) return std::nullopt;
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    if (qm::answer_version(argc, argv, "quillmere-harvest")) return 0;
    const std::optional<Options> options = parse_arguments(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return kExitBadArguments;
    }
    if (options->help) {
        std::cout << kUsage;
        return 0;
    }
    return qm::run_keyword_harvest(options->settings_path, options->proxy);
}
