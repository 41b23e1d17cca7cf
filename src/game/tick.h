#pragma once
// The fixed-step game tick: one step of 1/60 s over the Game and the World, in a fixed order of
// named stages, each closed by a section mark.
#include <array>
#include <string_view>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct FrameInput;

// The stage marks in the order a full tick makes them.
inline constexpr std::array<std::string_view, 39> kStageMarks{"move_effects",
                                                              "advance_space",
                                                              "advance_orbit",
                                                              "advance_rockets",
                                                              "advance_loose_blocks",
                                                              "note_recent",
                                                              "advance_furnaces",
                                                              "advance_lamp_sounds",
                                                              "advance_weather",
                                                              "advance_crops",
                                                              "advance_boats",
                                                              "advance_ships",
                                                              "apply_ship_edits",
                                                              "advance_crafts",
                                                              "apply_craft_edits",
                                                              "advance_vehicles",
                                                              "apply_vehicle_impacts",
                                                              "advance_workbenches",
                                                              "advance_fluids",
                                                              "blaze",
                                                              "water_fx",
                                                              "advance_bestiary",
                                                              "sink_beasts",
                                                              "advance_corpses",
                                                              "advance_archery",
                                                              "advance_throw",
                                                              "advance_guns",
                                                              "advance_destruction",
                                                              "advance_energy",
                                                              "advance_gadgets",
                                                              "water_cues",
                                                              "helm_input",
                                                              "craft_input",
                                                              "vehicle_wheel",
                                                              "vehicle_input",
                                                              "player",
                                                              "populate",
                                                              "actions",
                                                              "update_aim"};

// Advances the game by one step. The input's one-shot keys may be cleared by the stages.
void game_tick(Game& game, world::World& world, FrameInput& input);

// Hears every section mark of the calling thread's ticks (diagnostics and tests); null stops.
struct MarkListener {
    virtual void on_mark(std::string_view label) = 0;

protected:
    ~MarkListener() = default;
};
void set_mark_listener(MarkListener* listener);

}  // namespace mf::game
