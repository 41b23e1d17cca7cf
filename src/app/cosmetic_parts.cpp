#include "app/cosmetic_parts.h"

#include "cosmetics/aura.h"
#include "cosmetics/trail.h"
#include "cosmetics/worn.h"
#include "models/shapes.h"

namespace mf::app {
namespace {

size_t push_boxes(const std::vector<cosmetics::CosmeticBox>& boxes, std::vector<models::PosedPart>& parts) {
    for (const cosmetics::CosmeticBox& c : boxes) {
        models::PosedPart p;
        p.model = c.transform;
        p.tint = c.colour;
        p.packed_material = c.material;
        p.shape = 0;
        parts.push_back(p);
    }
    return boxes.size();
}

// Scratch boxes of this thread's avatar draw.
std::vector<cosmetics::CosmeticBox>& scratch() {
    thread_local std::vector<cosmetics::CosmeticBox> boxes;
    boxes.clear();
    return boxes;
}

// The boxes of one worn attached item; answers how many were appended.
size_t attached_slot(std::string_view slot, const cosmetics::PartMotion& motion, const models::Model& model,
                     std::span<const glm::mat4> bones, std::vector<models::PosedPart>& parts) {
    const cosmetics::CatalogueItem* item = cosmetics::worn_look(slot);
    if (!item || item->look != cosmetics::LookKind::Attached) return 0;
    const auto& on = item->attached.os;
    for (size_t b = 0; b < model.bones.size() && b < bones.size(); ++b) {
        if (model.bones[b].name != on) continue;
        const auto shape = models::bone_shape_id(model, b);
        const auto& table = models::shape_bounds();
        if (!shape || *shape >= table.size()) return 0;
        const models::ShapeBox& box = table[*shape];
        const glm::mat4 space = cosmetics::part_space(bones[b], on == "head", box.centre, box.half);
        std::vector<cosmetics::CosmeticBox>& boxes = scratch();
        cosmetics::attached_boxes(item->attached, space, motion, boxes);
        return push_boxes(boxes, parts);
    }
    return 0;
}

}  // namespace

void build_cosmetic_parts(const cosmetics::AvatarSample& sample, const models::Model& model,
                          std::span<const glm::mat4> bones, std::vector<models::PosedPart>& parts) {
    const cosmetics::PartMotion motion = cosmetics::part_motion(sample.t, cosmetics::speed_factor(sample));
    cosmetics::CosmeticPartCounts& counts = cosmetics::cosmetic_part_counts();
    counts.skin = 0;
    counts.chapeau = attached_slot("chapeau", motion, model, bones, parts);
    counts.dos = attached_slot("dos", motion, model, bones, parts);
    counts.aura = 0;
    if (const cosmetics::CatalogueItem* aura = cosmetics::worn_look("aura");
        aura && aura->look == cosmetics::LookKind::Aura) {
        std::vector<cosmetics::CosmeticBox>& boxes = scratch();
        cosmetics::emit_aura(aura->fx, sample, cosmetics::cosmetics_camera(), boxes);
        counts.aura = push_boxes(boxes, parts);
    }
}

void draw_worn_trail(const cosmetics::AvatarSample& sample, const glm::vec3& camera,
                     std::vector<models::PosedPart>& parts) {
    thread_local cosmetics::TrailHistory history;
    cosmetics::CosmeticPartCounts& counts = cosmetics::cosmetic_part_counts();
    const cosmetics::CatalogueItem* trail = cosmetics::worn_look("trainee");
    if (!trail || trail->look != cosmetics::LookKind::Trail) {
        history = {};
        counts.trainee = 0;
        return;
    }
    cosmetics::record_trail_point(history, sample, cosmetics::trail_lifetime(trail->fx));
    std::vector<cosmetics::CosmeticBox>& boxes = scratch();
    cosmetics::emit_trail(history, trail->fx, sample.t, camera, boxes);
    counts.trainee = push_boxes(boxes, parts);
}

}  // namespace mf::app
