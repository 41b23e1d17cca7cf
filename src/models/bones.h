#pragma once
// A posed animated model drawn as one part per bone that carries a shape.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <span>
#include <vector>

#include "models/animated.h"
#include "models/creatures/legion_tiles.h"
#include "models/posed_part.h"

namespace mf::models {

// Which shaped bones are drawn.
struct BoneFilter {
    enum class Kind : uint8_t { All, AllButOne, MaskAndOneExclusion, MaskAndExclusionList, MaskAndOneIndex };
    Kind kind = Kind::All;
    size_t index = 0;                    // the excluded or only index
    std::optional<size_t> exclusion;     // MaskAndOneExclusion
    std::span<const uint8_t> flags;      // per-bone flags of the mask filters
    std::span<const size_t> exclusions;  // MaskAndExclusionList

    static BoneFilter all() { return {}; }
    static BoneFilter all_but_one(size_t i) { return {Kind::AllButOne, i}; }
    static BoneFilter mask_and_one_exclusion(std::span<const uint8_t> f, std::optional<size_t> e) {
        return {Kind::MaskAndOneExclusion, 0, e, f};
    }
    static BoneFilter mask_and_exclusion_list(std::span<const uint8_t> f, std::span<const size_t> list) {
        return {Kind::MaskAndExclusionList, 0, std::nullopt, f, list};
    }
    static BoneFilter mask_and_one_index(std::span<const uint8_t> f, size_t i) {
        return {Kind::MaskAndOneIndex, i, std::nullopt, f};
    }
};

// Where a creature model's tile layer comes from: normally the process-wide tile state.
using TileSlotFn = TileAnswer (*)(uint32_t tile);

// Appends one part per accepted shaped bone, in bone order. A creature model whose tile is not
// resident appends nothing.
void push_bone_instances(const Model& model, std::span<const glm::mat4> bones, std::vector<PosedPart>& parts,
                         const glm::vec4& tint, const BoneFilter& filter,
                         TileSlotFn tile_slot = legion_tile_slot);

// Appends one part per shaped bone that the variant's visibility bytes show (not zero) and that
// is not `skipped`, in bone order, with the model's material and `tint`. A shown bone without its
// matrix or its visibility byte panics.
void append_bone_shapes_except(const Model& model, std::span<const glm::mat4> bones,
                               std::vector<PosedPart>& parts, const glm::vec4& tint,
                               std::span<const uint8_t> visible, std::optional<size_t> skipped);

// Drops, in place, the indices whose bone has no shape.
void retain_bones_with_shapes(const Model& model, std::vector<size_t>& indices);

}  // namespace mf::models
