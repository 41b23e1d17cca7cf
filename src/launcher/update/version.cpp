#include "launcher/update/version.h"

#include <algorithm>

#include "base/text.h"

namespace mf::launcher {
namespace {

uint64_t piece_number(std::string_view p) {
    p = base::trim_blank(p);
    if (!p.empty() && p.front() == '+') p.remove_prefix(1);
    uint64_t v = 0;
    for (char c : p) {
        if (c < '0' || c > '9') return 0;
        const uint64_t digit = uint64_t(c - '0');
        if (v > (UINT64_MAX - digit) / 10) return 0;
        v = v * 10 + digit;
    }
    return v;
}

}  // namespace

std::vector<uint64_t> version_numbers(std::string_view text) {
    std::vector<uint64_t> out;
    for (;;) {
        const size_t dot = text.find('.');
        out.push_back(piece_number(text.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return out;
}

bool version_is_newer(std::string_view offered, std::string_view own) {
    const auto a = version_numbers(offered);
    const auto b = version_numbers(own);
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
}

}  // namespace mf::launcher
