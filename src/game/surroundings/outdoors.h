#pragma once
// Lamps, weather and crops around the player.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/events.h"
#include "world/stream/world_fwd.h"

namespace mf::sky {
struct WeatherSnapshot;
}

namespace mf::game {

struct SurroundingsState;

// Lanterns and torches near the player's feet flutter and crackle, and so does a torch in the hand.
void advance_lamp_sounds(SurroundingsState& state, glm::vec3 feet, float clock, bool torch_in_hand,
                         Events& events, const world::World& world);

// Rain soaks the player and the shelter dries them, and cold wetness chills them and makes them
// shiver (heard at the eye). The frost to show while the cold bites, else nothing.
std::optional<float> soak_player(float& wetness, float& chill, float& shiver_timer, const Player& player,
                                 glm::vec3 eye, const sky::WeatherSnapshot& weather, Events& events,
                                 const world::World& world);
// The second clock ticks; on each new second of heavy rain the torches under the open sky near
// the feet may go out. Returns the torches put out, in order.
std::vector<KnockedLoose> douse_torches(uint64_t& second_count, float& second_timer,
                                        float& torch_out_cooldown, glm::vec3 feet,
                                        const sky::WeatherSnapshot& weather, Events& events,
                                        world::World& world);
// A lightning strike within 4.5 of the chest hurts a living Normal-mode player the more the nearer
// it fell: the damage, else nothing.
std::optional<float> lightning_damage(const Player& player, glm::vec3 strike);
// The notice of a strike that hurt.
void lightning_notice(Events& events);

// Every two seconds of game time: wheat off farmland drops its seeds, the rest may grow a stage.
// Returns the seeds dropped, in order.
std::vector<KnockedLoose> grow_crops(float clock, world::World& world);

}  // namespace mf::game
