#pragma once
// Reloading as data: the loading mechanism of a gun, and for one reload in progress the plan of
// its sounds, the magazine leaving, the rounds going in, and the pose keys of the gun and the
// support hand; the plan is rebuilt whenever it is needed and never stored.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mf::game {

struct GunSpec;
struct ReloadState;

enum class ReloadStyle : uint8_t {
    PistolMagazine = 0,
    RifleMagazine = 1,
    SteamMagazine = 2,
    Belt = 3,
    Cylinder = 4,
    BreakOpen = 5,
    PerRound = 6,
    StripperClip = 7,
    Rocket = 8,
    MuzzleLoad = 9
};

// Where the support hand goes during a reload.
enum class ReloadHand : uint8_t {
    Grip = 0,
    MagazineWell = 1,
    Pouch = 2,
    Action = 3,
    Feed = 4,
    Barrel = 5,
    Muzzle = 6
};

struct ReloadKey {
    float at = 0.0f;  // share of the reload
    float pitch = 0.0f;
    float roll = 0.0f;
    std::array<float, 3> offset{};
    ReloadHand hand = ReloadHand::Grip;
};

enum class ReloadAction : uint8_t { Sound = 0, MagazineOut = 1, Load = 2 };

struct ReloadEvent {
    float at = 0.0f;
    ReloadAction action = ReloadAction::Sound;
    float pitch = 1.0f;
    std::string_view name;  // sounds only; lives for the whole run
};

struct ReloadPlan {
    std::vector<ReloadKey> keys;      // ascending, ending at 1
    std::vector<ReloadEvent> events;  // ascending
    float duration = 0.0f;
    uint8_t repeats = 0;  // 1: one round per pass, passes repeat until full
    ReloadStyle style = ReloadStyle::PistolMagazine;
};

struct ReloadPose {
    float pitch = 0.0f;
    float roll = 0.0f;
    std::array<float, 3> offset{};
    float blend = 0.0f;
    float progress = 0.0f;
    ReloadHand hand_from = ReloadHand::Grip;
    ReloadHand hand_to = ReloadHand::Grip;
    ReloadPlan plan;
};

// The loading mechanism, from the gun's row.
ReloadStyle gun_reload_style(const GunSpec& gun);
// Whether a round stays in the chamber through a reload of this style.
bool keeps_chambered_round(ReloadStyle style);
ReloadPlan reload_sequence(const ReloadState& reload, const GunSpec& gun);
// The plan sampled at a reload's progress.
ReloadPose reload_pose(const ReloadState& reload, const GunSpec& gun);

}  // namespace mf::game
