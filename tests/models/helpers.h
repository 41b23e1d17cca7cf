#pragma once
// Small builders shared by the model tests.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/panic.h"

namespace mf::models::test {

// The message of the panic `f` raises, or "" when it returns.
template <class F>
std::string panic_message(F&& f) {
    try {
        f();
    } catch (const mf::Panic& p) {
        return p.message();
    }
    return "";
}

struct Bytes {
    std::vector<std::byte> b;
    void u32(uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b.push_back(std::byte(v >> (8 * k)));
    }
    void f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void i8(int8_t v) { b.push_back(std::byte(uint8_t(v))); }
    void i16(int16_t v) {
        b.push_back(std::byte(uint8_t(uint16_t(v))));
        b.push_back(std::byte(uint8_t(uint16_t(v) >> 8)));
    }
    void u16(uint16_t v) {
        b.push_back(std::byte(uint8_t(v)));
        b.push_back(std::byte(uint8_t(v >> 8)));
    }
    void text(const char* s) {
        for (; *s; ++s)
            b.push_back(std::byte(*s));
    }
};

}  // namespace mf::models::test
