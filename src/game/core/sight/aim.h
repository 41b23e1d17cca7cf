#pragma once
// What the player's look ray meets, rewritten by the aim step each tick and read by every system
// that acts on the aimed thing.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mf::game {

// The reach of a hand from the eye, and its square.
inline constexpr float kReach = 5.4f;
inline constexpr float kReachSquared = 29.16f;

// A prop the aim rests on: tag 1 aimed (flora: and small enough to pick), 0 aimed but only
// breakable (flora), 2 none.
struct PropTarget {
    std::string_view name;
    std::array<int32_t, 3> cell{};
    uint8_t tag = 2;
};

struct TreeTarget {
    uint32_t flag = 0;
    std::array<int32_t, 2> id{};
    float distance = 0.0f;
};

// What the player aims at, rewritten by the aim step each tick. The label: kind -1 a named thing
// or nothing, 0 a creature or beast, 1 a wild catch, 2 a block; state 0 a label, 1 with a bar,
// 2 nothing aimed.
struct AimRecord {
    int32_t target_kind = -1;
    std::optional<uint16_t> hit_slot;  // the catch kind of an aimed catch
    uint32_t state = 2;
    std::array<int32_t, 3> cell{};  // block label: the cell, the face normal and the distance
    std::array<int32_t, 3> normal{};
    float distance = 0.0f;
    uint64_t target_id = 0;  // the wild's id of a catch
    float bar = 0.0f;
    std::string_view text;  // interned
    TreeTarget tree;
    PropTarget ground_prop;
    PropTarget cave_prop;
    PropTarget flora_prop;
};

// The distance to the block the aim rests on; none when it rests on anything else.
inline std::optional<float> aimed_block_distance(const AimRecord& aim) {
    return aim.target_kind == 2 ? std::optional<float>(aim.distance) : std::nullopt;
}

// The body the look rests on, as the creatures' share of the look finds it: `target_kind` -1
// nothing, 0 a body with a health bar (a creature or beast), 1 a wild catch (`hit_slot` its kind);
// `best` the nearest distance so far, the bound for the trunks and props behind it.
struct BodyAim {
    int32_t target_kind = -1;
    uint32_t state = 0;
    std::optional<uint16_t> hit_slot;
    uint64_t target_id = 0;
    float bar = 0.0f;
    std::string text;
    float best = 0.0f;
};

}  // namespace mf::game
