#include "app/cosmetic_parts.h"

#include "cosmetics/worn.h"
#include "models/shapes.h"

namespace mf::app {
namespace {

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
        thread_local std::vector<cosmetics::CosmeticBox> boxes;
        boxes.clear();
        cosmetics::attached_boxes(item->attached, space, motion, boxes);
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
}

}  // namespace mf::app
