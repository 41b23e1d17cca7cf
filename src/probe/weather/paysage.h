#pragma once
// The landscape and cloud scene: where the cloud decks stand against the land, how the sky and
// the ground look from the spawn at seven times of day and on a climb through the decks, what the
// aurora and the rainbow change, and how many biome motes two places show at three hours. Writes
// "paysage.json" and returns the same document.
#include <array>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"

namespace mf::probe {

// The cirrus height the cloud shader text sets: 1000 × the number after
// "CIRRUS_BASE=SPACE_START*"; none without it or without a number after it.
std::optional<float> cirrus_height(std::string_view shader);

// The sun direction's height at a clock of the renderer's 1100-unit day, and its horizontal
// direction (zero when the sun stands straight up or down).
struct SunHeading {
    float y = 0.0f;
    std::array<float, 2> horizontal{};
};
SunHeading sun_heading(float clock);

// The highest summit of a height survey report: the first summit's numeric "height", else 0.
float highest_summit(const base::json::Value& survey);

// The "decks" object from the survey, the spawn ground and the cirrus height.
base::json::Value cloud_decks(const base::json::Value& survey, float spawn_ground,
                              std::optional<float> cirrus);

Result<base::json::Value> run_paysage_probe(ProbeContext& ctx);

}  // namespace mf::probe
