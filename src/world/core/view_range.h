#pragma once
// The view distance setting and how far it shows the world. The one record of the setting (its
// default, its range and its presets) and the one far table and fog formula: the save, the
// settings screen, the debug overlay, the world and the renderer all take them from here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mf::world {

// A view preset: its radius in chunks, its label key ("settings.preset." + key) and the English
// name the debug overlay shows.
struct ViewPreset {
    int32_t radius;
    std::string_view key;
    std::string_view name;
};
// Nearest first.
inline constexpr std::array<ViewPreset, 8> kViewPresets{{
    {4, "short", "Short"},
    {6, "normal", "Normal"},
    {8, "far", "Far"},
    {10, "distant", "Distant"},
    {12, "ultra", "Ultra"},
    {16, "extreme", "Extreme"},
    {20, "epic", "Epic"},
    {24, "max", "Max"},
}};

// The view radius of a fresh settings file, in chunks.
inline constexpr int32_t kDefaultViewRadius = 6;
// The streamed radius stays within 1 chunk and the farthest preset.
inline constexpr int32_t kMinViewRadius = 1;
inline constexpr int32_t kMaxViewRadius = kViewPresets.back().radius;

// `radius` brought into kMinViewRadius..kMaxViewRadius.
constexpr int32_t clamp_view_radius(int32_t radius) {
    return radius < kMinViewRadius ? kMinViewRadius : radius > kMaxViewRadius ? kMaxViewRadius : radius;
}
// The radius of the first preset at or above `radius` (the farthest above them all): a stored
// value snaps up to it.
constexpr int32_t view_preset_at_or_above(int32_t radius) {
    for (const ViewPreset& preset : kViewPresets)
        if (radius <= preset.radius) return preset.radius;
    return kViewPresets.back().radius;
}
// The index of the preset nearest to `radius`; the lower on a tie.
constexpr std::size_t nearest_view_preset(int32_t radius) {
    const auto gap = [radius](std::size_t i) {
        const int64_t d = int64_t(kViewPresets[i].radius) - radius;
        return d < 0 ? -d : d;
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < kViewPresets.size(); ++i)
        if (gap(i) < gap(best)) best = i;
    return best;
}

// The far distance in blocks of a view radius: 672 below 5; 784, 896, 1120, 1344, 1696, 2048,
// 2560, 3072 for 5 to 12; 4096 for 13 and 14; 5120 for 15 and 16; 6400 for 17 to 20; 8192 above.
float far_distance_of(int32_t radius);
// The streamed view distance in blocks of a view radius, (radius − 0.17) × 24.
float view_distance_of(int32_t radius);

struct ViewRange {
    int32_t radius = kDefaultViewRadius;                         // chunks
    float far_distance = far_distance_of(kDefaultViewRadius);    // blocks
    float view_distance = view_distance_of(kDefaultViewRadius);  // blocks: the loaded radius

    friend bool operator==(const ViewRange&, const ViewRange&) = default;
};

ViewRange view_range_of(int32_t radius);

}  // namespace mf::world
