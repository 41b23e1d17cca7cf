#pragma once
// Interface languages and message translation. Every text shown to the player is a message key;
// `translate` looks it up in the current language's table, then in "en", else answers the key.
// The tables are embedded JSON objects, built once on first use and only read afterwards.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "save/languages.h"
#include "sky/sky_record.h"

namespace mf::app {

using save::canonical_language_code;
using save::kLanguages;
using save::LanguageRow;

// The language of a locale-style value: "fr_FR.UTF-8", "fr-FR", "FR", "fr" all give "fr". Only
// the eight interface languages are recognised.
std::optional<std::string_view> language_of_locale(std::string_view value);

// The interface language from the environment and the system locale, in this order:
// TOVALIN_LANG, TOVALIN_LOCALE, LC_ALL, LC_MESSAGES, LANG, the system locale; "en" by default.
// A value that names no interface language falls through to the next source.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
std::string_view choose_language(const EnvLookup& env, std::string_view system_locale);
// The same over the process environment, read at each call.
std::string_view detect_language();

// The process-wide language slot: starts as the detected language.
std::string_view current_language();
// Switches the interface language when `code` is exactly one of the eight codes; any other text
// is ignored.
void set_language(std::string_view code);

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using KeyMap = std::unordered_map<std::string, std::string, StringHash, std::equal_to<>>;
using LanguageTable = std::unordered_map<std::string, KeyMap, StringHash, std::equal_to<>>;

// The embedded translation documents of a language, in their fixed order; none for a code that
// is not one of the eight, or whose table is not shipped.
std::vector<std::string_view> language_documents(std::string_view code);

// Builds the table from each language's documents, in order. A document that is not wholly one
// JSON object of texts is skipped whole; a later document's key replaces an earlier one.
using DocumentSource = std::function<std::vector<std::string_view>(std::string_view code)>;
LanguageTable build_language_table(const DocumentSource& documents);

// The process-wide table over the embedded documents, built on first use.
const LanguageTable& language_table();

// The key's text in `lang` only; no fallback.
std::optional<std::string> lookup_translation(std::string_view lang, std::string_view key);
// The key's text in the current language, else in "en"; nothing when neither has it.
std::optional<std::string> lookup_translation(std::string_view key);
// As lookup_translation, but the key itself when no table has it. Never fails.
std::string translate(std::string_view key);

// The weather kind's name in the player's language: "world.weather." and the kind's saved name
// ("light_rain"), translated (the key itself when no table has it).
std::string weather_kind_label(sky::WeatherKind kind);

using TrArg = std::pair<std::string_view, std::string_view>;
// Replaces every "{name}" with the value of the first pair of that name; a placeholder without a
// pair stays as it is. Values are inserted as they are, never scanned again.
std::string fill_placeholders(std::string_view text, std::span<const TrArg> args);
std::string tr_args(std::string_view key, std::span<const TrArg> args);
inline std::string tr_args(std::string_view key, std::initializer_list<TrArg> args) {
    return tr_args(key, std::span<const TrArg>(args.begin(), args.size()));
}

// The plural form a language uses for the count n: "one" or "few" where the language has such a
// form for n, else "other".
std::string_view plural_category(std::string_view lang, std::uint64_t n);
// A text with a count: the key's form for n's plural category ("<key>.one", "<key>.few") when the
// table has it, else the key itself, with "{n}" replaced by n.
std::string tr_count(std::string_view key, std::uint64_t n);

}  // namespace mf::app
