#pragma once
// The detail level setting: how far grass, trees and creatures are drawn, as a factor on their
// base distances. The one record of the setting (its default, its range and its presets): the
// save, the settings screen, the debug overlay and the world all take them from here.
#include <array>
#include <cstdint>
#include <string_view>

namespace mf::world {

// A detail preset: its label key ("settings.preset." + key), the English name the debug overlay
// shows and its distance factor.
struct DetailPreset {
    std::string_view key;
    std::string_view name;
    float factor;
};
// Level 0 (Low) first.
inline constexpr std::array<DetailPreset, 6> kDetailPresets{{
    {"low", "Low", 1.0f},
    {"normal", "Normal", 1.6f},
    {"high", "High", 2.2f},
    {"ultra", "Ultra", 3.0f},
    {"extreme", "Extreme", 4.0f},
    {"max", "Max", 5.0f},
}};

// The detail level of a fresh settings file.
inline constexpr uint8_t kDefaultDetailLevel = 1;
inline constexpr uint8_t kMaxDetailLevel = kDetailPresets.size() - 1;

// `level` at most kMaxDetailLevel.
constexpr uint8_t clamp_detail_level(uint8_t level) {
    return level < kMaxDetailLevel ? level : kMaxDetailLevel;
}
// The preset of a level, clamped.
constexpr const DetailPreset& detail_preset(uint8_t level) {
    return kDetailPresets[clamp_detail_level(level)];
}
constexpr float detail_factor_of(uint8_t level) {
    return detail_preset(level).factor;
}
constexpr std::string_view detail_name(uint8_t level) {
    return detail_preset(level).name;
}

}  // namespace mf::world
