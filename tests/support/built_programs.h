#pragma once
// The built programs, for tests that run them as a user would.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qm::test {

// The build puts the test programs in tests/ and the programs in src/app/.
inline std::filesystem::path built_program(const char* name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "app" / name;
}

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with its output in two files and no input; its exit status.
inline int run_built_program(const char* name, const std::string& arguments, const std::filesystem::path& out,
                             const std::filesystem::path& err) {
    const std::string command = built_program(name).string() + " " + arguments + " >" + out.string() + " 2>" +
                                err.string() + " </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qm::test
