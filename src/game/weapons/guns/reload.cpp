#include "game/weapons/guns/reload.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/num.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/text.h"
#include "game/weapons/weapons_state.h"

namespace mf::game {
namespace {

using H = ReloadHand;

struct KeyRow {
    float at, pitch, roll, x, y, z;
    H hand;
};

void add_keys(ReloadPlan& plan, std::initializer_list<KeyRow> rows) {
    for (const KeyRow& r : rows)
        plan.keys.push_back({r.at, r.pitch, r.roll, {r.x, r.y, r.z}, r.hand});
}

void plan_sound(ReloadPlan& plan, float at, std::string_view name, float pitch) {
    plan.events.push_back({at, ReloadAction::Sound, pitch, name});
}

void plan_action(ReloadPlan& plan, float at, ReloadAction a) {
    plan.events.push_back({at, a, 1.0f, {}});
}

// IEEE total order of f32 as a signed integer key.
int32_t total_order(float f) {
    const int32_t bits = std::bit_cast<int32_t>(f);
    return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

void magazine_plan(ReloadPlan& plan, const GunSpec& gun, bool chambered, ReloadStyle style) {
    const float e = chambered ? 1.0f / 0.82f : 1.0f;
    plan.duration = chambered ? gun.reload * 0.78f : gun.reload;
    plan_sound(plan, 0.10f * e, "gun_r_mag_out", 1.0f);
    plan_action(plan, 0.15f * e, ReloadAction::MagazineOut);
    if (style == ReloadStyle::SteamMagazine) plan_sound(plan, 0.42f * e, intern_text(gun.reload_sound), 1.0f);
    plan_sound(plan, 0.62f * e, "gun_r_mag_in", 1.0f);
    plan_action(plan, 0.64f * e, ReloadAction::Load);
    if (!chambered) {
        if (style == ReloadStyle::PistolMagazine)
            plan_sound(plan, 0.84f, "gun_r_slide", 1.05f);
        else
            plan_sound(plan, 0.84f, "gun_r_charge", 1.0f);
    }
    add_keys(plan, {{0.0f, 0, 0, 0, 0, 0, H::Grip},
                    {0.08f * e, -0.12f, 0.38f, -0.02f, -0.03f, 0.03f, H::MagazineWell},
                    {0.16f * e, -0.15f, 0.42f, -0.02f, -0.035f, 0.03f, H::MagazineWell},
                    {0.36f * e, -0.12f, 0.30f, -0.02f, -0.03f, 0.03f, H::Pouch},
                    {0.56f * e, -0.14f, 0.42f, -0.02f, -0.035f, 0.03f, H::MagazineWell},
                    {0.64f * e, -0.10f, 0.40f, -0.02f, -0.025f, 0.03f, H::MagazineWell}});
    if (!chambered)
        add_keys(plan, {{0.76f, 0.05f, 0.25f, -0.01f, -0.01f, 0.02f, H::Action},
                        {0.86f, 0.08f, 0.20f, -0.01f, 0.0f, 0.04f, H::Action},
                        {0.96f, 0.0f, 0.02f, 0, 0, 0, H::Grip}});
    else
        add_keys(plan, {{0.92f, 0.0f, 0.05f, 0, 0, 0, H::Grip}});
    add_keys(plan, {{1.0f, 0, 0, 0, 0, 0, H::Grip}});
}

void stripper_plan(ReloadPlan& plan, const GunSpec& gun, const ReloadState& reload) {
    const int n = std::max(static_cast<int>(std::ceil(static_cast<float>(reload.rounds) / 5.0f)), 1);
    const float span = 0.62f / static_cast<float>(n);
    auto start = [&](int i) { return 0.18f + static_cast<float>(i) * span; };
    plan.duration = gun.reload * (0.7f + 0.3f * static_cast<float>(n));
    if (reload.chambered) plan.duration *= 0.95f;
    plan_sound(plan, 0.06f, "gun_r_bolt_open", 1.0f);
    for (int i = 0; i < n; ++i)
        plan_sound(plan, start(i) + 0.55f * span, "gun_r_stripper", 1.0f);
    plan_action(plan, start(n - 1) + 0.70f * span, ReloadAction::MagazineOut);
    plan_action(plan, 0.82f, ReloadAction::Load);
    plan_sound(plan, 0.88f, "gun_r_bolt_close", 1.0f);
    add_keys(plan, {{0.0f, 0, 0, 0, 0, 0, H::Grip},
                    {0.06f, 0.02f, 0.18f, -0.01f, -0.02f, 0.04f, H::Action},
                    {0.14f, 0.04f, 0.22f, -0.01f, -0.02f, 0.06f, H::Action}});
    for (int i = 0; i < n; ++i)
        add_keys(plan, {{start(i) + 0.20f * span, -0.04f, 0.25f, -0.02f, -0.03f, 0.05f, H::Pouch},
                        {start(i) + 0.55f * span, -0.06f, 0.30f, -0.02f, -0.035f, 0.05f, H::Feed},
                        {start(i) + 0.80f * span, -0.06f, 0.30f, -0.02f, -0.035f, 0.05f, H::Feed}});
    add_keys(plan, {{0.86f, 0.02f, 0.18f, -0.01f, -0.02f, 0.05f, H::Action},
                    {0.92f, 0.04f, 0.10f, 0.0f, -0.01f, 0.03f, H::Action},
                    {1.0f, 0, 0, 0, 0, 0, H::Grip}});
}

}  // namespace

ReloadStyle gun_reload_style(const GunSpec& gun) {
    using S = ReloadStyle;
    if (gun.per_round) return S::PerRound;
    const std::string& f = gun.family;
    if (f == "lmg") return S::Belt;
    if (f == "flare") return gun.magazine < 3 ? S::BreakOpen : S::Cylinder;
    if (f == "revolver") return S::Cylinder;
    if (f == "launcher")
        return gun.ammo == "RocketShell" ? S::Rocket : gun.magazine < 3 ? S::BreakOpen : S::Cylinder;
    if (f == "steampunk") return gun.magazine < 3 ? S::BreakOpen : S::SteamMagazine;
    if (f == "black_powder") return gun.magazine < 2 ? S::MuzzleLoad : S::Cylinder;
    if (gun.cycle == "gun_bolt" && gun.magazine > 4) return S::StripperClip;
    if (gun.magazine < 3) return S::BreakOpen;
    if (f == "pistol") return S::PistolMagazine;
    if (f == "shotgun" && gun.cycle) return S::PerRound;
    return gun.hold != GunHold::Pistol ? S::RifleMagazine : S::PistolMagazine;
}

bool keeps_chambered_round(ReloadStyle style) {
    return style == ReloadStyle::PistolMagazine || style == ReloadStyle::RifleMagazine ||
           style == ReloadStyle::StripperClip;
}

ReloadPlan reload_sequence(const ReloadState& reload, const GunSpec& gun) {
    ReloadPlan plan;
    plan.style = gun_reload_style(gun);
    plan.duration = gun.reload;
    switch (plan.style) {
        case ReloadStyle::PistolMagazine:
        case ReloadStyle::RifleMagazine:
        case ReloadStyle::SteamMagazine:
            magazine_plan(plan, gun, reload.chambered != 0, plan.style);
            break;
        case ReloadStyle::Belt:
            plan_sound(plan, 0.05f, "gun_r_belt_cover", 1.0f);
            plan_sound(plan, 0.20f, "gun_r_mag_out", 0.85f);
            plan_action(plan, 0.23f, ReloadAction::MagazineOut);
            plan_sound(plan, 0.50f, "gun_r_mag_in", 0.8f);
            plan_sound(plan, 0.64f, "gun_r_belt_lay", 1.0f);
            plan_sound(plan, 0.80f, "gun_r_belt_cover", 1.18f);
            plan_action(plan, 0.80f, ReloadAction::Load);
            plan_sound(plan, 0.92f, "gun_r_charge", 0.85f);
            add_keys(plan, {{0.0f, 0, 0, 0, 0, 0, H::Grip},
                            {0.06f, -0.05f, 0.22f, -0.03f, -0.02f, 0.04f, H::Feed},
                            {0.20f, -0.10f, 0.30f, -0.03f, -0.03f, 0.04f, H::MagazineWell},
                            {0.38f, -0.10f, 0.25f, -0.03f, -0.03f, 0.04f, H::Pouch},
                            {0.52f, -0.10f, 0.30f, -0.03f, -0.03f, 0.04f, H::MagazineWell},
                            {0.66f, -0.06f, 0.24f, -0.03f, -0.02f, 0.04f, H::Feed},
                            {0.80f, -0.04f, 0.20f, -0.02f, -0.01f, 0.03f, H::Feed},
                            {0.92f, 0.0f, 0.10f, 0.0f, 0.0f, 0.02f, H::Action},
                            {1.0f, 0, 0, 0, 0, 0, H::Grip}});
            break;
        case ReloadStyle::Cylinder:
            plan_sound(plan, 0.06f, "gun_r_rev_open", 1.0f);
            plan_sound(plan, 0.24f, "gun_r_rev_eject", 1.0f);
            plan_action(plan, 0.26f, ReloadAction::MagazineOut);
            plan_sound(plan, 0.62f, "gun_r_rev_speedloader", 1.0f);
            plan_action(plan, 0.64f, ReloadAction::Load);
            plan_sound(plan, 0.84f, "gun_r_rev_close", 1.0f);
            add_keys(plan, {{0.0f, 0, 0, 0, 0, 0, H::Grip},
                            {0.08f, 0.05f, 0.55f, -0.05f, -0.02f, 0.06f, H::Feed},
                            {0.20f, 0.95f, 0.30f, -0.05f, 0.02f, 0.07f, H::Feed},
                            {0.30f, 0.95f, 0.30f, -0.05f, 0.02f, 0.07f, H::Feed},
                            {0.42f, -0.75f, 0.45f, -0.05f, -0.05f, 0.06f, H::Pouch},
                            {0.62f, -0.80f, 0.45f, -0.05f, -0.05f, 0.06f, H::Feed},
                            {0.80f, -0.10f, 0.40f, -0.03f, -0.02f, 0.04f, H::Feed},
                            {0.90f, 0.0f, 0.08f, 0, 0, 0, H::Grip},
                            {1.0f, 0, 0, 0, 0, 0, H::Grip}});
            break;
        case ReloadStyle::BreakOpen:
            plan_sound(plan, 0.06f, "gun_r_rev_open", 0.78f);
            plan_action(plan, 0.24f, ReloadAction::MagazineOut);
            plan_sound(plan, 0.48f, "gun_r_shell_insert", 0.95f);
            if (gun.magazine >= 2) plan_sound(plan, 0.60f, "gun_r_shell_insert", 1.05f);
            plan_action(plan, 0.62f, ReloadAction::Load);
            plan_sound(plan, 0.84f, "gun_r_rev_close", 0.8f);
            add_keys(plan, {{0.0f, 0, 0, 0, 0, 0, H::Grip},
                            {0.12f, 0.35f, 0.10f, -0.02f, -0.02f, 0.06f, H::Grip},
                            {0.26f, 0.55f, 0.10f, -0.02f, -0.02f, 0.06f, H::Barrel},
                            {0.40f, -0.10f, 0.15f, -0.03f, -0.04f, 0.06f, H::Pouch},
                            {0.60f, -0.15f, 0.15f, -0.03f, -0.04f, 0.06f, H::Barrel},
                            {0.82f, 0.10f, 0.05f, -0.01f, -0.01f, 0.03f, H::Grip},
                            {1.0f, 0, 0, 0, 0, 0, H::Grip}});
            break;
        case ReloadStyle::PerRound:
            plan.repeats = 1;
            plan_sound(plan, 0.55f, "gun_r_shell_insert", 1.0f);
            plan_action(plan, 0.98f, ReloadAction::Load);
            add_keys(plan, {{0.0f, -0.08f, 0.50f, -0.02f, -0.04f, 0.04f, H::Pouch},
                            {0.40f, -0.10f, 0.52f, -0.02f, -0.045f, 0.04f, H::MagazineWell},
                            {0.60f, -0.08f, 0.55f, -0.02f, -0.04f, 0.04f, H::MagazineWell},
                            {1.0f, -0.08f, 0.50f, -0.02f, -0.04f, 0.04f, H::Pouch}});
            break;
        case ReloadStyle::StripperClip:
            stripper_plan(plan, gun, reload);
            break;
        case ReloadStyle::Rocket:
            plan_sound(plan, 0.30f, "gun_r_rocket_load", 1.0f);
            plan_action(plan, 0.74f, ReloadAction::Load);
            plan_sound(plan, 0.78f, intern_text(gun.reload_sound), 1.0f);
            add_keys(plan, {{0.0f, 0, 0, 0, 0, 0, H::Grip},
                            {0.15f, -0.30f, 0.20f, -0.03f, -0.10f, 0.08f, H::Pouch},
                            {0.30f, -0.35f, 0.22f, -0.03f, -0.11f, 0.08f, H::Barrel},
                            {0.70f, -0.32f, 0.22f, -0.03f, -0.11f, 0.06f, H::Barrel},
                            {0.85f, -0.10f, 0.05f, -0.01f, -0.03f, 0.03f, H::Grip},
                            {1.0f, 0, 0, 0, 0, 0, H::Grip}});
            break;
        case ReloadStyle::MuzzleLoad:
            plan_sound(plan, 0.02f, intern_text(gun.reload_sound), 1.0f);
            plan_action(plan, 0.96f, ReloadAction::Load);
            add_keys(plan, {{0.0f, 0, 0, 0, 0, 0, H::Grip},
                            {0.15f, 1.0f, 0.10f, -0.05f, -0.12f, 0.10f, H::Muzzle},
                            {0.85f, 1.0f, 0.10f, -0.05f, -0.12f, 0.10f, H::Muzzle},
                            {1.0f, 0, 0, 0, 0, 0, H::Grip}});
            break;
    }
    std::stable_sort(plan.events.begin(), plan.events.end(), [](const ReloadEvent& a, const ReloadEvent& b) {
        return total_order(a.at) < total_order(b.at);
    });
    return plan;
}

ReloadPose reload_pose(const ReloadState& reload, const GunSpec& gun) {
    ReloadPose pose;
    pose.plan = reload_sequence(reload, gun);
    const auto& keys = pose.plan.keys;
    const float p = std::clamp(reload.elapsed / reload.duration, 0.0f, 1.0f);
    size_t k = 0;
    for (size_t i = keys.size(); i-- > 0;)
        if (keys[i].at <= p) {
            k = i;
            break;
        }
    size_t next = k;
    float w = 0.0f;
    if (k + 1 < keys.size() && keys[k].at < keys[k + 1].at) {
        w = base::smooth01((p - keys[k].at) / (keys[k + 1].at - keys[k].at));
        next = k + 1;
    }
    const ReloadKey& a = keys[k];
    const ReloadKey& b = keys[next];
    pose.pitch = a.pitch + w * (b.pitch - a.pitch);
    pose.roll = a.roll + w * (b.roll - a.roll);
    for (size_t i = 0; i < 3; ++i)
        pose.offset[i] = a.offset[i] + w * (b.offset[i] - a.offset[i]);
    pose.blend = w;
    pose.progress = p;
    pose.hand_from = a.hand;
    pose.hand_to = b.hand;
    return pose;
}

}  // namespace mf::game
