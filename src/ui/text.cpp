#include "ui/text.h"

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

}  // namespace mf::ui
