#pragma once
// Lamps, weather and crops around the player.

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Lanterns and torches near the player flutter and crackle, and so does a torch in the hand.
void advance_lamp_sounds(Game& game, const world::World& world);
// Rain soaks the player and the shelter dries them, cold wetness makes them shiver, and rain
// puts out torches under the open sky; a lightning strike close by hurts them.
void advance_weather(Game& game, world::World& world);
// Every two seconds of game time: wheat off farmland drops its seeds, the rest may grow a stage.
void advance_crops(Game& game, world::World& world);

}  // namespace mf::game
