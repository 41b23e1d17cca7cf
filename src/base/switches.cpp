#include "base/switches.h"

#include <array>
#include <limits>
#include <mutex>

#include "base/env.h"

namespace mf::base {
namespace {

struct SwitchInfo {
    std::string_view name;
    bool each_use;
};

// clang-format off
constexpr std::array<SwitchInfo, kSwitchCount> kSwitches = {{
    {"MORROWFEN_FLUIDE_OFF", false},
    {"MORROWFEN_FAR_VOXELS", false},
    {"MORROWFEN_FLORA", false},
    {"MORROWFEN_CHUNK_CACHE", false},
    {"MORROWFEN_TREE_LOD", false},
    {"MORROWFEN_TREE_AO", false},
    {"MORROWFEN_TREE_DETAIL", false},
    {"MORROWFEN_HELL_LAND", false},
    {"MORROWFEN_DEEP_FOREST", false},
    {"MORROWFEN_KEEP_FAR_BAKE", true},
    {"MORROWFEN_LIGHT_DIAG", false},
    {"MORROWFEN_WAVES", false},
    {"SELVANE_TEXTURES_GPU", true},
    {"MORROWFEN_FREE_CAMERA", false},
    {"MORROWFEN_SMOKE_FRAMES", false},
    {"MORROWFEN_NO_MESSAGE_BOX", true},
    {"MORROWFEN_TREE_CUT", false},
    {"MORROWFEN_FAR_CACHE", false},
    {"MORROWFEN_SPACE_PARK", false},
    {"FAR_POOL_COLD", false},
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
        r.slots[i].value = env_now(kSwitches[i].name);
    r.read = true;
}

}  // namespace

std::string_view switch_name(Switch s) {
    return kSwitches[index_of(s)].name;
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
