#pragma once
// Small text helpers every layer shares.
#include <string_view>

namespace mf::base {

// The C locale's white space: space, tab, line feed, carriage return, form feed, vertical tab.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// `s` without the white space at either end.
constexpr std::string_view trim_blank(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

}  // namespace mf::base
