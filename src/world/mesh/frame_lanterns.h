#pragma once
// The point lights of a frame near the camera: the lamps of the chunks the renderer holds, ranked
// by distance with a penalty for lamps behind walls, the best sixteen kept (with up to four lights
// of moving things first) and each given a fade and a box clipped at the nearest walls; and the
// far-light records of every held lamp and of exposed lava.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "world/core/pos.h"
#include "world/mesh/lighting.h"

namespace mf::world {

// The renderer's held chunks with their light records, ascending by key.
struct ResidentLights {
    std::vector<std::pair<ChunkKey, const ChunkLight*>> chunks;

    const ChunkLight* find(ChunkKey key) const;
};

// Whether a cell stops light for the lanterns: below the world floor always; otherwise the
// light-blocking bit of the held chunk that owns its column (nothing blocks in a missing chunk).
bool lantern_cell_blocks(const ResidentLights& resident, int32_t x, int32_t y, int32_t z);

// Where a lamp's light sits: 0.7 along its direction for lamp kind 1, else just under its base.
std::array<float, 3> lamp_light_position(const LampLight& lamp);

// A lamp's rank, lower first: squared distance with the height counted 2.8 times, torches
// favoured by 9/11, and 44 more when a light-blocking cell lies on the line to it (tested only
// under 1024).
float lamp_priority(const ResidentLights& resident, const LampLight& lamp,
                    const std::array<float, 3>& camera);

// A light of a moving thing handed in by the caller (16 bytes).
struct CallerLight {
    std::array<float, 3> position{};
    uint8_t kind = 0;  // lantern kind, from 1
};

// One lantern of the frame, three vectors of four floats, as the shaders read it.
struct LanternSlot {
    std::array<float, 3> position{};
    float fade = 0.0f;
    std::array<float, 3> box_min{};
    float reach = 0.0f;
    std::array<float, 3> box_max{};
    float kind = 0.0f;
};
static_assert(sizeof(LanternSlot) == 48);

inline constexpr std::size_t kFrameLanternSlots = 16;
inline constexpr std::size_t kMaxCallerLights = 4;

struct FrameLanterns {
    std::array<LanternSlot, kFrameLanternSlots> entries{};
    uint64_t count = 0;
};

// One far-light record (32 bytes): weight 1 for a lamp, 0.25 for a lava glow.
struct FarLight {
    std::array<float, 3> position{};
    std::array<float, 3> colour{};
    float radius = 0.0f;
    float weight = 0.0f;
};
static_assert(sizeof(FarLight) == 32);

// The reach of a lantern kind: 1 → 13, 2 → 11, 3 → 10, 4 → 7, 5 → 6, 6 and above → 9.
float lantern_reach(uint8_t kind);

// Fills `out` and appends the far lights of every held lamp and lava patch to `far_lights`.
void select_frame_lanterns(FrameLanterns& out, const ResidentLights& resident,
                           const std::array<float, 3>& camera, std::span<const CallerLight> caller_lights,
                           std::vector<FarLight>& far_lights);

// The lava cells that glow out of the ground: those within 6 blocks of their column's top, or
// whose column lies outside the chunk's grid, in list order.
std::vector<std::array<int32_t, 3>> exposed_lava_cells(std::span<const std::array<int32_t, 3>> lava,
                                                       const ChunkLight& light);

}  // namespace mf::world
