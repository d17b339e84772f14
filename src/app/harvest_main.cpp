// quillmere-harvest: the item-ID harvests of the harvesting windows without
// a window, for scripting and servers.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harvest_keyword.h"
#include "harvest_options.h"
#include "program_info.h"
#ifdef QM_HARVEST_SHOP
#include "harvest_shop.h"
#endif

namespace {

// Returned for every argument problem, for an unexpected mode, and when this build cannot offer
// --shop.
constexpr int kExitBadArguments = 64;

constexpr const char* kUsage =
    "usage: quillmere-harvest --keyword|--shop [--settings FILE] [--proxy HOST:PORT]\n"
    "       quillmere-harvest --help | --version\n"
    "\n"
    "  --keyword   harvest the item IDs of the keyword search in the section\n"
    "              [关键词采] of the settings file into the file named there\n"
    "  --shop      harvest the item IDs of the shop in the section [店铺采] into\n"
    "              the file named there (needs the browser module)\n"
    "  --settings  the settings file (default: the window program's)\n"
    "  --proxy     the HTTP proxy (default: 代理 of the section [网络])\n"
    "\n"
    "Ctrl-C is the stop press: the harvest ends after the entry or page in hand;\n"
    "a page still on its way is given up within half a second.\n"
    "\n"
    "The ID file is written whole at the end; a harvest that read nothing leaves\n"
    "the earlier file as it was.\n"
    "\n"
    "Exit status:\n"
    "  0    every page was read and the file written (also after Ctrl-C)\n"
    "  1    --shop: the shop's page count could not be read\n"
    "  2    the shop address or the output file allowed no harvest\n"
    "  3    harvested, but pages could not be read, the marketplace's check\n"
    "       ended the harvest, a shop list was longer than a listing page can\n"
    "       be, or the ID file could not be written\n"
    "  4    --shop: the browser engine cannot run here (the message says why\n"
    "       and what to do)\n"
    "  64   bad arguments\n";

// none stays until a mode flag is seen; parse_arguments rejects none, so main never runs a harvest
// without a mode.
enum class Mode { none, help, keyword, shop };

struct Arguments {
    Mode mode = Mode::none;
    qm::HarvestOptions options;
};

// Returns nullopt for any unknown argument, a second mode flag, --settings or --proxy without a
// non-empty value, or no mode at all; a repeated --settings or --proxy keeps the last value.
std::optional<Arguments> parse_arguments(int argc, char** argv) {
    Arguments parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Only the first mode flag is taken: in "--keyword --shop" the second fails this test and,
        // not being --settings or --proxy, ends the parse with nullopt.
        if ((arg == "--shop" || arg == "--keyword" || arg == "--help") && parsed.mode == Mode::none) {
            parsed.mode = arg == "--shop" ? Mode::shop : arg == "--keyword" ? Mode::keyword : Mode::help;
        } else if ((arg == "--settings" || arg == "--proxy") && i + 1 < argc && argv[i + 1][0] != '\0') {
            (arg == "--settings" ? parsed.options.settings_path : parsed.options.proxy) = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    if (parsed.mode == Mode::none) return std::nullopt;
    return parsed;
}

#ifndef QM_HARVEST_SHOP
// The shop harvest needs the windows' libraries and the browser engine, so it
// is a program of its own: beside this one in a build, in lib/quillmere once
// installed. Handing over to it keeps the keyword harvest free of them. The
// arguments go along unchanged, and so do the process, its Ctrl-C and its
// exit status.
int hand_over_to_shop_program(char** argv) {
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    // /proc/self/exe names the running program on Linux; when it cannot be read, only the path
    // fixed at build time remains.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        candidates.push_back(self.parent_path() / "quillmere-harvest-shop");
        // The installed layout: from the program's bin directory up one level into lib/quillmere.
        candidates.push_back(self.parent_path() / "../lib/quillmere/quillmere-harvest-shop");
    }
#ifdef QM_HARVEST_SHOP_PROGRAM
    candidates.emplace_back(QM_HARVEST_SHOP_PROGRAM);
#endif
    for (const std::filesystem::path& program : candidates) {
        // Candidates that are missing or not executable are skipped; the first executable one is
        // used.
        if (access(program.c_str(), X_OK) != 0) continue;
        // On success execv replaces this process, so the lines below run only when it failed; argv
        // goes unchanged, argv[0] included.
        execv(program.c_str(), argv);
        std::cerr << "quillmere-harvest: cannot start " << program.string() << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    std::cerr << "quillmere-harvest: built without the windows, so without --shop\n";
    return kExitBadArguments;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // --version is answered before parsing, so it needs no mode.
    if (qm::answer_version(argc, argv, "quillmere-harvest")) return 0;
    const std::optional<Arguments> arguments = parse_arguments(argc, argv);
    if (!arguments) {
        // Bad arguments print the usage on standard error with 64, while --help prints it on
        // standard output with 0.
        std::cerr << kUsage;
        return kExitBadArguments;
    }
    switch (arguments->mode) {
    case Mode::help:
        std::cout << kUsage;
        return 0;
    case Mode::keyword:
        return qm::run_keyword_harvest(arguments->options.settings_path, arguments->options.proxy);
    case Mode::shop:
#ifdef QM_HARVEST_SHOP
        // argc goes by reference because the shop harvest hands it on to the Qt application.
        return qm::run_shop_harvest(arguments->options, argc, argv);
#else
        return hand_over_to_shop_program(argv);
#endif
    case Mode::none:
        break;
    }
    return kExitBadArguments;
}
