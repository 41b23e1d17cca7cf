#pragma once
// The player and the plants: cutting wild plants and wheat along the aim, planting saplings,
// tilling soil with the shovel and sowing seeds on farmland; a strike that meets nothing else
// strips the leaves of the tree crown ahead, and a brisk walk through foliage rustles.
namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Run before a block is started: true when a plant or wheat on the way to the aimed block was cut.
bool cut_plants_along_aim(Game& game, world::World& world);
// The use of a held Sapling on an aimed top face; true when the use was handled.
bool use_sapling(Game& game, world::World& world);
// Seeds on farmland or the shovel on tillable ground; true when it acted.
bool till_or_sow(Game& game, world::World& world);

// Each tick; acts only on the tick after a swing or work stroke struck (the strike flag, which
// it takes and clears).
void break_foliage_around(Game& game, world::World& world);
// Each tick: advances the saplings and the crowns the body pushes through, and rustles when the
// body moves briskly through foliage.
void rustle_foliage_near(Game& game, world::World& world);

}  // namespace mf::game
