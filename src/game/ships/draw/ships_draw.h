#pragma once
// The boats and ships drawn for the frame's objects, and the water masks their hulls hand to the
// water drawing.
#include <array>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

#include "game/ships/sailing/hull.h"
#include "models/posed_part.h"
#include "models/shared/hull_water_masks.h"

namespace mf::models {
struct Model;
}

namespace mf::game {

struct ShipsState;
struct Ship;
struct ShipEffects;
struct ShipDebris;
struct DebrisPiece;
struct WreckEffects;
struct ShipLayout;

// Every boat at its place and heading, its oars shipped.
void draw_boats(const ShipsState& ships, std::vector<models::PosedPart>& parts);
// Every ship within sight of `eye` (farther for longer hulls): its hull model posed with its sail
// set and its helm, tinted by fire and hits; without the model, one planks box per hull collider.
void draw_ships(const ShipsState& ships, glm::vec3 eye, std::vector<models::PosedPart>& parts);
// One ship drawn from its hull model (none: one planks box per hull collider), the placed parts of
// its layout (none: the hull's own fittings only; `near`: the small parts too) and its helm's
// model (none: no helm).
void draw_ship(const Ship& ship, const models::Model* hull, const models::Model* helm,
               std::vector<models::PosedPart>& parts, const ShipLayout* layout = nullptr, bool near = true);
// The hull model's bones posed at `world`: a bone whose fitting the layout places as parts
// (`hidden`) is left out, a staved ship loses its sails, rigging and loose stores, a burning one
// its sails.
void draw_hull_bones(const models::Model& hull, std::span<const glm::mat4> world, const glm::vec4& tint,
                     const std::vector<bool>& hidden, bool staved, bool burning,
                     std::vector<models::PosedPart>& out);
// The colour a ship is drawn with: grey when staved, pale when derelict, darkened as it burns,
// reddened by a fresh hit.
glm::vec4 ship_tint(const Ship& ship);

// The particles of fire, smoke, steam and spray around the ships, one box each.
void draw_ship_particles(const ShipEffects& fx, std::vector<models::PosedPart>& parts);
// The foam marks on the water within 300 m of `eye`, thin patches fading with their age.
void draw_water_marks(const ShipEffects& fx, glm::vec3 eye, std::vector<models::PosedPart>& parts);
// The debris pieces within 300 m of `eye` (shrinking over their last two seconds) and their flames.
void draw_ship_debris(const ShipDebris& debris, glm::vec3 eye, std::vector<models::PosedPart>& parts);
// One flying piece of the world's debris: full size until its last 35 % of life, then shrinking
// to nothing, a plain box in its colour.
void draw_flying_debris(const DebrisPiece& piece, std::vector<models::PosedPart>& parts);
// What a break-up left in the air within the wreck cull radius of `eye`: chunks at full size
// until 62 s, down to 5 % at 70 s, and the puffs that have started, smoke darkening and swelling
// over 6 s and fire cooling from white-hot to dark red over 1.6 s.
void draw_wreck_effects(const WreckEffects& effects, glm::vec3 eye, float far_view_distance,
                        std::vector<models::PosedPart>& parts);
// The marks, particles and debris of the ships.
void draw_ship_effects(const ShipsState& ships, glm::vec3 eye, std::vector<models::PosedPart>& parts);

// One hull's water mask placed in the world: its profile, its orientation and the translation of
// its model matrix (the keel point below the hull's origin).
struct PlacedHullMask {
    std::array<float, 8> low{};
    std::array<float, 8> high{};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 position{0.0f};
    float waterline = 0.0f;
    float deck_top = 0.0f;
    float z_start = 0.0f;
    float z_end = 0.0f;
};
// The mask of `mask` under model matrix `m`: the rotation of its normalised axis columns (a scaled
// frame gives the same rotation; a mirrored one is turned proper), its translation as position.
PlacedHullMask place_hull_mask(const glm::mat4& m, const HullMask& mask);
// The masks of the ships afloat within 400 of `eye` (not wrecks, not a burnt hull gone under), in
// ship order.
std::vector<PlacedHullMask> ship_hull_masks(const ShipsState& ships, glm::vec3 eye);
// The four masks nearest `eye` laid out as the water drawing reads them, nearest first (equal
// distances keep list order); `masks` is sorted in place.
models::HullMaskBlock hull_mask_block(glm::vec3 eye, std::vector<PlacedHullMask>& masks);
// `hull_mask_block` written over the process-wide block; no mask clears it.
void publish_hull_masks(glm::vec3 eye, std::vector<PlacedHullMask> masks);

}  // namespace mf::game
