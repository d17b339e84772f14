#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace qm {

// Sets HOME for one test and puts the old value back.
class ScopedHome {
public:
    explicit ScopedHome(const char* home) {
        if (const char* old = std::getenv("HOME")) old_ = old;
        ::setenv("HOME", home, 1);
    }
    ~ScopedHome() {
        if (old_)
            ::setenv("HOME", old_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::optional<std::string> old_;
};

}  // namespace qm
