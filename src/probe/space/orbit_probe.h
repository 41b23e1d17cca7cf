#pragma once
// The orbit scene ("orbit"): what the game does to the player high above the overworld, in five
// fresh games ticked on the probe world: floating weightless in space, dying in the vacuum,
// standing on the sky Moon, diving through the air in Dreamer flight and falling back at re-entry
// speed. Four views of the avatar are rendered and measured; the scene fails unless the dive shows
// the re-entry plasma, a share of red-hot pixels more than 0.02 above the floating view's.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"
#include "base/json.h"

namespace mf::game {
struct PlayerFall;
}

namespace mf::probe {

struct ProbeContext;

// The line a fall's cause gives, or "alive" without a fall.
std::string death_line(const std::optional<game::PlayerFall>& fallen);

// The frost of a body frozen by the vacuum `elapsed` seconds after its fall: 0.85 · S((t − 0.8) / 2.6).
float vacuum_frost(float elapsed);

// {"luminance", "warm_share", "icy_share"} of an RGBA8 image's pixels: the mean luma, red-hot
// pixels (R ≥ 181 and R > B + 70) and icy ones (B ≥ 151 and B > R + 10).
struct OrbitPixels {
    double luminance = 0.0, warm = 0.0, icy = 0.0;
};
OrbitPixels orbit_pixels(std::span<const uint8_t> rgba);

// The plasma check on the "views" object: the dive's warm share above the float view's + 0.02.
Result<void> check_reentry_plasma(const base::json::Value& views);

Result<base::json::Value> run_orbit_probe(ProbeContext& ctx);

}  // namespace mf::probe
