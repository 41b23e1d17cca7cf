#pragma once
// Glue between the game's systems that more than one file (or a test) calls: the few lines that
// read one system and call another. Each system's own part stays in its folder with narrow
// parameters; what ties them together lives here, grouped by the system that gave them up.
#include <cstdint>

namespace mf::world {
class World;
enum class WorldKind : uint8_t;
}  // namespace mf::world

namespace mf::game {

struct Game;
struct PlayerReadout;

// --- surroundings

// One tick of touching a belt rock: `use_held` is the tick's decision that the use is held for
// mining. A chip starts a hand swing when the hands are idle; a rock mined out gives its drop to
// the pack in use when one of it fits, and crumbles into debris.
void touch_asteroid(Game& game, bool use_held);
// Rain soaks the player and the shelter dries them, cold wetness makes them shiver, and rain
// puts out torches under the open sky; a lightning strike close by hurts them.
void advance_weather(Game& game, world::World& world);
// Every two seconds of game time: wheat off farmland drops its seeds, the rest may grow a stage.
void advance_crops(Game& game, world::World& world);
// Creatures' splash events become droplets and cues.
void water_cues(Game& game, const world::World& world);
// What the player's surroundings are like, for the flight card.
PlayerReadout update_player_climate(const Game& game, world::WorldKind kind);

}  // namespace mf::game
