#pragma once
// The animated bodies of the open world: the player's own avatar, seen when the camera stands
// outside the head, posed from the game's records each frame, then the creatures' bodies; and the
// world objects drawn from named models (workbenches, furnaces, boats, rockets). Each system draws
// its own bodies and objects; the frame calls them in this order.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "cosmetics/parts.h"
#include "models/avatar/player_pose.h"
#include "models/avatar/view_model.h"
#include "models/creatures/beasts.h"
#include "models/posed_part.h"

namespace mf::world {
struct ShapeInstance;
}

namespace mf::game {
struct Game;
struct HostileCreature;
}  // namespace mf::game

namespace mf::cosmetics {
struct Equipped;
}

namespace mf::app {

struct CosmeticsState;

// The avatar values the player's poses read.
models::PlayerMotion player_motion_of(const game::Game& game);
// What the worn cosmetics read of the avatar this frame.
cosmetics::AvatarSample avatar_sample(const game::Game& game);
// The player's posed body (locomotion, air and swing layers) at its place, with the item in hand
// (a burning one to `instances`), wearing `worn`.
void draw_player_avatar(const game::Game& game, const cosmetics::Equipped& worn,
                        std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts);
// The fallen player's body, with the held item in the hand or, for a weapon, on the ground, still
// wearing `worn`.
void draw_fallen_avatar(const game::Game& game, const cosmetics::Equipped& worn,
                        std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts);
// The fallen body whatever the camera; else the avatar when the camera is behind or in front of the player,
// then the creatures' bodies (game/creatures/scene_draw.h): every hunting beast within `range` of `viewer`,
// the creatures of the living world within their kind's draw distance, the remains, and every swimming wild
// animal within `range`. `whole_avatar` draws the avatar whatever the
// camera mode (a finisher camera standing off the body). The avatar wears `worn`; its trail and pet
// move on in `trail_pet`.
void gather_actor_parts(const game::Game& game, const cosmetics::Equipped& worn, CosmeticsState& trail_pet,
                        const glm::vec3& viewer, float range, std::vector<world::ShapeInstance>& instances,
                        std::vector<models::PosedPart>& parts, bool whole_avatar = false);

// The view model's values from the game's records.
models::ViewModelInput view_model_input(const game::Game& game, const glm::vec3& eye);
// The first-person arms and the item in the right hand (a burning one to `instances`); returns the
// number of parts and instances the held item added.
size_t draw_first_person(const game::Game& game, const glm::vec3& eye, float time,
                         std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts);

// The placed workbenches and furnaces, the free boats and the rocket vessels within sight of
// `viewer`, each drawn by its system, then the items and blocks lying in the world (a lantern or
// torch lying there to `instances`). The crafts are seen as far as the far view distance
// `far_view` (blocks) lets them.
inline constexpr float kStartFarView = 896.0f;
void gather_object_parts(const game::Game& game, const glm::vec3& viewer,
                         std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts,
                         float far_view = kStartFarView);

// The block whose outline the frame draws: the block the player aims at, while the player lives.
std::optional<glm::ivec3> selected_block(const game::Game& game);

}  // namespace mf::app
