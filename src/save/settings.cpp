#include "save/settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "save/read_json.h"
#include "save/store.h"

namespace mf::save {
namespace {

namespace json = base::json;

constexpr const char* kSettingsFile = "settings.json";

bool is_language(std::string_view code) {
    return canonical_language_code(code).has_value();
}

// The file read one field at a time, each field that is missing or unreadable left at its
// default, so that one bad value does not cost the player every other setting.
struct FieldByField {
    Settings settings;
    int read = 0;                                          // fields present and read
    std::vector<std::pair<std::string, std::string>> bad;  // key and why: present but unreadable
    std::vector<std::string> missing;                      // keys absent
};

template <std::size_t I>
void read_settings_field(const json::Value& tree, FieldByField& out) {
    using Codec = json::Codec<Settings>;
    using F = typename Codec::template F<I>;
    const std::string_view key = Codec::keys[I];
    const json::Value* found = tree.find(key);
    if (const json::Value::Array* array = tree.as_array()) found = I < array->size() ? &(*array)[I] : nullptr;
    if (!found) {
        out.missing.emplace_back(key);
        return;
    }
    json::Value value = *found;
    json::TreeReader reader;
    typename F::Type field{};
    if (!json::Codec<typename F::Type>::from_value(reader, value, field)) {
        out.bad.emplace_back(key, std::move(reader.message));
        return;
    }
    out.settings.*F::member = std::move(field);
    ++out.read;
}

FieldByField read_field_by_field(const json::Value& tree) {
    FieldByField out;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (read_settings_field<I>(tree, out), ...);
    }
    (std::make_index_sequence<json::Codec<Settings>::N>{});
    return out;
}

// The file's settings, field by field. Read strictly, the whole record gives the error with its
// place in the file; a file with nothing usable in it, or whose fault is its shape (a key twice,
// not JSON) rather than a value, is broken as a whole and gets that error.
Result<FieldByField> settings_of_text(std::string_view text) {
    auto strict = json::from_text<Settings>(text);
    auto tree = json::parse(text);
    if (!tree) {
        if (strict) return FieldByField{.settings = std::move(*strict), .read = json::Codec<Settings>::N};
        return fail(std::move(strict.error()));
    }
    FieldByField fields = read_field_by_field(*tree);
    if (!strict && (fields.bad.empty() || fields.read == 0)) return fail(std::move(strict.error()));
    return fields;
}

// A field's default as the file would hold it.
std::string default_text(std::string_view key, std::string_view detected_language) {
    const json::Value defaults = json::to_value(default_settings(detected_language));
    const json::Value* value = defaults.find(key);
    return value ? json::to_compact(*value) : std::string("?");
}

}  // namespace

Settings default_settings(std::string_view detected_language) {
    Settings s;
    s.language = std::string(detected_language);
    return s;
}

Result<Settings> load_settings(const SaveStore& store, std::string_view detected_language,
                               std::vector<std::string>* notices) {
    const std::filesystem::path path = store.folder / kSettingsFile;
    const auto tell = [&](std::string line) {
        if (notices) notices->push_back(std::move(line));
    };
    auto text = base::read_file_text(path, base::kMaxSmallFileBytes);
    if (!text) {
        tell(
            fmt::format("The settings in {} could not be read ({}): the defaults are used, and changes "
                        "cannot be saved until it is mended",
                        path.string(), text.error().innermost().message()));
        return fail(std::move(text.error()));
    }
    if (!*text) return default_settings(detected_language);
    auto fields = settings_of_text(**text);
    if (!fields) {
        Error error = std::move(fields.error()).context("Read " + path.string());
        // The player's file is not lost to the next write of the defaults.
        const std::optional<std::filesystem::path> aside = keep_aside(path, error);
        tell(aside ? fmt::format("The settings in {} could not be read ({}): the file was kept as {} and "
                                 "the defaults are used",
                                 path.string(), error.innermost().message(), aside->string())
                   : fmt::format("The settings in {} could not be read ({}): the defaults are used",
                                 path.string(), error.innermost().message()));
        return fail(std::move(error));
    }
    for (const auto& [key, why] : fields->bad) {
        base::log("[save] {}: {}: {}; it takes its default {}, the other settings are kept", path.string(),
                  key, why, default_text(key, detected_language));
        tell(fmt::format("The setting \"{}\" in {} could not be read ({}): it takes its default {}", key,
                         path.string(), why, default_text(key, detected_language)));
    }
    for (const std::string& key : fields->missing)
        base::log("[save] {}: no {}; it takes its default {}", path.string(), key,
                  default_text(key, detected_language));
    Settings settings = std::move(fields->settings);
    if (!is_language(settings.language)) settings.language = std::string(detected_language);
    return settings;
}

Result<void> save_settings(const SaveStore& store, const Settings& settings) {
    return base::write_file_atomic(store.folder / kSettingsFile, base::pretty_json_line(settings));
}

Settings apply_ranges(Settings s) {
    s.view_distance = world::view_preset_at_or_above(s.view_distance);
    s.detail_distance = world::clamp_detail_level(s.detail_distance);
    for (uint8_t* volume : {&s.master_volume, &s.effects_volume, &s.ambience_volume, &s.music_volume})
        *volume = std::min<uint8_t>(*volume, 100);
    return s;
}

world::ViewRange view_range(const Settings& settings) {
    return world::view_range_of(world::clamp_view_radius(settings.view_distance));
}

std::optional<std::string> read_settings_language(const std::filesystem::path& folder) {
    auto text = base::read_file_text(folder / kSettingsFile, base::kMaxSmallFileBytes);
    if (!text || !*text) return std::nullopt;
    auto fields = settings_of_text(**text);
    if (!fields || !is_language(fields->settings.language)) return std::nullopt;
    return fields->settings.language;
}

}  // namespace mf::save
