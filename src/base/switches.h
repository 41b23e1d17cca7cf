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
};
inline constexpr std::size_t kSwitchCount = 18;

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

}  // namespace mf::base
