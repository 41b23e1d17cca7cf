#include "game/records/text.h"

#include <mutex>

namespace mf::game {
namespace {

struct Translator {
    std::mutex mutex;
    std::function<std::string(std::string_view)> fn;
};

Translator& translator() {
    static Translator t;
    return t;
}

}  // namespace

void set_translator(std::function<std::string(std::string_view key)> translate) {
    Translator& t = translator();
    std::lock_guard lock(t.mutex);
    t.fn = std::move(translate);
}

std::string translate_key(std::string_view key) {
    Translator& t = translator();
    std::function<std::string(std::string_view)> fn;
    {
        std::lock_guard lock(t.mutex);
        fn = t.fn;
    }
    return fn ? fn(key) : std::string(key);
}

std::string creature_text(std::string_view key, std::string_view fallback) {
    const std::string full = "creatures." + std::string(key);
    std::string text = translate_key(full);
    return text == full ? std::string(fallback) : text;
}

std::string fill_key(std::string_view key,
                     std::initializer_list<std::pair<std::string_view, std::string>> args) {
    std::string text = translate_key(key);
    for (const auto& [name, value] : args) {
        const std::string mark = "{" + std::string(name) + "}";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

std::string text_key(std::string_view text) {
    std::string out;
    for (const char raw : text) {
        const char c = raw >= 'A' && raw <= 'Z' ? char(raw - 'A' + 'a') : raw;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

}  // namespace mf::game
