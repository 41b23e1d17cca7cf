#include "game/records/text.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "base/published.h"

namespace mf::game {
namespace {

using Translate = std::function<std::string(std::string_view)>;

base::Published<Translate>& translator() {
    static base::Published<Translate> t;
    return t;
}

}  // namespace

void set_translator(std::function<std::string(std::string_view key)> translate) {
    translator().publish(std::move(translate));
}

std::string translate_key(std::string_view key) {
    const Translate fn = translator().snapshot();
    return fn ? fn(key) : std::string(key);
}

std::string_view intern_text(std::string_view text) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> kept;
    const std::lock_guard lock(mutex);
    auto it = kept.find(text);
    if (it == kept.end()) it = kept.emplace(text).first;
    return *it;
}

std::string creature_text(std::string_view key, std::string_view fallback) {
    const std::string full = "creatures." + std::string(key);
    std::string text = translate_key(full);
    return text == full ? std::string(fallback) : text;
}

namespace {

std::string translated_else(const std::string& key, std::string_view fallback) {
    std::string text = translate_key(key);
    return text == key ? std::string(fallback) : text;
}

}  // namespace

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
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out;
}

std::string snake_key(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            if (i > 0) out += '_';
            out += char(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

std::string biome_text(std::string_view key) {
    if (key.empty()) return {};
    std::string k = "world.biome." + std::string(key);
    std::replace(k.begin() + 12, k.end(), '-', '_');
    std::string plain(key);
    std::replace(plain.begin(), plain.end(), '-', ' ');
    if (plain[0] >= 'a' && plain[0] <= 'z') plain[0] = char(plain[0] - 'a' + 'A');
    return translated_else(k, plain);
}

std::string block_text(world::Block block) {
    return translated_else("blocks." + snake_key(world::block_name(block)), world::block_display_name(block));
}

std::string world_thing_text(std::string_view name) {
    return translated_else("world.thing." + text_key(name), name);
}

}  // namespace mf::game
