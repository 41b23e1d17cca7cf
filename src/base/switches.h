#pragma once
// The process's environment switches, gathered in one record: every environment variable the
// program reads is a row of its table (name, meaning, what holds when it is unset), and the
// README's table lists them. The record is read from the environment once, when the entry calls
// read_switches at start (or at the record's first use); libraries ask the record, never the
// environment. The switches marked "at each use" are read from the environment anew at every ask.
// Tests set the record through a ScopedSwitch.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mf::base {

enum class Switch : uint8_t {
    // The world, the renderer and the window.
    FluideOff,     // MORROWFEN_FLUIDE_OFF
    FarVoxels,     // MORROWFEN_FAR_VOXELS
    Flora,         // MORROWFEN_FLORA
    ChunkCache,    // MORROWFEN_CHUNK_CACHE
    TreeLod,       // MORROWFEN_TREE_LOD
    TreeAo,        // MORROWFEN_TREE_AO
    TreeDetail,    // MORROWFEN_TREE_DETAIL
    HellLand,      // MORROWFEN_HELL_LAND
    DeepForest,    // MORROWFEN_DEEP_FOREST
    KeepFarBake,   // MORROWFEN_KEEP_FAR_BAKE
    LightDiag,     // MORROWFEN_LIGHT_DIAG
    Waves,         // MORROWFEN_WAVES
    TexturesGpu,   // SELVANE_TEXTURES_GPU
    FreeCamera,    // MORROWFEN_FREE_CAMERA
    SmokeFrames,   // MORROWFEN_SMOKE_FRAMES
    NoMessageBox,  // MORROWFEN_NO_MESSAGE_BOX
    TreeCut,       // MORROWFEN_TREE_CUT
    FarCache,      // MORROWFEN_FAR_CACHE
    SpacePark,     // MORROWFEN_SPACE_PARK
    FarPoolCold,   // FAR_POOL_COLD
    // The interface language and the system locale.
    TovalinLang,    // TOVALIN_LANG
    TovalinLocale,  // TOVALIN_LOCALE
    LcAll,          // LC_ALL
    LcMessages,     // LC_MESSAGES
    LcTime,         // LC_TIME
    Lang,           // LANG
    // Folders and names of the account (the data folder, rescue folders, what the logs scrub).
    Home,          // HOME
    XdgDataHome,   // XDG_DATA_HOME
    XdgCacheHome,  // XDG_CACHE_HOME
    LocalAppData,  // LOCALAPPDATA
    AppData,       // APPDATA
    UserProfile,   // USERPROFILE
    TmpDir,        // TMPDIR
    UserName,      // USERNAME
    User,          // USER
    LogName,       // LOGNAME
    ComputerName,  // COMPUTERNAME
    HostName,      // HOSTNAME
    // Screens.
    Display,         // DISPLAY
    WaylandDisplay,  // WAYLAND_DISPLAY
    SdlVideoDriver,  // SDL_VIDEODRIVER
    // The launcher, its service and the watchdog.
    SkipLauncher,  // TOVALIN_SKIP_LAUNCHER
    Update,        // TOVALIN_UPDATE
    ServiceApi,    // TOVALIN_API
    ServiceSite,   // TOVALIN_SITE
    ServiceHost,   // TOVALIN_HOST
    LogFile,       // TOVALIN_LOG_FILE
    TestCrash,     // TOVALIN_TEST_CRASH
    Child,         // TOVALIN_CHILD
    Watchdog,      // TOVALIN_WATCHDOG
    Console,       // TOVALIN_CONSOLE
    // The probe scenes.
    Cosmetics,         // TOVALIN_COSMETICS
    ProbeOnly,         // MORROWFEN_PROBE_ONLY
    ProbeShort,        // MORROWFEN_PROBE_SHORT
    ProbeDistance,     // MORROWFEN_PROBE_DISTANCE
    ProbeMobs,         // MORROWFEN_PROBE_MOBS
    Abimes,            // MORROWFEN_ABIMES
    AbimesOld,         // ABIMES_OLD
    ArbresAoOnly,      // MORROWFEN_ARBRES_AO_ONLY
    HorizonFast,       // MORROWFEN_HORIZON_FAST
    HorizonLightOnly,  // MORROWFEN_HORIZON_LIGHT_ONLY
    SoakCycles,        // MORROWFEN_SOAK_CYCLES
    SoakFlightM,       // MORROWFEN_SOAK_FLIGHT_M
    VertClock,         // VERT_CLOCK
    VertField,         // VERT_FIELD
    VertOnly,          // VERT_ONLY
    ShowcaseProfile,   // TOVALIN_SHOWCASE_PROFILE
    ShowcaseSurvey,    // TOVALIN_SHOWCASE_SURVEY
    ShowcaseWorld,     // TOVALIN_SHOWCASE_WORLD
    ShowcaseCities,    // TOVALIN_SHOWCASE_CITIES
    Shots,             // MORROWFEN_SHOTS
    ShowcaseSpan,      // MORROWFEN_SHOWCASE_SPAN
    ShowcaseCount,     // MORROWFEN_SHOWCASE_COUNT
    ShowcaseExtra,     // MORROWFEN_SHOWCASE_EXTRA
    FlightViews,       // MORROWFEN_FLIGHT_VIEWS
    FlightSeconds,     // MORROWFEN_FLIGHT_SECONDS
    FlightRuns,        // MORROWFEN_FLIGHT_RUNS
    PerfSpots,         // MORROWFEN_PERF_SPOTS
    LuneSeed,          // MORROWFEN_LUNE_SEED
    Espace3Seed,       // MORROWFEN_ESPACE3_SEED
    Espace3Radius,     // MORROWFEN_ESPACE3_RADIUS
    Espace3Window,     // MORROWFEN_ESPACE3_WINDOW
    Espace3Bodies,     // MORROWFEN_ESPACE3_BODIES
    TripView,          // MORROWFEN_TRIP_VIEW
    TripNoPreload,     // MORROWFEN_TRIP_NO_PRELOAD
    // The benchmarks.
    Game,           // MORROWFEN_GAME
    BenchPictures,  // MORROWFEN_BENCH_PICTURES
};
inline constexpr std::size_t kSwitchCount = 87;

// A row of the table.
struct SwitchInfo {
    std::string_view name;     // the environment variable
    std::string_view meaning;  // what it changes
    std::string_view unset;    // what holds while it is unset
    bool each_use;             // read anew at every ask, not once
};
// The table, in the order of `Switch`.
std::span<const SwitchInfo> switch_table();
// The environment variable of a switch.
std::string_view switch_name(Switch s);
// The switch of an environment variable; none for a name the table does not hold.
std::optional<Switch> find_switch(std::string_view name);

// Reads the record from the environment. The entry calls it first thing; later calls keep the
// record as first read.
void read_switches();

// The switch's value: nullopt when unset. Thread-safe.
std::optional<std::string> switch_value(Switch s);

// True when the switch is set and equals `value` exactly.
bool switch_is(Switch s, std::string_view value);
// The switch's value as the environment holds it now (or as a ScopedSwitch sets it), whether the
// switch is read once or at each use: for the places that must see a change at once.
std::optional<std::string> switch_now(Switch s);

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
