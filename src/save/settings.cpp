#include "save/settings.h"

#include <algorithm>

#include "base/files.h"
#include "save/read_json.h"
#include "save/store.h"

namespace mf::save {
namespace {

constexpr const char* kSettingsFile = "settings.json";

bool is_language(std::string_view code) {
    return canonical_language_code(code).has_value();
}

}  // namespace

Settings default_settings(std::string_view detected_language) {
    Settings s;
    s.language = std::string(detected_language);
    return s;
}

Result<Settings> load_settings(const SaveStore& store, std::string_view detected_language) {
    const std::filesystem::path path = store.folder / kSettingsFile;
    FileRead<Settings> read = read_json_file<Settings>(path, true, base::kMaxSmallFileBytes);
    if (read.error) {
        // The player's file is not lost to the next write of the defaults.
        if (read.broken) keep_aside(path, *read.error);
        return fail(std::move(*read.error));
    }
    if (!read.value) return default_settings(detected_language);
    if (!is_language(read.value->language)) read.value->language = std::string(detected_language);
    return std::move(*read.value);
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
    auto settings = base::json::from_text<Settings>(**text);
    if (!settings || !is_language(settings->language)) return std::nullopt;
    return settings->language;
}

}  // namespace mf::save
