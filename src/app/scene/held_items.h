#pragma once
// The item in the player's right hand, drawn at the hand's item matrix: the same drawing serves
// the first-person view and the avatar seen from outside.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "models/avatar/view_model.h"
#include "models/held/held_gear.h"
#include "models/posed_part.h"

namespace mf::world {
struct ShapeInstance;
}

namespace mf::game {
struct ArsenalWeapon;
struct GunSpec;
struct HandsState;
struct ItemsState;
struct Player;
struct WeaponsState;
}  // namespace mf::game

namespace mf::app {

// The drawing's view of a gun catalogue entry.
models::GunLook gun_look(const game::GunSpec& gun);
// How an energy weapon or gadget (items 374–484) is drawn: its baked model, or its boxes.
models::EnergyLook energy_look(uint16_t item);
// How a tool or melee weapon looks, or none for anything else.
std::optional<models::GearLook> gear_look(uint16_t item);
// The held tool's model from the animated archive at `transform` (its own turn applied first), or
// none for an item without a tool model.
std::optional<models::PosedPart> tool_model(uint16_t item, const glm::mat4& transform);
// Whether the item is drawn as a bow.
bool is_bow_item(uint16_t item);

// An item carried on the body at `frame` (put away across the back): energy weapons and gadgets
// by their carried frame, everything else as held there.
void draw_carried_item(const glm::mat4& frame, uint16_t item, const models::ViewSway& sway,
                       std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts);
// Appends the item held at `hand` (x, y, z axes and the fist point; the item's length runs up
// the y axis). The lantern and torch swing with `sway` and go to `instances`, which light the
// frame; everything else goes to `parts`.
void draw_held_item(const glm::mat4& hand, uint16_t item, const models::ViewSway& sway,
                    std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts);

// An energy weapon or gadget (items 374–484) in the figure's hand `hand` (the rig's item point), at
// its own length, in `models::figure_energy_frame` of the hand.
void draw_energy_in_figure_hand(const glm::mat4& hand, uint16_t item, std::vector<models::PosedPart>& parts);

// The furnace carried in the hand at `transform` (hand-relative), scaled to unit size, shut
// and cold.
void draw_held_furnace(const glm::mat4& transform, std::vector<models::PosedPart>& parts);

// One melee arsenal weapon at `transform` (the hand at the origin, the weapon along y): its own
// shape from the arsenal shape table, else boxes by its kind or class. Bows and crossbows are
// turned a quarter about y, shields laid face out along z.
void arsenal_model(const game::ArsenalWeapon& weapon, const glm::mat4& transform,
                   std::vector<models::PosedPart>& parts);
// The bow in hand at its item frame, strung to the left fist when it draws one.
void held_item_pose(const game::WeaponsState& weapons, const game::ItemsState& items,
                    const game::Player& player, const game::HandsState& hands, const glm::mat4& frame,
                    const std::optional<glm::vec3>& left_fist, std::vector<models::PosedPart>& parts);

}  // namespace mf::app
