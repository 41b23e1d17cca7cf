#pragma once
// The guns check: every catalogue gun fired once in a fresh game, what each shot left behind,
// then eight staged views of gun handling for the gun views scene to render.
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"
#include "world/stream/world_fwd.h"

namespace mf::game {
struct Game;
struct GunRounds;
}  // namespace mf::game

namespace mf::probe {

// One staged view: what the game draws from its current camera, under a shot name.
struct GunShot {
    PlayerActors actors;
    std::string_view name;
};

// Ticks a gun is held with the trigger down before the fire tick: ⌊60 × spin-up⌋ + 2, a negative
// or NaN spin-up counting as 0.
uint64_t gun_hold_ticks(float spin_up);

// Forgets the gun's selected fire mode (its entry of the rounds map), so that it starts again in
// the first mode of its list; returns whether it had one.
bool forget_gun_fire_mode(std::unordered_map<uint16_t, game::GunRounds>& rounds, uint16_t item);

// Readies the catalogue gun `id` for a shot: the handling state, live shots and effects cleared,
// the view pitch at −0.05, its fire mode forgotten, the gun given and one tick without input.
void equip_probe_gun(game::Game& game, std::string_view id);

// The five smoke puffs of the "guns-smoke" view, on a fan 3.2 to 4.0 ahead of the eye and 0.45
// apart sideways, the middle one nearest.
std::vector<std::array<float, 3>> smoke_fan(std::array<float, 3> eye, std::array<float, 3> target);

struct GunsProbe {
    base::json::Value summary;
    std::vector<GunShot> shots;
};
// The simulation: renders nothing; `draw` (may be null) draws the staged views.
GunsProbe run_guns_probe(world::World& world, PlayerActorsFn draw);

// What the gun scene measures of a frame (4-byte pixels, red first): the mean luminance and the
// share of hot, flash-coloured pixels (R > 230 and G > 150).
struct FrameLight {
    double luminance = 0.0;
    double hot_share = 0.0;
};
FrameLight frame_light(std::span<const uint8_t> rgba);

// For each pixel of the shorter frame, the largest of its three channel differences.
std::vector<double> frame_pixel_diffs(std::span<const uint8_t> a, std::span<const uint8_t> b);
// The differences above 6, in order.
std::vector<double> changed_pixel_diffs(std::span<const double> diffs);
// The smoke puff against the frame before it: {"changed_share", "peak_diff", "soft_share",
// "solid_share", "mean_rgb"}.
base::json::Value smoke_measure(std::span<const uint8_t> before, std::span<const uint8_t> smoke);
// report["smoke"][key] as a number; 0 when any level is missing or not a number.
double smoke_number(const base::json::Value& report, std::string_view key);
// The scene's three checks in order: every gun fired, the muzzle flash shows, the smoke is a soft
// puff; the first that fails is the error.
Result<void> check_gun_report(const base::json::Value& report);

// The gun views scene: the probe, each staged view rendered, measured and saved under its name,
// the smoke puff measured against the hip view before it, beside the probe's summary; then the
// checks.
Result<base::json::Value> run_gun_views_probe(ProbeContext& ctx);

}  // namespace mf::probe
