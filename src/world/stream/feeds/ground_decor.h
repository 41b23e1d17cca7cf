#pragma once
// The small decorations that stand on the ground and the sea floor near the viewer, gathered each
// frame into the frame's part list: ground props, cave props, sea life, river life, sea
// decoration and flora props, in that order, each kind out to its own reach times the detail
// factor, with the shake of the prop being struck.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

struct CavePropState;
struct FloraFeed;
struct SeaDecorState;
struct SeaLifeState;
struct RiverLifeState;
struct GroundProp;
struct StruckProp;

// A ground-prop kind's model under `transform`: its atlas shape, drawn in the shape's own colours.
models::PosedPart ground_prop_model(uint16_t kind, const glm::mat4& transform);

// A kind's draw distance before the size and detail factors.
float ground_prop_draw_distance(uint16_t kind);

// Whether a thinned-out prop at cell (x, y, z) stays hidden beyond 14 blocks (the same ones every
// frame).
bool thinned_prop_hidden(int32_t x, int32_t y, int32_t z);

// Appends the standing ground props of `props` within their reach of the viewer. `struck` shakes
// the prop it names by its wobble.
void append_ground_props(const std::vector<GroundProp>& props, const StruckProp& struck,
                         const glm::vec3& viewer, float detail, std::vector<models::PosedPart>& out);

// Appends the visible standing cave props; `shake` names the prop being mined (cell x, cell z,
// slot) and its phase.
void update_cave_props(const CavePropState& state, const StruckProp& shake, const glm::vec3& viewer,
                       float detail, std::vector<models::PosedPart>& out);

// Appends the live sea life within its reach: 42·detail for glowing kinds, else
// (16 + 8·min(top·scale, 3))·detail, meadow pieces at most 22 blocks.
void append_sea_life(const SeaLifeState& state, const glm::vec3& viewer, float detail,
                     std::vector<models::PosedPart>& out);

// Appends the live river life: bank plants within min(45·detail, 60), in-water pieces within
// min((16 + 6·min(top·scale, 2))·detail, 40), clusters thinned by their variant past 14 and 28
// blocks; bank plants (flora) take a coarser level of detail with distance.
void append_river_life(const RiverLifeState& state, const glm::vec3& viewer, float detail,
                       std::vector<models::PosedPart>& out);

// Appends the supported sea-floor props within (26 + 12·min(top, 3))·detail of the viewer.
void append_sea_decor(const SeaDecorState& state, const glm::vec3& viewer, float detail,
                      std::vector<models::PosedPart>& out);

// Appends the frame's flora instances: standing props within their layer's reach, with their
// level of detail.
void flora_draw_instances(const FloraFeed& feed, const glm::vec3& viewer, float detail,
                          std::vector<models::PosedPart>& out);

// The lean of a struck or mined prop in its own frame: a turn by 0.6·a about x, then by a about
// z, with x and z widened by `widen`·|a| and y shortened by `shorten`·|a|.
glm::mat4 prop_shake(float a, float widen, float shorten);

// Whether the decoration feeds hold every cell they want around the focus (nothing pending or
// being computed), so that a picture taken now shows them all.
bool ground_decor_ready(const World& world);

// Every decoration of the world near the viewer, in the stage order, with the process-wide
// detail factor. Called once per frame by the frame routines (the game's, the world tool's).
void update_ground_props(const World& world, const glm::vec3& viewer, std::vector<models::PosedPart>& out);

}  // namespace mf::world
