#include "models/props/named_props.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "models/posing.h"
#include "models/props/rocket_hull.h"
#include "world/core/block.h"

namespace mf::models {
namespace {

// A unit-box part (shape 0) with the tile of a block's face.
void box_part(const glm::mat4& m, world::Block block, const glm::vec4& tint, std::vector<PosedPart>& out) {
    PosedPart p;
    p.model = m;
    p.tint = tint;
    p.packed_material = world::block_face_tile(block, 1, 1);
    p.shape = 0;
    out.push_back(p);
}

glm::mat4 box_at(const glm::mat4& m, const glm::vec3& centre, const glm::vec3& size) {
    return glm::scale(glm::translate(m, centre), size);
}

}  // namespace

const Model* find_archive_model(std::string_view id) {
    for (const Model& m : animated_models())
        if (m.id == id) return &m;
    return nullptr;
}

void draw_model_at_rest(const Model& model, const glm::mat4& m, std::vector<PosedPart>& out) {
    emit_model_instances(model, pose_world_matrices(model, rest_pose(model), m), glm::vec4(1.0f), out);
}

void draw_posed_model(const Model& model, const Pose& pose, const glm::mat4& root,
                      std::vector<PosedPart>& out, const glm::vec4& tint) {
    emit_model_instances(model, pose_world_matrices(model, pose, root), tint, out);
}

bool is_rigging_bone(std::string_view name) {
    for (std::string_view r : {"crowsnest", "shrouds", "masts", "spars", "stays", "sails"})
        if (name == r) return true;
    return false;
}

void draw_part_layout(const PartLayout& layout, const glm::mat4& parent, std::vector<PosedPart>& out,
                      const glm::vec4& tint, bool include_scaled, float stretch, bool draw_small,
                      bool skip_rigging) {
    const auto& models = animated_models();
    for (size_t i = 0; i < layout.parts.size(); ++i) {
        const LayoutPart& part = layout.parts[i];
        if (skip_rigging &&
            (is_rigging_bone(part.name) || (i < layout.hidden.size() && layout.hidden[i] != 0)))
            continue;
        glm::mat4 local = part.local;
        if (part.scaled != 0) {
            if (!include_scaled) continue;
            // A vertical stretch by s about the pivot height.
            const float p = part.pivot_height;
            local = glm::scale(glm::translate(glm::mat4(1.0f), {0.0f, p * (1.0f - stretch), 0.0f}),
                               {1.0f, stretch, 1.0f}) *
                    local;
        }
        if (part.model_index >= models.size())
            panic("part model " + std::to_string(part.model_index) + " beyond the animated archive");
        const Model& model = models[part.model_index];
        if (!draw_small && model.height < 1.2f && part.name != "masts") continue;
        draw_posed_model(model, rest_pose(model), parent * local, out, tint);
    }
}

PartLayout rowboat_layout() {
    const auto& models = animated_models();
    const auto index_of = [&](std::initializer_list<std::string_view> ids) -> std::optional<size_t> {
        for (std::string_view id : ids)
            for (size_t i = 0; i < models.size(); ++i)
                if (models[i].id == id) return i;
        return std::nullopt;
    };
    PartLayout layout;
    const auto add = [&](std::optional<size_t> index, const char* name, const glm::mat4& local) {
        if (index) layout.parts.push_back({0, local, name, *index, 0.0f});
    };
    add(index_of({"shippart-rope-coil", "shipreuse-rope-coil"}), "rope-coil",
        glm::translate(glm::mat4(1.0f), {0.0f, 0.16244f, 1.21875f}));
    add(index_of({"shippart-lantern", "shipreuse-lantern"}), "lantern",
        glm::translate(glm::mat4(1.0f), {0.25f, 0.46312f, -0.975f}));
    add(index_of({"shippart-fish-crate"}), "fish-crate",
        glm::rotate(glm::translate(glm::mat4(1.0f), {0.0f, 0.13656f, -0.52813f}), base::kHalfPi, {0, 1, 0}));
    return layout;
}

void draw_rowboat(const glm::mat4& m, float p, std::vector<PosedPart>& out, const PartLayout* deck_parts) {
    draw_rowboat_from(find_archive_model("rowboat"), find_archive_model("rowboat-oar"), m, p, out,
                      deck_parts);
}

void draw_rowboat_from(const Model* hull, const Model* oar, const glm::mat4& m, float p,
                       std::vector<PosedPart>& out, const PartLayout* deck_parts) {
    if (!hull) {
        box_part(box_at(m, {0.0f, 0.28f, 0.0f}, {1.24f, 0.56f, 2.84f}), world::Block::Planks, glm::vec4(1.0f),
                 out);
        return;
    }
    draw_model_at_rest(*hull, m, out);
    static const PartLayout names_deck = rowboat_layout();
    const PartLayout& deck = deck_parts ? *deck_parts : names_deck;
    draw_part_layout(deck, glm::scale(m, glm::vec3(0.7692308f)), out, glm::vec4(1.0f), true, 1.0f, true,
                     false);
    if (!oar) return;
    const auto& pv = oar->bones.at(0).pivot;
    for (float s : {1.0f, -1.0f}) {
        glm::mat4 r;
        glm::vec3 lock;
        if (p >= 0.0f) {
            const float a = p < 0.5f ? 1.12f : 1.12f + 0.22f * std::sin(base::kTwoPi * p - base::kPi);
            const float b = 0.4f * std::cos(base::kTwoPi * p) - 0.75f;
            r = glm::rotate(glm::rotate(glm::mat4(1.0f), s * b, {0, 1, 0}), s * a, {0, 0, 1});
            lock = {0.6f * s, 0.56f, -0.02f};
        } else {
            const glm::quat q(0.73168886f, -0.6816388f, 0.0f, 0.0f);
            r = glm::mat4_cast(q) * glm::rotate(glm::mat4(1.0f), 0.12f * s, {0, 0, 1});
            lock = {0.51f * s, 0.52f, -0.02f};
        }
        const glm::mat4 root =
            glm::translate(m, lock) * r * glm::translate(glm::mat4(1.0f), {-pv[0], -pv[1], -pv[2]});
        draw_model_at_rest(*oar, root, out);
    }
}

void draw_sky_rocket(const glm::mat4& m, float burn, float time, std::vector<PosedPart>& out) {
    draw_sky_rocket_from(find_archive_model("sky-rocket"), m, burn, time, out);
}

void draw_sky_rocket_from(const Model* rocket, const glm::mat4& m, float burn, float time,
                          std::vector<PosedPart>& out) {
    if (rocket)
        draw_model_at_rest(*rocket, m, out);
    else
        box_part(box_at(m, {0.0f, 1.5f, 0.0f}, {0.75f, 3.0f, 0.75f}), world::Block::HangingIron,
                 {0.7f, 0.7f, 0.72f, 1.0f}, out);
    if (burn > 0.05f) {
        const float h =
            (1.4f * burn + 0.4f) * (0.85f + 0.15f * std::sin(37.0f * time) * std::cos(23.0f * time));
        PosedPart flame;
        flame.model = box_at(m, {0.0f, 0.12f - 0.5f * h, 0.0f}, {0.32f, h, 0.32f});
        flame.tint = {1.0f, 0.62f, 0.22f, 1.0f};
        flame.packed_material = 26;
        flame.shape = 0;
        out.push_back(flame);
    }
}

void draw_workbench(const glm::mat4& m, std::vector<PosedPart>& out) {
    if (const Model* bench = find_archive_model("workbench"))
        draw_model_at_rest(*bench, m, out);
    else
        box_part(box_at(m, {0.0f, 0.49f, 0.0f}, glm::vec3(0.98f)), world::Block::Planks, glm::vec4(1.0f),
                 out);
}

void draw_furnace(const glm::mat4& m, float door, std::vector<PosedPart>& out) {
    draw_furnace_from(find_archive_model("furnace-body"), find_archive_model("furnace-door"),
                      find_archive_model("stone-furnace"), m, door, out);
}

void draw_furnace_from(const Model* body, const Model* door_model, const Model* stone, const glm::mat4& m,
                       float door, std::vector<PosedPart>& out) {
    if (body) {
        draw_model_at_rest(*body, m, out);
        if (door_model) draw_model_at_rest(*door_model, furnace_door_frame(m, door), out);
        return;
    }
    if (stone) {
        draw_model_at_rest(*stone, m, out);
        return;
    }
    box_part(box_at(m, {0.0f, 0.49f, 0.0f}, glm::vec3(0.98f)), world::Block::Stone, glm::vec4(1.0f), out);
}

glm::mat4 furnace_door_frame(const glm::mat4& m, float door) {
    // Hinged on a vertical edge at the left of the mouth, swinging out to 1.85 rad.
    const float d = std::clamp(door, 0.0f, 1.0f);
    return glm::rotate(glm::translate(m, {-0.28125f, 0.125f, -0.5125f}), 1.85f * d * d * (3.0f - 2.0f * d),
                       {0.0f, 1.0f, 0.0f});
}

const std::vector<VesselBox>& rocket_vessel_boxes() {
    // The hull document's boxes: its grey shell is the plain hull, the painted parts (nose, fins,
    // bands, engine) show at any distance in their colours.
    static const std::vector<VesselBox> boxes = [] {
        const uint32_t iron = world::block_face_tile(world::Block::HangingIron, 1, 1);
        const uint32_t copper = world::block_face_tile(world::Block::Copper, 1, 1);
        const glm::vec4 tints[] = {{0.7f, 0.7f, 0.72f, 1.0f},
                                   {0.78f, 0.16f, 0.12f, 1.0f},
                                   {0.22f, 0.22f, 0.25f, 1.0f},
                                   {0.92f, 0.92f, 0.9f, 1.0f},
                                   {0.9f, 0.62f, 0.4f, 1.0f}};
        const RocketHullDocument& doc = rocket_hull_document();
        std::vector<VesselBox> b;
        for (size_t i = 0; i < doc.solids.size(); ++i) {
            const std::array<float, 6>& s = doc.solids[i];
            const glm::vec3 lo{s[0], s[1], s[2]}, hi{s[3], s[4], s[5]};
            const uint8_t paint = i < doc.paint.size() && doc.paint[i] < 5 ? doc.paint[i] : 0;
            b.push_back({uint8_t(paint != 0), 0, 0.5f * (lo + hi), hi - lo, paint == 4 ? copper : iron,
                         tints[paint]});
        }
        return b;
    }();
    return boxes;
}

const std::vector<VesselTrim>& rocket_vessel_trim() {
    // Lamps seen near: the beacon on the nose and a light on each landing pad.
    static const std::vector<VesselTrim> trim = {
        {{0.0f, 45.1f, 0.0f}, {0.3f, 0.2f, 0.3f}, {2.4f, 0.4f, 0.3f, 1.0f}},
        {{10.2f, 0.4f, 0.0f}, {0.2f, 0.2f, 0.2f}, {0.3f, 2.0f, 0.5f, 1.0f}},
        {{-10.2f, 0.4f, 0.0f}, {0.2f, 0.2f, 0.2f}, {2.0f, 0.4f, 0.3f, 1.0f}},
        {{0.0f, 0.4f, 10.2f}, {0.2f, 0.2f, 0.2f}, {2.2f, 2.0f, 1.6f, 1.0f}},
        {{0.0f, 0.4f, -10.2f}, {0.2f, 0.2f, 0.2f}, {2.2f, 2.0f, 1.6f, 1.0f}}};
    return trim;
}

PosedPart box_instance(const glm::mat4& m, const glm::vec3& position, const glm::vec3& size,
                       uint32_t material, const glm::vec4& tint) {
    PosedPart p;
    p.model = box_at(m, position, size);
    p.tint = tint;
    p.packed_material = material;
    p.shape = 0;
    return p;
}

void draw_rocket_vessel(const glm::mat4& m, bool details, std::vector<PosedPart>& out) {
    const Model* vessel = find_archive_model("sky-rocket-vessel");
    if (vessel) draw_model_at_rest(*vessel, m, out);
    const uint32_t hull = world::block_face_tile(world::Block::HangingIron, 1, 1);
    for (const VesselBox& b : rocket_vessel_boxes()) {
        if (b.detail == 0) {
            if (!vessel) out.push_back(box_instance(m, b.position, b.size, hull, {0.7f, 0.7f, 0.72f, 1.0f}));
        } else if (details || b.flag == 0) {
            out.push_back(box_instance(m, b.position, b.size, b.material, b.tint));
        }
    }
    if (details)
        for (const VesselTrim& t : rocket_vessel_trim())
            out.push_back(box_instance(m, t.position, t.size, 41, t.tint));
}

}  // namespace mf::models
