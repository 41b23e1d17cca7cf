#include "base/switches.h"

#include <array>
#include <limits>
#include <mutex>

#include "base/env.h"

namespace mf::base {
namespace {

// clang-format off
constexpr std::array<SwitchInfo, kSwitchCount> kSwitches = {{
    {"MORROWFEN_FLUIDE_OFF", "\"1\" turns smooth mode (the fluids and their caches) off", "on", false},
    {"MORROWFEN_FAR_VOXELS", "\"0\" turns the far voxels off", "on", false},
    {"MORROWFEN_FLORA", "\"0\" turns the flora props off", "on", false},
    {"MORROWFEN_CHUNK_CACHE", "the chunk cache folder; empty turns the cache off", "chunk-cache in the data folder", false},
    {"MORROWFEN_TREE_LOD", "forces one tree level, 0 to 3", "each tree's own level", false},
    {"MORROWFEN_TREE_AO", "the strength of the occlusion baked into model trees", "0.55", false},
    {"MORROWFEN_TREE_DETAIL", "\"0\" drops the texture tile of coded tree vertices", "on", false},
    {"MORROWFEN_HELL_LAND", "the Hell's floor shaping, spires, land masses and their dressing", "all on", false},
    {"MORROWFEN_DEEP_FOREST", "\"0\" turns the deep forests off", "on", false},
    {"MORROWFEN_KEEP_FAR_BAKE", "\"1\" keeps the far work of a world being left", "dropped", true},
    {"MORROWFEN_LIGHT_DIAG", "the lighting diagnostics mode of the frame, a number", "0 (none)", false},
    {"MORROWFEN_WAVES", "\"0\" turns the waves off", "on", false},
    {"SELVANE_TEXTURES_GPU", "\"0\" uploads the model materials decoded, not compressed", "compressed where the device can", true},
    {"MORROWFEN_FREE_CAMERA", "\"1\" frees the camera from the player", "off", false},
    {"MORROWFEN_SMOKE_FRAMES", "frames to draw before the window closes itself", "no limit", false},
    {"MORROWFEN_NO_MESSAGE_BOX", "\"1\" counts a screen as none, so no message box opens", "off", true},
    {"MORROWFEN_TREE_CUT", "\"0\" (trimmed) keeps every tree whole", "cut", false},
    {"MORROWFEN_FAR_CACHE", "the far-voxel cache folder; empty turns the cache off", "a folder in the data folder", false},
    {"MORROWFEN_SPACE_PARK", "\"0\" keeps the world streaming while the player is high above it", "parked", false},
    {"FAR_POOL_COLD", "\"1\" runs the far pool without long-lived workers", "warm workers", false},
    {"TOVALIN_LANG", "the interface language, a language tag", "the locale's", true},
    {"TOVALIN_LOCALE", "the interface language, after TOVALIN_LANG", "the locale's", true},
    {"LC_ALL", "the system locale: the interface language and the launcher's dates", "C", true},
    {"LC_MESSAGES", "the system locale of messages, after LC_ALL", "C", true},
    {"LC_TIME", "the system locale of the launcher's dates, after LC_ALL", "C", true},
    {"LANG", "the system locale, after LC_ALL and LC_MESSAGES or LC_TIME", "C", true},
    {"HOME", "the home folder: the data folder, the rescue folders, the scrubbed log paths", "none", true},
    {"XDG_DATA_HOME", "the data folder's parent, when absolute", "HOME/.local/share", true},
    {"XDG_CACHE_HOME", "a rescue folder for a save that cannot be written", "HOME/.cache", true},
    {"LOCALAPPDATA", "the data folder's parent, when absolute (first); a home scrubbed from logs", "unset", true},
    {"APPDATA", "a home scrubbed from the logs", "unset", true},
    {"USERPROFILE", "a home scrubbed from the logs", "unset", true},
    {"TMPDIR", "the last rescue folder for a save", "unset", true},
    {"USERNAME", "an account name scrubbed from the logs", "unset", true},
    {"USER", "an account name scrubbed from the logs", "unset", true},
    {"LOGNAME", "an account name scrubbed from the logs", "unset", true},
    {"COMPUTERNAME", "a machine name scrubbed from the logs", "unset", true},
    {"HOSTNAME", "a machine name scrubbed from the logs", "unset", true},
    {"DISPLAY", "an X screen: message boxes and window runs need a screen", "none", true},
    {"WAYLAND_DISPLAY", "a Wayland screen, as DISPLAY", "none", true},
    {"SDL_VIDEODRIVER", "a video driver named counts as a screen for the window run", "none", true},
    {"TOVALIN_SKIP_LAUNCHER", "\"1\" starts the game without the launcher's sign-in", "the launcher", true},
    {"TOVALIN_UPDATE", "\"0\" turns the launcher's update check off", "on", true},
    {"TOVALIN_API", "the base address of the account service", "the built-in address", true},
    {"TOVALIN_SITE", "the base address of the web site", "the built-in address", true},
    {"TOVALIN_HOST", "the Host header sent to the service", "the address's own", true},
    {"TOVALIN_LOG_FILE", "the log file (the watchdog hands it to the game it starts)", "a new file in the logs folder", true},
    {"TOVALIN_TEST_CRASH", "crashes the game on purpose at start, in the named way (tests)", "none", true},
    {"TOVALIN_CHILD", "\"1\" marks the game process the watchdog started", "unset", true},
    {"TOVALIN_WATCHDOG", "\"0\" runs the game without its watchdog process", "on", true},
    {"TOVALIN_CONSOLE", "\"1\" opens the watchdog's console window at once", "on trouble only", true},
    {"TOVALIN_COSMETICS", "the cosmetics scene's outfit, \"slot=id\" pairs", "the scene's outfit", true},
    {"MORROWFEN_PROBE_ONLY", "the one probe scene to run", "every scene", true},
    {"MORROWFEN_PROBE_SHORT", "\"1\" runs the probe scenes' short forms", "long forms", true},
    {"MORROWFEN_PROBE_DISTANCE", "\"0\" passes over the view-distance scene", "run", true},
    {"MORROWFEN_PROBE_MOBS", "the creatures of the mob lineups, a list of names", "the scene's list", true},
    {"MORROWFEN_ABIMES", "picks one of the two abyss scenes", "both", true},
    {"ABIMES_OLD", "set: the Hell frame is drawn without the view from inside lava", "unset", true},
    {"MORROWFEN_ARBRES_AO_ONLY", "set: the tree scene measures only the near and far shading", "the whole scene", true},
    {"MORROWFEN_HORIZON_FAST", "a count: the horizon scene runs only its fast pass, that many times", "the whole scene", true},
    {"MORROWFEN_HORIZON_LIGHT_ONLY", "set: the horizon scene reports only its light", "the whole scene", true},
    {"MORROWFEN_SOAK_CYCLES", "the soak scene's cycles", "the scene's count", true},
    {"MORROWFEN_SOAK_FLIGHT_M", "the soak scene's flight length, metres", "the scene's length", true},
    {"VERT_CLOCK", "the green scene's time of day", "330", true},
    {"VERT_FIELD", "\"off\" turns the green scene's light field off", "on", true},
    {"VERT_ONLY", "the green scene's one view to draw", "every view", true},
    {"TOVALIN_SHOWCASE_PROFILE", "the showcase's profile", "the default profile", true},
    {"TOVALIN_SHOWCASE_SURVEY", "set: the showcase surveys spots without drawing", "drawn", true},
    {"TOVALIN_SHOWCASE_WORLD", "the showcase's world: islands, flat or hell", "the probe world", true},
    {"TOVALIN_SHOWCASE_CITIES", "\"0\" leaves the showcase's towns out", "towns", true},
    {"MORROWFEN_SHOTS", "a shot list file for the showcase", "the spots it chooses", true},
    {"MORROWFEN_SHOWCASE_SPAN", "the showcase's span around the spawn, blocks", "2400", true},
    {"MORROWFEN_SHOWCASE_COUNT", "the showcase's number of spots", "10", true},
    {"MORROWFEN_SHOWCASE_EXTRA", "set: the showcase adds its extra scenes", "none", true},
    {"MORROWFEN_FLIGHT_VIEWS", "the flight scene's view distances", "the scene's list", true},
    {"MORROWFEN_FLIGHT_SECONDS", "the flight scene's seconds a run", "the scene's length", true},
    {"MORROWFEN_FLIGHT_RUNS", "the flight scene's routes", "the scene's list", true},
    {"MORROWFEN_PERF_SPOTS", "the performance scene's spots, a list of names", "every spot", true},
    {"MORROWFEN_LUNE_SEED", "the moon trip's seed", "the scene's seed", true},
    {"MORROWFEN_ESPACE3_SEED", "the space round trip's home seed", "the moon's home", true},
    {"MORROWFEN_ESPACE3_RADIUS", "the space round trip's view radius, chunks", "12", true},
    {"MORROWFEN_ESPACE3_WINDOW", "the space round trip's frames to wait", "240", true},
    {"MORROWFEN_ESPACE3_BODIES", "the space round trip's bodies, a list", "the scene's list", true},
    {"MORROWFEN_TRIP_VIEW", "the space trip's wider view, 3 to 24 chunks", "the probe world's", true},
    {"MORROWFEN_TRIP_NO_PRELOAD", "\"1\" drops the space trip's preload", "preloaded", true},
    {"MORROWFEN_GAME", "the game program the startup benchmark runs", "the build's own game", true},
    {"MORROWFEN_BENCH_PICTURES", "a folder the frame benchmark writes each case's frame to", "none written", true},
}};
// clang-format on

struct Slot {
    std::optional<std::string> value;  // as read from the environment
    bool overridden = false;
    std::optional<std::string> override_value;
};

struct Record {
    std::mutex mutex;
    bool read = false;
    std::array<Slot, kSwitchCount> slots;
};

Record& record() {
    static Record r;
    return r;
}

std::size_t index_of(Switch s) {
    return static_cast<std::size_t>(s);
}

// Under the record's lock.
void read_locked(Record& r) {
    if (r.read) return;
    for (std::size_t i = 0; i < kSwitchCount; ++i)
        if (!kSwitches[i].each_use) r.slots[i].value = env_now(kSwitches[i].name);
    r.read = true;
}

}  // namespace

std::span<const SwitchInfo> switch_table() {
    return kSwitches;
}

std::string_view switch_name(Switch s) {
    return kSwitches[index_of(s)].name;
}

std::optional<Switch> find_switch(std::string_view name) {
    for (std::size_t i = 0; i < kSwitchCount; ++i)
        if (kSwitches[i].name == name) return static_cast<Switch>(i);
    return std::nullopt;
}

void read_switches() {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    read_locked(r);
}

std::optional<std::string> switch_value(Switch s) {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    const Slot& slot = r.slots[index_of(s)];
    if (slot.overridden) return slot.override_value;
    if (kSwitches[index_of(s)].each_use) return env_now(switch_name(s));
    read_locked(r);
    return slot.value;
}

bool switch_is(Switch s, std::string_view value) {
    const auto current = switch_value(s);
    return current && *current == value;
}

std::optional<std::string> switch_now(Switch s) {
    {
        Record& r = record();
        std::lock_guard lock(r.mutex);
        const Slot& slot = r.slots[index_of(s)];
        if (slot.overridden) return slot.override_value;
    }
    return env_now(switch_name(s));
}

ScopedSwitch::ScopedSwitch(Switch s, std::optional<std::string> value) : switch_(s) {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    Slot& slot = r.slots[index_of(s)];
    had_override_ = slot.overridden;
    previous_ = std::move(slot.override_value);
    slot.overridden = true;
    slot.override_value = std::move(value);
}

ScopedSwitch::~ScopedSwitch() {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    Slot& slot = r.slots[index_of(switch_)];
    slot.overridden = had_override_;
    slot.override_value = std::move(previous_);
}

namespace {

std::optional<std::string_view> view_of(const std::optional<std::string>& v) {
    return v ? std::optional<std::string_view>(*v) : std::nullopt;
}

}  // namespace

bool space_park_from(std::optional<std::string_view> value) {
    return !(value && *value == "0");
}

bool fluids_on_from(std::optional<std::string_view> value) {
    return !(value && *value == "1");
}

bool far_pool_cold_from(std::optional<std::string_view> value) {
    return value && *value == "1";
}

std::optional<uint32_t> parse_unsigned_decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
        if (n > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    }
    return static_cast<uint32_t>(n);
}

uint32_t light_diag_from(std::optional<std::string_view> value) {
    return value ? parse_unsigned_decimal(*value).value_or(0) : 0;
}

// Function-local statics: built once under the language's once-only initialisation.
bool space_park_on() {
    static const bool on = space_park_from(view_of(switch_value(Switch::SpacePark)));
    return on;
}

bool fluids_on() {
    static const bool on = fluids_on_from(view_of(switch_value(Switch::FluideOff)));
    return on;
}

bool far_pool_cold() {
    static const bool cold = far_pool_cold_from(view_of(switch_value(Switch::FarPoolCold)));
    return cold;
}

uint32_t light_diag() {
    static const uint32_t mode = light_diag_from(view_of(switch_value(Switch::LightDiag)));
    return mode;
}

}  // namespace mf::base
