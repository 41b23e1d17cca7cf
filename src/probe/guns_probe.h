#pragma once
// The guns check: every catalogue gun fired once in a fresh game, what each shot left behind,
// then eight staged views of gun handling for the gun views scene to render.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/context.h"

namespace mf::world {
class World;
}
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

// The gun views scene: the probe, each staged view rendered and saved under its name with its
// coverage, beside the probe's summary.
Result<base::json::Value> run_gun_views_probe(ProbeContext& ctx);

}  // namespace mf::probe
