#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

TextSource& source() {
    static TextSource s;
    return s;
}

}  // namespace

void set_text_source(TextSource s) {
    source() = std::move(s);
}

std::string translate(std::string_view key) {
    return source().translate ? source().translate(key) : std::string(key);
}

std::string tr_args(std::string_view key, std::initializer_list<TextArg> args) {
    if (!source().tr_args) return std::string(key);
    return source().tr_args(key, std::span<const TextArg>(args.begin(), args.size()));
}

std::string tr_count(std::string_view key, std::uint64_t n) {
    if (source().tr_count) return source().tr_count(key, n);
    const std::string count = std::to_string(n);
    return tr_args(key, {{"n", count}});
}

void set_language(std::string_view code) {
    if (source().set_language) source().set_language(code);
}

std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = uint8_t(s[i]);
        const int n = c < 0x80             ? 1
                      : (c & 0xE0) == 0xC0 ? 2
                      : (c & 0xF0) == 0xE0 ? 3
                      : (c & 0xF8) == 0xF0 ? 4
                                           : 0;
        if (n == 0 || i + size_t(n) > s.size()) {
            ++i;
            continue;
        }
        char32_t cp = n == 1 ? c : char32_t(c & (0x7F >> n));
        for (int k = 1; k < n; ++k)
            cp = cp << 6 | char32_t(uint8_t(s[i + size_t(k)]) & 0x3F);
        out.push_back(cp);
        i += size_t(n);
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace mf::ui
