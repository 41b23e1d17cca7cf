#pragma once
// The process's environment switches, gathered in one record. The record is read from the
// environment once, when the entry calls read_switches at start (or at the record's first use);
// libraries ask the record, never the environment. The switches marked "at each use" are read
// from the environment anew at every ask. Tests set the record through a ScopedSwitch.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mf::base {

enum class Switch : uint8_t {
    FluideOff,     // "MORROWFEN_FLUIDE_OFF": "1" turns smooth mode off
    FarVoxels,     // "MORROWFEN_FAR_VOXELS": "0" turns the far voxels off
    Flora,         // "MORROWFEN_FLORA": "0" turns flora props off
    ChunkCache,    // "MORROWFEN_CHUNK_CACHE": the chunk cache folder; empty turns the cache off
    TreeLod,       // "MORROWFEN_TREE_LOD"
    TreeAo,        // "MORROWFEN_TREE_AO"
    TreeDetail,    // "MORROWFEN_TREE_DETAIL"
    HellLand,      // "MORROWFEN_HELL_LAND"
    DeepForest,    // "MORROWFEN_DEEP_FOREST"
    KeepFarBake,   // "MORROWFEN_KEEP_FAR_BAKE": "1" keeps the far work of a world being left; at each use
    LightDiag,     // "MORROWFEN_LIGHT_DIAG": the lighting diagnostics mode
    Waves,         // "MORROWFEN_WAVES": "0" turns the waves off
    TexturesGpu,   // "SELVANE_TEXTURES_GPU"; at each use
    FreeCamera,    // "MORROWFEN_FREE_CAMERA": "1" frees the camera
    SmokeFrames,   // "MORROWFEN_SMOKE_FRAMES": frames to draw before closing
    NoMessageBox,  // "MORROWFEN_NO_MESSAGE_BOX": "1" counts a screen as none; at each use
    TreeCut,       // "MORROWFEN_TREE_CUT": "0" (trimmed) keeps every tree whole
    FarCache,      // "MORROWFEN_FAR_CACHE": the far-voxel cache folder; empty turns the cache off
    SpacePark,     // "MORROWFEN_SPACE_PARK": "0" keeps the world streaming high above it
    FarPoolCold,   // "FAR_POOL_COLD": "1" runs the far pool without long-lived workers
};
inline constexpr std::size_t kSwitchCount = 20;

// The environment variable of a switch.
std::string_view switch_name(Switch s);

// Reads the record from the environment. The entry calls it first thing; later calls keep the
// record as first read.
void read_switches();

// The switch's value: nullopt when unset. Thread-safe.
std::optional<std::string> switch_value(Switch s);

// True when the switch is set and equals `value` exactly.
bool switch_is(Switch s, std::string_view value);

// Sets a switch in the record for a scope (std::nullopt: unset), whatever the environment holds;
// the end of the scope brings back what the record held before.
class ScopedSwitch {
public:
    ScopedSwitch(Switch s, std::optional<std::string> value);
    ~ScopedSwitch();
    ScopedSwitch(const ScopedSwitch&) = delete;
    ScopedSwitch& operator=(const ScopedSwitch&) = delete;

private:
    Switch switch_;
    bool had_override_;
    std::optional<std::string> previous_;
};

// The four switches kept as values: each reads the record once, at its first ask, and keeps the
// value for the life of the process (from any thread). The *_from rules map one value of the
// variable (none when unset) to the kept value.
bool space_park_from(std::optional<std::string_view> value);     // off only for exactly "0"
bool fluids_on_from(std::optional<std::string_view> value);      // off only for exactly "1"
bool far_pool_cold_from(std::optional<std::string_view> value);  // on only for exactly "1"
// An unsigned 32-bit decimal number, optionally led by "+"; 0 for anything else.
uint32_t light_diag_from(std::optional<std::string_view> value);

// An unsigned 32-bit decimal number, optionally led by "+"; none for empty text, a lone sign,
// any other character or a value beyond the 32-bit range.
std::optional<uint32_t> parse_unsigned_decimal(std::string_view text);

bool space_park_on();   // MORROWFEN_SPACE_PARK: parking world streaming high above the world
bool fluids_on();       // MORROWFEN_FLUIDE_OFF: smooth mode (fluids and their caches)
bool far_pool_cold();   // FAR_POOL_COLD: the far pool starts threads per call
uint32_t light_diag();  // MORROWFEN_LIGHT_DIAG: the lighting diagnostics mode of the frame

}  // namespace mf::base
