#pragma once
// The player's preferences in settings.json: volumes, view and detail distances, finishing
// moves and the interface language.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "save/languages.h"
#include "world/core/detail_level.h"
#include "world/core/view_range.h"

namespace mf::save {

class SaveStore;

struct Settings {
    bool finishers = true;
    int32_t view_distance = world::kDefaultViewRadius;     // chunks
    uint8_t detail_distance = world::kDefaultDetailLevel;  // 0 Low … 5 Max
    uint8_t master_volume = 85;                            // percent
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

// The defaults, speaking `detected_language`.
Settings default_settings(std::string_view detected_language);
// Reads settings.json: the defaults when it is missing; a "language" that is not one of the
// eight codes becomes `detected_language`. Errors read "Open …" or "Read …". Each problem the
// player should be told of (a field that takes its default, a file set aside or unreadable) adds
// one line to `notices` when given, as well as to the log.
Result<Settings> load_settings(const SaveStore& store, std::string_view detected_language,
                               std::vector<std::string>* notices = nullptr);
Result<void> save_settings(const SaveStore& store, const Settings& settings);

// Brings the values into range: view distance up to its preset, detail level clamped, volumes at
// most 100 (the view and detail records are world/core's view_range.h and detail_level.h).
Settings apply_ranges(Settings settings);
// How far the world shows for the view distance, clamped to the view range: what the app hands
// to the world's streaming and to the renderer.
world::ViewRange view_range(const Settings& settings);

// The language of settings.json read as plain text, for the watchdog's crash box; none when the
// file is missing or does not parse.
std::optional<std::string> read_settings_language(const std::filesystem::path& folder);

}  // namespace mf::save
