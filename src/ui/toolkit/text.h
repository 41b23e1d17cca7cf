#pragma once
// The interface's texts: every text shown is a message key translated at display. The shell hands
// its language table in at start; until then (and in tests that set nothing) keys show as they are.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mf::ui {

using TextArg = std::pair<std::string_view, std::string_view>;

struct TextSource {
    std::function<std::string(std::string_view key)> translate;
    std::function<std::string(std::string_view key, std::span<const TextArg> args)> tr_args;
    // A text with a count "{n}" in the plural form the language uses for n.
    std::function<std::string(std::string_view key, std::uint64_t n)> tr_count;
    // Switches the language the texts above answer in (one of the eight codes).
    std::function<void(std::string_view code)> set_language;
};
void set_text_source(TextSource source);
// The code points of UTF-8 text (bytes that do not decode are skipped), and one code point
// appended as UTF-8.
std::vector<char32_t> code_points(std::string_view text);
void append_utf8(std::string& out, char32_t c);

std::string translate(std::string_view key);
std::string tr_args(std::string_view key, std::initializer_list<TextArg> args);
std::string tr_count(std::string_view key, std::uint64_t n);
// The language picked in the settings: every text translated after this call speaks it.
void set_language(std::string_view code);

}  // namespace mf::ui
