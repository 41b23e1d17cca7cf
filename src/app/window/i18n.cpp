#include "app/window/i18n.h"

#include <embedded/lang_documents.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "base/json.h"
#include "base/switches.h"
#include "platform/locale.h"

namespace mf::app {
namespace {

std::string_view as_text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::optional<std::size_t> language_index(std::string_view code) {
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        if (kLanguages[i].code == code) return i;
    }
    return std::nullopt;
}

// The language slot holds an index into kLanguages, so every stored code is one of the static
// codes.
std::atomic<std::size_t>& language_slot() {
    static std::atomic<std::size_t> slot{language_index(detect_language()).value_or(0)};
    return slot;
}

// The five language variables, read through the switches' record.
std::optional<std::string> getenv_lookup(std::string_view name) {
    const auto s = base::find_switch(name);
    return s ? base::switch_now(*s) : std::nullopt;
}

// A document that is not wholly an object of texts gives nothing at all.
std::optional<std::vector<std::pair<std::string, std::string>>> read_text_object(std::string_view document) {
    auto tree = base::json::parse(document);
    if (!tree) return std::nullopt;
    base::json::Value::Object* object = tree->as_object();
    if (!object) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(object->size());
    for (auto& [key, value] : *object) {
        const std::string* text = value.as_string();
        if (!text) return std::nullopt;
        pairs.emplace_back(key, *text);
    }
    return pairs;
}

}  // namespace

std::optional<std::string_view> language_of_locale(std::string_view value) {
    // "fr_FR.UTF-8@euro": the language is everything before the region, encoding or modifier.
    const std::size_t end = value.find_first_of("_-.@");
    const std::string_view head = value.substr(0, end);
    if (head.size() != 2) return std::nullopt;
    std::string lower(head);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return canonical_language_code(lower);
}

std::string_view choose_language(const EnvLookup& env, std::string_view system_locale) {
    using base::Switch;
    for (const Switch s :
         {Switch::TovalinLang, Switch::TovalinLocale, Switch::LcAll, Switch::LcMessages, Switch::Lang}) {
        if (const auto value = env(base::switch_name(s))) {
            if (const auto code = language_of_locale(*value)) return *code;
        }
    }
    if (const auto code = language_of_locale(system_locale)) return *code;
    return "en";
}

std::string_view detect_language() {
    return choose_language(getenv_lookup, platform::system_locale_name());
}

std::string_view current_language() {
    return kLanguages[language_slot().load(std::memory_order_acquire)].code;
}

void set_language(std::string_view code) {
    if (const auto i = language_index(code)) language_slot().store(*i, std::memory_order_release);
}

std::vector<std::string_view> language_documents(std::string_view code) {
    std::vector<std::string_view> docs;
    for (const embedded::LanguageDocument& doc : embedded::kLanguageDocuments) {
        if (doc.code == code) docs.push_back(as_text(doc.bytes()));
    }
    return docs;
}

LanguageTable build_language_table(const DocumentSource& documents) {
    LanguageTable table;
    for (const LanguageRow& row : kLanguages) {
        KeyMap keys;
        for (std::string_view doc : documents(row.code)) {
            auto pairs = read_text_object(doc);
            if (!pairs) continue;
            for (auto& [key, text] : *pairs)
                keys.insert_or_assign(std::move(key), std::move(text));
        }
        table.insert_or_assign(std::string(row.code), std::move(keys));
    }
    return table;
}

const LanguageTable& language_table() {
    static const LanguageTable table = build_language_table(language_documents);
    return table;
}

std::optional<std::string> lookup_translation(std::string_view lang, std::string_view key) {
    const LanguageTable& table = language_table();
    const auto language = table.find(lang);
    if (language == table.end()) return std::nullopt;
    const auto entry = language->second.find(key);
    if (entry == language->second.end()) return std::nullopt;
    return entry->second;
}

std::optional<std::string> lookup_translation(std::string_view key) {
    if (auto text = lookup_translation(current_language(), key)) return text;
    return lookup_translation("en", key);
}

std::string translate(std::string_view key) {
    if (auto text = lookup_translation(key)) return std::move(*text);
    return std::string(key);
}

std::string weather_kind_label(sky::WeatherKind kind) {
    std::string key = "world.weather.";
    key.append(sky::weather_name(kind));
    return translate(key);
}

std::string fill_placeholders(std::string_view text, std::span<const TrArg> args) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('{', pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) break;
        // "{{name}" keeps the first brace and reads the name after the second.
        const std::size_t inner_open = text.rfind('{', close);
        const std::string_view name = text.substr(inner_open + 1, close - inner_open - 1);
        const auto match =
            std::find_if(args.begin(), args.end(), [&](const TrArg& a) { return a.first == name; });
        out.append(text.substr(pos, inner_open - pos));
        if (match != args.end()) {
            out.append(match->second);
        } else {
            out.append(text.substr(inner_open, close - inner_open + 1));
        }
        pos = close + 1;
    }
    out.append(text.substr(pos));
    return out;
}

std::string tr_args(std::string_view key, std::span<const TrArg> args) {
    return fill_placeholders(translate(key), args);
}

std::string_view plural_category(std::string_view lang, std::uint64_t n) {
    const save::LanguageRow* row = save::language_row(lang);
    switch (row ? row->plural : save::PluralRule::OneOnly) {
        case save::PluralRule::ZeroAndOne:
            return n <= 1 ? "one" : "other";
        case save::PluralRule::Slavic: {
            if (n == 1) return "one";
            const std::uint64_t ten = n % 10, hundred = n % 100;
            return ten >= 2 && ten <= 4 && !(hundred >= 12 && hundred <= 14) ? "few" : "other";
        }
        case save::PluralRule::OneOnly:
            break;
    }
    return n == 1 ? "one" : "other";
}

std::string tr_count(std::string_view key, std::uint64_t n) {
    // The counted form comes from the language that has the key, so a missing translation never
    // mixes an English form into another language's rule.
    auto counted = [&](std::string_view lang) -> std::optional<std::string> {
        const std::string_view category = plural_category(lang, n);
        if (category != "other") {
            if (auto text = lookup_translation(lang, std::string(key) + "." + std::string(category)))
                return text;
        }
        return lookup_translation(lang, key);
    };
    std::optional<std::string> text = counted(current_language());
    if (!text) text = counted("en");
    const std::string count = std::to_string(n);
    const TrArg args[] = {{"n", count}};
    return fill_placeholders(text ? *text : std::string(key), args);
}

}  // namespace mf::app
