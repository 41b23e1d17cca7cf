#pragma once
// What the renderer's lighting looks like at the camera, as a JSON object the probe scenes put in
// their reports: the held light records around it and whether the light field is current.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "world/mesh/frame_lanterns.h"

namespace mf::world {

// What a light-field bake is keyed on: two keys, a base cell and the sun direction.
struct LightFieldKey {
    uint64_t light_key = 0;
    uint64_t occluder_key = 0;
    std::array<int32_t, 3> base{};
    std::array<float, 3> sun{};

    bool operator==(const LightFieldKey&) const = default;
};

// The renderer's light state as the report reads it.
struct LightFieldState {
    std::optional<LightFieldKey> requested;
    std::optional<LightFieldKey> baked;
    uint64_t light_revision = 0;
    uint64_t field_bakes_shown = 0;
    float field_bake_ms = 0.0f;
};

// The report at `camera` as compact JSON text, keys in a fixed order: "chunks", "chunk_span",
// "grid_at_eye", "ceiling_at_eye", "blocked_at_eye", "field_current", "light_revision",
// "field_bakes_shown", "field_bake_ms".
std::string light_state_report(const ResidentLights& resident, const LightFieldState& field,
                               const std::array<float, 3>& camera);

}  // namespace mf::world
