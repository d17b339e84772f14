#pragma once

// What the fuzz targets share: their input cut into fields, and a check that
// aborts, which both libFuzzer and the smoke driver report with the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace qm::fuzz {

// The fields of an input are separated by lines "@@", so a corpus file
// reads as its fields one below the other. Missing fields are empty.
inline std::vector<std::string_view> fields(const uint8_t* data, size_t size, size_t count) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const size_t at = rest.find("\n@@\n");
        if (at == std::string_view::npos) break;
        out.push_back(rest.substr(0, at));
        rest.remove_prefix(at + 4);
    }
    out.push_back(rest);
    out.resize(count);
    return out;
}

// A small number from a field's first bytes, for the options of a call.
inline unsigned option_bits(std::string_view field) {
    unsigned bits = 0;
    for (size_t i = 0; i < field.size() && i < 4; ++i) bits = bits << 8 | static_cast<unsigned char>(field[i]);
    return bits;
}

}  // namespace qm::fuzz

#define QM_FUZZ_CHECK(condition)                                                   \
    do {                                                                           \
        if (!(condition)) {                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                          \
        }                                                                          \
    } while (0)
