#include "models/bones.h"

#include <algorithm>
#include <string>

#include "base/panic.h"

namespace mf::models {

namespace {

uint8_t flag_at(std::span<const uint8_t> flags, size_t i) {
    if (i >= flags.size())
        panic("bone flag index " + std::to_string(i) + " beyond " + std::to_string(flags.size()));
    return flags[i];
}

bool accepts(const BoneFilter& f, size_t i) {
    using K = BoneFilter::Kind;
    switch (f.kind) {
        case K::All:
            return true;
        case K::AllButOne:
            return i != f.index;
        case K::MaskAndOneExclusion:
            return flag_at(f.flags, i) != 0 && f.exclusion != i;
        case K::MaskAndExclusionList:
            return flag_at(f.flags, i) != 0 &&
                   std::find(f.exclusions.begin(), f.exclusions.end(), i) == f.exclusions.end();
        case K::MaskAndOneIndex:
            return i == f.index && flag_at(f.flags, i) != 0;
    }
    return false;
}

}  // namespace

void push_bone_instances(const Model& model, std::span<const glm::mat4> bones, std::vector<PosedPart>& parts,
                         const glm::vec4& tint, const BoneFilter& filter, TileSlotFn tile_slot) {
    uint32_t material = model.material;
    if (model.legion) {
        const TileAnswer a = tile_slot(model.material);
        if (!a.resident) return;
        material = a.code;
    }
    for (size_t i = 0; i < bones.size(); ++i) {
        if (i >= model.bones.size()) {
            panic("bone " + std::to_string(i) + " beyond the " + std::to_string(model.bones.size()) +
                  " bones of " + model.id);
        }
        const auto id = bone_shape_id(model, i);
        if (!id || !accepts(filter, i)) continue;
        PosedPart p;
        p.model = bones[i];
        p.tint = tint;
        p.packed_material = material;
        p.shape = *id;
        parts.push_back(p);
    }
}

void append_bone_shapes_except(const Model& model, std::span<const glm::mat4> bones,
                               std::vector<PosedPart>& parts, const glm::vec4& tint,
                               std::span<const uint8_t> visible, std::optional<size_t> skipped) {
    for (size_t i = 0; i < model.bones.size(); ++i) {
        const auto id = bone_shape_id(model, i);
        if (!id || i == skipped) continue;
        if (i >= visible.size() || i >= bones.size())
            panic("bone " + std::to_string(i) + " of " + model.id + " without its variant or matrix");
        if (visible[i] == 0) continue;
        PosedPart p;
        p.model = bones[i];
        p.tint = tint;
        p.packed_material = model.material;
        p.shape = *id;
        parts.push_back(p);
    }
}

void retain_bones_with_shapes(const Model& model, std::vector<size_t>& indices) {
    std::erase_if(indices, [&](size_t i) {
        if (i >= model.bones.size())
            panic("bone index " + std::to_string(i) + " beyond the bones of " + model.id);
        return !model.bones[i].shape.has_value();
    });
}

}  // namespace mf::models
