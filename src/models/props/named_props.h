#pragma once
// Props drawn from named models of the animated archive, each with a plain box in its place when
// the archive lacks the model: the rowboat with its oars and deck parts, the sky rocket with its
// flame, the workbench, the furnace. Also the two plain drawers of a model at rest and of a posed model, and
// the part layouts of boats and ships.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "models/animated.h"
#include "models/posed_part.h"

namespace mf::models {

// The first model of the animated archive with this id, or none (never fatal).
const Model* find_archive_model(std::string_view id);

void draw_model_at_rest(const Model& model, const glm::mat4& m, std::vector<PosedPart>& out);
void draw_posed_model(const Model& model, const Pose& pose, const glm::mat4& root,
                      std::vector<PosedPart>& out, const glm::vec4& tint);

// One part of a boat's or ship's layout.
struct LayoutPart {
    uint8_t scaled = 0;  // 0 fixed, else stretched vertically about `pivot_height`
    glm::mat4 local{1.0f};
    std::string name;
    size_t model_index = 0;  // in the animated archive's model list
    float pivot_height = 0.0f;
};
struct PartLayout {
    std::vector<LayoutPart> parts;
    std::vector<uint8_t> hidden;  // per part index; may be shorter than the parts
};
void draw_part_layout(const PartLayout& layout, const glm::mat4& parent, std::vector<PosedPart>& out,
                      const glm::vec4& tint, bool include_scaled, float stretch, bool draw_small,
                      bool skip_rigging);

// The rowboat's deck parts: rope coil, lantern and fish box, from whichever models the archive has.
PartLayout rowboat_layout();

// Oar phase p: 0..1 through a stroke, negative with the oars shipped.
// `deck`: the boat's deck parts (none: `rowboat_layout`).
void draw_rowboat(const glm::mat4& m, float oar_phase, std::vector<PosedPart>& out,
                  const PartLayout* deck = nullptr);
// The same from the given hull and oar models: no hull, one plank box; no oar, no oars.
void draw_rowboat_from(const Model* hull, const Model* oar, const glm::mat4& m, float oar_phase,
                       std::vector<PosedPart>& out, const PartLayout* deck = nullptr);
void draw_sky_rocket(const glm::mat4& m, float burn, float time, std::vector<PosedPart>& out);
// The same from the given model: none, one iron box.
void draw_sky_rocket_from(const Model* rocket, const glm::mat4& m, float burn, float time,
                          std::vector<PosedPart>& out);
void draw_workbench(const glm::mat4& m, std::vector<PosedPart>& out);
// A furnace's body and door at `m` (door 0 shut … 1 open): the "furnace-body" model with the
// "furnace-door" model at its hinge, else the "stone-furnace" model without a door, else a Stone
// cube of edge 0.98 standing on the origin.
void draw_furnace(const glm::mat4& m, float door, std::vector<PosedPart>& out);
// The same from the given models (any of them none).
void draw_furnace_from(const Model* body, const Model* door_model, const Model* stone, const glm::mat4& m,
                       float door, std::vector<PosedPart>& out);
// The frame of the furnace's door: m · translate(−0.28125, 0.125, −0.5125) · R_y(θ), the door's
// hinge at the left of the mouth, θ = 1.85 · smoothstep(door clamped to 0…1).
glm::mat4 furnace_door_frame(const glm::mat4& m, float door);

// The boxes of a rocket vessel, in its own frame (origin at its foot, y along its axis). A box of
// the first list with `detail` 0 is the plain hull, drawn only when the archive has no vessel
// model; the other first-list boxes show near (`flag` 1) or at any distance (`flag` 0); the second
// list holds the near details of material 41.
struct VesselBox {
    uint8_t detail = 0;
    uint8_t flag = 0;
    glm::vec3 position{0.0f};  // centre
    glm::vec3 size{1.0f};
    uint32_t material = 0;
    glm::vec4 tint{1.0f};
};
struct VesselTrim {
    glm::vec3 position{0.0f};
    glm::vec3 size{1.0f};
    glm::vec4 tint{1.0f};
};
const std::vector<VesselBox>& rocket_vessel_boxes();
const std::vector<VesselTrim>& rocket_vessel_trim();
// A unit-box instance (shape 0) of the given centre and size under the matrix.
PosedPart box_instance(const glm::mat4& m, const glm::vec3& position, const glm::vec3& size,
                       uint32_t material, const glm::vec4& tint);
// The "sky-rocket-vessel" model at rest, else its plain hull; then its boxes (`details`: seen near).
void draw_rocket_vessel(const glm::mat4& m, bool details, std::vector<PosedPart>& out);

// "crowsnest", "shrouds", "masts", "spars", "stays" and "sails", exactly.
bool is_rigging_bone(std::string_view name);

}  // namespace mf::models
