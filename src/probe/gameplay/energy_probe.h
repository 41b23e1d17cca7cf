#pragma once
// The energy weapons check: one weapon of each family fired until it overheats (or for 900
// ticks), four staged views of weapons and the grapple in use, a try of the grapple and the
// teleporter; each view is rendered with and without its effect pieces and the two frames are
// compared.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "game/game_states.h"
#include "probe/shared/context.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {

// A game readied for the scene: a fresh game with no creatures, `item` in the bar's first cell,
// the view first person (or from behind with `rear`) pitched to −0.18, after 30 quiet ticks.
game::GameHandle step_energy_probe(world::World& world, uint16_t item, bool rear);

// One staged view: the full draw lists (world objects, player and effects), the base lists (the
// same without the trailing effect pieces), the shot name, the camera and the weapon's colour.
struct EnergyShot {
    PlayerActors full;
    PlayerActors base;
    std::string_view name;
    std::array<uint8_t, 3> colour{};
};
// Captures the view of `game`; `draw` (may be null) draws the player and the world objects.
EnergyShot prepare_energy_probe(std::string_view name, const game::Game& game, const world::World& world,
                                std::array<uint8_t, 3> colour, PlayerActorsFn draw);

// What the effects changed between a frame without them (`a`) and one with them (`b`), each of
// RGBA pixels: shares of changed, brightened and colour-matching pixels and the mean luminance
// of `b`; none (null in the report) when the frames hold no whole pixel.
struct EffectComparison {
    double changed = 0.0, brightened = 0.0, colour_share = 0.0, luminance = 0.0;
    bool measured = false;
};
EffectComparison compare_effect_frames(std::span<const uint8_t> a, std::span<const uint8_t> b,
                                       std::array<uint8_t, 3> colour);

struct EnergyProbe {
    base::json::Value report;
    std::vector<EnergyShot> views;
};
// The game runs: renders nothing.
EnergyProbe energy_game_probe(world::World& world, PlayerActorsFn draw);

// The energy scene: the game runs, then each view rendered twice, compared and saved.
Result<base::json::Value> run_energy_probe(ProbeContext& ctx);

}  // namespace mf::probe
