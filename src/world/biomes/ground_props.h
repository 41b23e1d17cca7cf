#pragma once
// Ground-prop kinds: the 41 loose props and stones (0..40) and the 54 surface props (41..94),
// their static tables, and the per-kind size table measured from their shapes.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "world/core/block.h"

namespace mf::world {

inline constexpr uint16_t kGroundPropKinds = 95;
// The last loose prop of the world's prop list; the loose stones follow it.
inline constexpr uint16_t kLastLoosePropKind = 28;
// The first surface-prop kind (row 0 of the surface prop table).
inline constexpr uint16_t kFirstSurfacePropKind = 41;

struct SurfacePropSpec {
    std::string_view id;
    std::string_view name;
    std::vector<std::pair<Block, uint8_t>> yield;
    float draw_distance = 0.0f;
    float gather_time = 0.0f;
    uint8_t berries = 0;
    uint8_t cover = 0;  // 0 shrubs, cacti, saplings; 1 low plants; 2 wood; 3 stone, bone and ice
    uint8_t bulky = 0;
    uint8_t on_water = 0;
};

struct GroundPropSize {
    float half_x = 0.0f;
    float half_z = 0.0f;
    float top = 0.0f;
};

// The row of a surface kind (41..94); none below 41 and past 94.
std::optional<SurfacePropSpec> surface_prop_spec(uint16_t kind);
// The display name of any kind.
std::string_view ground_prop_name(uint16_t kind);
// Whether the kind is in the rock group, and its thinning mask (1 or 3).
bool ground_prop_is_rock(uint16_t kind);
uint8_t ground_prop_thinning_mask(uint16_t kind);
// The animated model of a stone kind (29..40), "" for the other kinds.
std::string_view stone_model_name(uint16_t kind);
// The atlas shape a kind is drawn with: 3346 + kind for 0..28, 3334 + kind for 41..94, the first
// bone's shape of the stone model for 29..40 (a missing model or shape stops the thread).
uint16_t stone_shape(uint16_t kind);

// The 95-row size table, indexed by kind, built once from the shapes of the kinds.
const std::array<GroundPropSize, kGroundPropKinds>& ground_prop_sizes();

}  // namespace mf::world
