#pragma once
// The built programs, for tests that run them as a user would.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// Starts a program in the background with these arguments, its standard
// error in `err` and no input or output otherwise, so a test can interrupt
// it; -1 when it could not be started. The child makes only exec-safe calls.
inline pid_t start_built_program(const char* name, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& err) {
    const std::string path = built_program(name).string();
    const std::string err_path = err.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(name));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(err_fd, 2);
        dup2(null_fd, 1);
        dup2(null_fd, 0);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

}  // namespace qm::test
