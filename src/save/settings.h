#pragma once
// The player's preferences in settings.json: volumes, view and detail distances, finishing
// moves and the interface language.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "save/languages.h"
#include "world/core/view_range.h"

namespace mf::save {

class SaveStore;

struct Settings {
    bool finishers = true;
    int32_t view_distance = 6;    // chunks
    uint8_t detail_distance = 1;  // 0 Low … 5 Max
    uint8_t master_volume = 85;   // percent
    uint8_t effects_volume = 95;
    uint8_t ambience_volume = 70;
    uint8_t music_volume = 72;
    std::string language;  // one of the eight interface codes
    friend bool operator==(const Settings&, const Settings&) = default;
};
constexpr auto json_record(base::json::Tag<Settings>) {
    namespace j = base::json;
    using S = Settings;
    return j::record<S>("Settings", j::field<&S::finishers>("finishers").or_default(),
                        j::field<&S::view_distance>("view_distance").or_default(),
                        j::field<&S::detail_distance>("detail_distance").or_default(),
                        j::field<&S::master_volume>("master_volume").or_default(),
                        j::field<&S::effects_volume>("effects_volume").or_default(),
                        j::field<&S::ambience_volume>("ambience_volume").or_default(),
                        j::field<&S::music_volume>("music_volume").or_default(),
                        j::field<&S::language>("language").or_default());
}

// The view distance presets in chunks, nearest first.
inline constexpr std::array<int32_t, 8> kViewRadii = {4, 6, 8, 10, 12, 16, 20, 24};

// The defaults, speaking `detected_language`.
Settings default_settings(std::string_view detected_language);
// Reads settings.json: the defaults when it is missing; a "language" that is not one of the
// eight codes becomes `detected_language`. Errors read "Open …" or "Read …".
Result<Settings> load_settings(const SaveStore& store, std::string_view detected_language);
Result<void> save_settings(const SaveStore& store, const Settings& settings);

// Brings the values into range: view distance up to its step, detail at most 5, volumes at most
// 100.
Settings apply_ranges(Settings settings);
// How far the world shows for the view distance, clamped to 1–24 chunks: what the app hands to
// the world's streaming and to the renderer.
world::ViewRange view_range(const Settings& settings);
// The level name and detail factor of a detail level 0–5.
std::string_view detail_name(uint8_t level);
float detail_factor(uint8_t level);

// The language of settings.json read as plain text, for the watchdog's crash box; none when the
// file is missing or does not parse.
std::optional<std::string> read_settings_language(const std::filesystem::path& folder);

}  // namespace mf::save
