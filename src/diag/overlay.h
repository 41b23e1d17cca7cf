#pragma once
// The debug overlay's content (F3): a header line and seven cards of translated, formatted rows,
// built from plain inputs so the frame routine and the probes can build it without a window.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diag/memory.h"
#include "diag/place/place_report.h"
#include "diag/repro.h"
#include "diag/stats_records.h"
#include "world/core/detail_level.h"
#include "world/core/view_range.h"

namespace mf::diag {

struct DebugRow {
    std::string label;
    std::string value;
};

struct DebugCard {
    std::string title;
    std::vector<DebugRow> rows;
    uint8_t kind = 0;  // 0 Performance, 1 Position, 2 Place, 3 Sky, 4 Target, 5 Streaming, 6 Repro
};

struct DebugOverlay {
    std::string header;
    std::vector<DebugCard> cards;
};

// The game and world values the overlay reads, gathered by the frame routine (the model itself
// stays below the world and the game).
struct DebugInputs {
    // The renderer's last frame.
    std::optional<RenderStats> render;
    SkyClock clock;
    uint64_t seed = 0;
    uint8_t world_kind = world_kind_biomes;
    // World: the place report at the avatar (`place_report`), the solid blocks among the 48 above its block,
    // and the map limit of the seed's kind and, when on, its falloff at the avatar's column (state 0 inside,
    // 1 on the rim with the falloff fraction, else the abyss).
    PlaceReport place;
    uint32_t solid_above = 0;
    bool map_limit = false;
    uint8_t border_state = 0;
    float border_falloff = 0.0f;
    // Game: entity counts (live creatures and beasts), the avatar and its target.
    uint64_t creatures = 0, beasts = 0, arrows = 0, particles = 0;
    std::array<float, 3> position{}, velocity{};
    float yaw = 0.0f, pitch = 0.0f;
    bool grounded = false, flying = false, swimming = false, underwater = false;
    struct TargetBlock {
        std::string name;  // the block's variant name
        int32_t x = 0, y = 0, z = 0;
        uint8_t aux = 0;
    };
    std::optional<TargetBlock> target_block;
    struct TargetCreature {
        std::string name;
        std::optional<float> health;  // fraction
    };
    std::optional<TargetCreature> target_creature;
    // The player's climate: oxygen fraction and whether it stands on the Moon.
    float oxygen = 1.0f;
    bool on_moon = false;
    // The translated name of the current place (surface, depths, Moon or a planet).
    std::string place_name;
    // Settings and camera.
    int32_t view_distance = world::kDefaultViewRadius;
    uint8_t detail = world::kDefaultDetailLevel;
    std::array<float, 3> eye{}, target{};
    // Chunk counts.
    uint64_t loaded = 0, pending = 0, workers = 0;
    // The Performance card's memory figures: rows already translated, and the working set
    // (none when the query failed).
    std::vector<MemoryRow> memory_rows;
    std::optional<uint64_t> working_set;
    // Turns a direction into the one seen at the player's position on the curved planet.
    std::array<float, 3> (*planet_curvature)(std::array<float, 3>) = nullptr;
};

struct FrameSamples {
    std::vector<float> frame_s;  // recent frame times, seconds
    std::vector<float> gpu_ms;   // recent GPU frame times
};

// The systems whose CPU times the Performance card lists, in `TimingStats::cpu_ms` order.
enum class CpuSystem : uint8_t {
    Sim,
    Stream,
    Sound,
    Weather,
    Figures,
    Ambient,
    Props,
    Trees,
    Ui,
    Prepare,
    Record,
    Wait,
    Render,
};

struct TimingStats {
    std::array<float, 13> cpu_ms{};  // by CpuSystem
    std::array<float, 14> gpu_ms{};
    uint32_t draws = 0;
    uint32_t pipelines = 0;
    bool gpu_valid = false;
};

// The renderer's part of the timing figures: its per-pass GPU times, draw calls and pipeline
// binds, and its CPU times (uploads and front end as "prepare", command recording as "record").
TimingStats timing_of_frame(const RenderStats& frame);

DebugOverlay debug_overlay(const DebugInputs& in, const FrameSamples& samples, const TimingStats& timing,
                           Translate tr);

// One overlay line per item: the translation of "<prefix>.<key>", a space and the value.
struct DebugLineItem {
    std::string_view key;
    std::string value;
};
std::vector<std::string> debug_lines(std::string_view prefix, const std::vector<DebugLineItem>& items,
                                     Translate tr);

// The text F4 puts on the clipboard: the header, then per card an empty line, "[title]" and one
// "label: value" line per row.
std::string debug_report_text(const DebugOverlay& overlay);

}  // namespace mf::diag
