// quillmere-harvest: the item-ID harvests of the harvesting windows without
// a window, for scripting and servers.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "harvest_options.h"
#include "harvest_shop.h"

namespace {

constexpr int kExitBadArguments = 64;

constexpr const char* kUsage =
    "usage: quillmere-harvest --shop [--settings FILE] [--proxy HOST:PORT]\n"
    "       quillmere-harvest --help\n"
    "\n"
    "  --shop      harvest the item IDs of the shop in the section [店铺采] of the\n"
    "              settings file into the file named there\n"
    "  --settings  the settings file (default: the window program's)\n"
    "  --proxy     the HTTP proxy (default: 代理 of the section [网络])\n"
    "\n"
    "Exit status: 0 after a harvest (also one stopped with Ctrl-C), 1 when the\n"
    "shop's pages could not be read, 2 when the shop address or the output file\n"
    "allowed no harvest, 64 for bad arguments.\n";

enum class Mode { none, help, shop };

struct Arguments {
    Mode mode = Mode::none;
    qm::HarvestOptions options;
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
    Arguments parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--shop" || arg == "--help") && parsed.mode == Mode::none) {
            parsed.mode = arg == "--shop" ? Mode::shop : Mode::help;
        } else if ((arg == "--settings" || arg == "--proxy") && i + 1 < argc && argv[i + 1][0] != '\0') {
            (arg == "--settings" ? parsed.options.settings_path : parsed.options.proxy) = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    if (parsed.mode == Mode::none) return std::nullopt;
    return parsed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = parse_arguments(argc, argv);
    if (!arguments) {
        std::cerr << kUsage;
        return kExitBadArguments;
    }
    switch (arguments->mode) {
    case Mode::help:
        std::cout << kUsage;
        return 0;
    case Mode::shop:
        return qm::run_shop_harvest(arguments->options, argc, argv);
    case Mode::none:
        break;
    }
    return kExitBadArguments;
}
