#pragma once
// The tick's own stages of the player's loop, each called from its place in the stage order.
#include <cstdint>
#include <glm/vec3.hpp>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct FrameInput;

// The hunting beasts near the player and their bites; once per tick for a living player.
void step_hostile_creatures(Game& game, const world::World& world);

// Creatures' splash events become droplets and cues.
void water_cues(Game& game, const world::World& world);

// Whether the point lies in the lunar region of the overworld sky.
bool in_lunar_region(glm::vec3 p);
// Death in a vacuum: a living, standing player in Normal mode who is above the air (height over
// 1000 on the home world), in the lunar region, on the Moon or on an airless outer body dies at
// once and floats (in space) or tips over (on the Moon) as a frozen body.
void advance_orbit(Game& game, const world::World& world);

// The fallen player's branch: body motion, thud, quicksand pinning, respawn offer.
void fallen_player(Game& game, world::World& world, FrameInput& input);

// Camera-mode key and the ship zoom wheel ("helm_input").
void helm_input(Game& game, FrameInput& input);
// The spacecraft zoom wheel ("craft_input").
void craft_input(Game& game, FrameInput& input);
// The vehicle zoom wheel ("vehicle_wheel").
void vehicle_wheel(Game& game, FrameInput& input);
// Turns the view by mouse movement in pixels (each clamped to ±500): yaw kept in [0, 2π),
// pitch in -1.43..1.4. The shell applies it once per frame before the ticks.
void mouse_look(Game& game, float dx, float dy);
// Hotbar, mouse look and the Dreamer flight toggle: the opening of the player stage.
void hotbar_look_and_flight(Game& game, FrameInput& input);

// The use of an aimed furnace block: opens its panel with the inventory screen (a block without a
// record gets a fresh one). False when the aim is elsewhere, the player crouches, has fallen, rides
// or steers something, or is in a paired finish.
bool use_furnace(Game& game, const world::World& world);
// The furnace stage: closes a panel the player left (more than 7 away, fallen, or its furnace
// gone), ticks every furnace, drops those whose block is gone and queues the cues heard within 24.
void advance_furnaces(Game& game, const world::World& world);

// Lanterns and torches near the player flutter and crackle, and so does a torch in the hand.
void advance_lamp_sounds(Game& game, const world::World& world);
// Rain soaks the player and the shelter dries them, cold wetness makes them shiver, and rain
// puts out torches under the open sky; a lightning strike close by hurts them.
void advance_weather(Game& game, world::World& world);
// Every two seconds of game time: wheat off farmland drops its seeds, the rest may grow a stage.
void advance_crops(Game& game, world::World& world);

// Creatures standing in quicksand sink at a rate of their size, gone in 22 s, and drown when 92 %
// of them is under; fliers and swimmers never sink.
void sink_beasts(Game& game, const world::World& world);

// The on-foot part of the player stage; true when the player died and the tick must end.
bool player_on_foot(Game& game, world::World& world, FrameInput& input);

}  // namespace mf::game
