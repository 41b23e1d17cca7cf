#include "game/weapons/guns/guns.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "base/hash.h"
#include "base/num.h"
#include "game/core/events.h"
#include "game/core/input.h"
#include "game/core/reach/weapon_bearer.h"
#include "game/destruction/effect_particles.h"
#include "game/destruction/turns.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/item_names.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns/gun_effects.h"
#include "game/weapons/guns/gun_hold.h"
#include "game/weapons/guns/reload.h"
#include "game/weapons/shot_effects.h"
#include "game/weapons/weapons_state.h"
#include "models/avatar/view_model.h"
#include "models/held/energy_models.h"
#include "models/held/held_energy_pose.h"

namespace mf::game {
namespace {

// Each shot warms the barrel; from 0.6 it smokes, and it cools by 0.6 a second.
constexpr float kBarrelHeatPerShot = 0.1f;
constexpr float kBarrelHeatMax = 3.0f;

float gun_cue_pitch(float pitch) {
    return std::isfinite(pitch) ? std::clamp(pitch, 0.45f, 2.4f) : 1.0f;
}

glm::vec3 view_forward(const Player& player) {
    const float y = player.yaw, p = player.pitch;
    return {std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p)};
}

// An orthonormal right and up around a unit forward.
void aim_axes(glm::vec3 f, glm::vec3& right, glm::vec3& up) {
    const glm::vec3 helper =
        std::fabs(f.y) > 0.99f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    right = glm::normalize(glm::cross(f, helper));
    up = glm::cross(right, f);
}

// splitmix64, low 32 bits.
uint32_t pellet_key(uint64_t z) {
    return static_cast<uint32_t>(base::splitmix64(z));
}

float unit_from_bits(uint32_t bits) {
    return (static_cast<float>(bits & 0x3ffu) / 511.5f - 1.0f) * 0.5f + 0.5f;
}

float mix16(uint32_t x) {
    x = (x ^ (x >> 15)) * 0x2c1b3c6du;
    x ^= x >> 12;
    return static_cast<float>(x & 0xffffu) / 32767.5f - 1.0f;
}

// One step of the gun in hand and what it reads and moves of the other systems.
struct GunStep {
    WeaponsState& weapons;
    Player& player;
    Events& events;
    Pockets& pack;
    float& gun_aim;
    float& gun_spin;
    GunCarry carry;
    GunFooting footing;
    const glm::mat4& body;
};

// The carry as it stands now: the aim weight moves during the step.
GunCarry carry_now(const GunStep& st) {
    GunCarry c = st.carry;
    c.aim = st.gun_aim;
    return c;
}

glm::mat4 step_gun_pose(const GunStep& st, const GunSpec& gun) {
    return held_gun_pose(st.weapons.gun, st.player, carry_now(st), gun, st.body);
}

glm::vec3 step_muzzle(const GunStep& st, const GunSpec& gun) {
    return held_muzzle_point(st.weapons.gun, st.player, carry_now(st), gun, st.body);
}

void reset_gun(GunState& g, float& gun_aim) {
    gun_aim = 0.0f;
    g.aiming = false;
    g.bloom = g.smoothed_speed = g.move_factor = g.unsupported_time = g.spread = g.spread_rate = 0.0f;
    g.spread_started = false;
    g.recoil_pending = g.recoil_applied = {};
    g.string_shots = 0;
    g.string_time = g.kick = 0.0f;
    g.reload.reset();
    g.action_cycle_time = g.action_cycle_length = 0.0f;
    g.burst_left = 0;
    g.fire_cooldown = g.barrel_spin = 0.0f;
    g.pending_sounds.clear();
    g.eject_pending = false;
}

GunRounds& rounds_entry(GunState& state, GameMode mode, const GunSpec& gun) {
    const auto item = static_cast<uint16_t>(142 + gun.index);
    auto [it, fresh] = state.rounds.try_emplace(item);
    if (fresh) it->second.rounds = mode == GameMode::Dreamer ? gun.magazine : 0;
    return it->second;
}

float aim_time(const GunSpec& gun) {
    switch (gun.hold) {
        case GunHold::Pistol:
            return 0.128f;
        case GunHold::Rifle:
            return 0.16f * std::max(0.2f, 1.0f + 0.6f * std::max(0.0f, gun.length - 0.8f));
        case GunHold::Hip:
            return 0.288f;
        case GunHold::Shoulder:
            return 0.256f;
    }
    return 0.16f;
}

void update_spread(GunState& g, const Player& player, bool on_deck, const GunSpec& gun, float s) {
    g.bloom = std::max(0.0f, g.bloom - (3.0f * g.bloom + 2.5f) / 60.0f);
    g.unsupported_time = player.grounded || on_deck ? 0.0f : g.unsupported_time + kTick;
    const float target_factor = g.unsupported_time > 0.15f ? 2.0f : player.crouched ? 0.7f : 1.0f;
    const float speed = std::hypot(player.velocity.x, player.velocity.z);
    if (!g.spread_started) {
        g.smoothed_speed = speed;
        g.move_factor = target_factor;
    } else {
        g.smoothed_speed += (speed - g.smoothed_speed) * (1.0f - std::exp(-4.0f / 60.0f));
        g.move_factor += (target_factor - g.move_factor) * (1.0f - std::exp(-(50.0f / 9.0f) / 60.0f));
    }
    const float base = gun.spread_hip + (gun.spread_ads - gun.spread_hip) * s;
    const float S = (1.0f - 0.5f * s) * g.bloom +
                    g.move_factor * (base + (1.2f - 0.8f * s) * std::min(g.smoothed_speed / 6.0f, 2.0f));
    if (!g.spread_started) {
        g.spread = S;
        g.spread_started = true;
        return;
    }
    const float k = S > g.spread ? 33.33f : 12.5f;
    const float d = g.spread - S, v = g.spread_rate, e = std::exp(-k / 60.0f), t = (d * k + v) / 60.0f;
    g.spread = std::max(0.0f, (d + t) * e + S);
    g.spread_rate = (v - t * k) * e;
}

// Takes up to n rounds of the ammunition from the pack, highest slot first.
void take_ammo(Pockets& pack, Slot ammo, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i)
        if (!pack_take_one(pack, ammo)) break;
}

void play_reload_step(GunStep& st, const GunSpec& gun, const ReloadEvent& e, uint16_t capacity, bool dreamer,
                      uint16_t available, bool per_round) {
    GunRounds& r = rounds_entry(st.weapons.gun, st.player.mode, gun);
    if (e.action == ReloadAction::Load) {
        const uint16_t need = capacity > r.rounds ? static_cast<uint16_t>(capacity - r.rounds) : 0;
        uint16_t n = per_round ? (need > 0 ? 1 : 0) : need;
        if (!dreamer) {
            n = std::min(n, available);
            take_ammo(st.pack, gun_ammo_item(gun), n);
        }
        r.rounds = static_cast<uint16_t>(r.rounds + n);
    } else if (e.action == ReloadAction::Sound) {
        push_sound_at(st.events, e.name, step_muzzle(st, gun), 0.62f, gun_cue_pitch(e.pitch));
    } else if (e.action == ReloadAction::MagazineOut) {
        reload_drop(st.weapons.gun_effects.list, gun, r.rounds, step_gun_pose(st, gun), st.player.velocity);
    }
}

void start_reload(GunState& g, const GunSpec& gun, const GunRounds& r, ReloadStyle style) {
    ReloadState reload;
    const bool chambered = r.rounds > 0 && keeps_chambered_round(style);
    reload.rounds = static_cast<uint16_t>(gun.magazine > r.rounds ? gun.magazine - r.rounds : 0);
    if (chambered) reload.rounds = static_cast<uint16_t>(reload.rounds + 1);
    reload.chambered = chambered ? 1 : 0;
    reload.empty = r.rounds == 0 ? 1 : 0;
    reload.duration = reload_sequence(reload, gun).duration;
    g.reload = reload;
}

// Returns whether a per-round reload was cut short by this trigger press.
void advance_reload(GunStep& st, const GunSpec& gun, bool use_key, ReloadStyle style, bool dreamer,
                    std::optional<uint16_t> available) {
    GunState& g = st.weapons.gun;
    ReloadState& reload = *g.reload;
    reload.elapsed += kTick;
    const ReloadPlan plan = reload_sequence(reload, gun);
    GunRounds& r = rounds_entry(g, st.player.mode, gun);
    const bool per_round = plan.repeats != 0;
    if (per_round && r.rounds > 0 && use_key) {
        g.reload.reset();
        return;
    }
    const float p = reload.elapsed / reload.duration;
    const uint16_t capacity =
        static_cast<uint16_t>(gun.magazine + (reload.chambered && keeps_chambered_round(style) ? 1 : 0));
    while (reload.next_event < plan.events.size() && plan.events[reload.next_event].at <= p) {
        const ReloadEvent e = plan.events[reload.next_event];
        reload.next_event += 1;
        play_reload_step(st, gun, e, capacity, dreamer, available.value_or(0), per_round);
    }
    if (p < 1.0f) return;
    if (per_round) {
        const auto left = pack_ammo_count(st.pack, st.player.mode, gun);
        if (r.rounds < gun.magazine && (dreamer || left.value_or(0) > 0)) {
            reload.elapsed = 0.0f;
            reload.next_event = 0;
            return;
        }
        if (reload.empty && gun.cycle) g.pending_sounds.push_back({intern_text(*gun.cycle), 0.05f, 1.0f});
        g.reload.reset();
        return;
    }
    g.reload.reset();
    if (style == ReloadStyle::MuzzleLoad)
        push_sound_at(st.events, "gun_ready", hand_point(st.player), 0.45f, 1.0f);
}

void apply_recoil(GunState& g, Player& player) {
    g.string_time += kTick;
    g.kick = std::max(0.0f, g.kick - 0.15f);
    float* angles[2] = {&player.pitch, &player.yaw};
    for (size_t i = 0; i < 2; ++i) {
        const float d = g.recoil_pending[i] / 3.0f;
        g.recoil_pending[i] -= d;
        g.recoil_applied[i] += d;
        *angles[i] += d;
        if (g.string_time > 0.08f) {
            const float r = g.recoil_applied[i] * 0.7f / 18.0f;
            g.recoil_applied[i] -= r;
            *angles[i] -= r;
            if (std::fabs(g.recoil_applied[i]) < 0.0001f) g.recoil_applied[i] = 0.0f;
        }
    }
    player.pitch = std::clamp(player.pitch, -1.43f, 1.4f);
    player.yaw = std::fmod(player.yaw, base::kTwoPi);
    if (player.yaw < 0.0f) player.yaw += base::kTwoPi;
}

// The echo of the report, by the surroundings, at most every 0.2 s.
void echo_tail(GunState& g, Events& events, const GunSpec& gun, glm::vec3 eye) {
    const float L = gun_loudness(gun);
    if (g.time_since_tail > 0.2f) {
        g.time_since_tail = 0.0f;
        static constexpr std::array<const char*, 4> kTails = {"gun_tail_cave", "gun_tail_forest",
                                                              "gun_tail_town", "gun_tail_field"};
        if (g.tail_class < kTails.size())
            push_sound_at(events, kTails[g.tail_class], eye, std::min(0.45f * L + 0.35f, 1.0f),
                          std::clamp(1.08f - 0.12f * L, 0.85f, 1.05f));
    }
    g.gunshot_fired |= 1u;
    if (L > g.gunshot_loudness) {
        g.gunshot_origin = eye;
        g.gunshot_loudness = L;
    }
}

}  // namespace

float gun_loudness(const GunSpec& gun) {
    const std::string& f = gun.family;
    const float family = f == "smg"            ? 0.7f
                         : f == "lmg"          ? 1.05f
                         : f == "rifle"        ? 1.0f
                         : f == "flare"        ? 0.5f
                         : f == "pistol"       ? 0.75f
                         : f == "sniper"       ? 1.3f
                         : f == "shotgun"      ? 1.1f
                         : f == "revolver"     ? 0.85f
                         : f == "launcher"     ? 1.2f
                         : f == "black_powder" ? 1.0f
                                               : 0.6f;
    const std::string& s = gun.shot;
    const float report = s == "gun_air" || s == "gun_nail" || s == "gun_silenced" ? 0.2f
                         : s == "gun_cannon" || s == "gun_antimateriel"           ? 1.25f
                                                                                  : 1.0f;
    return family * report;
}

models::GunGeometry gun_geometry(const GunSpec& gun) {
    models::GunLook look;
    look.hold = static_cast<models::GunHold>(gun.hold);
    look.length = gun.length;
    look.grip_along = gun.grip_along;
    look.scope = gun.scope;
    models::GunGeometry out = models::gun_geometry(look);
    if (gun.support_along) {
        out.has_support = true;
        out.support = {0.0f,
                       gun.hold == GunHold::Pistol     ? 0.0f
                       : gun.hold == GunHold::Shoulder ? 0.025f
                                                       : 0.01f,
                       -(gun.grip_along - *gun.support_along) * gun.length};
    }
    // Authored model points are read once the gun models carry them; the catalogue's own points
    // stand for them meanwhile.
    if (gun.model && gun.muzzle) {
        out.muzzle = {(*gun.muzzle)[0], (*gun.muzzle)[1], (*gun.muzzle)[2]};
        if (gun.support) {
            out.has_support = true;
            out.support = {(*gun.support)[0], (*gun.support)[1], (*gun.support)[2]};
        }
        out.sight_height = gun.sight ? *gun.sight : out.muzzle.y + 0.03f;
        out.hand_height = out.muzzle.y + 0.01f;
    }
    return out;
}

const GunSpec* held_gun(const Player& player, Slot held) {
    if (!(player.health > 0.0f) || player.paired_finish) return nullptr;
    return gun_spec(held);
}

float gun_zoom_scale(const Player& player, Slot held, float gun_aim) {
    const GunSpec* gun = held_gun(player, held);
    if (!gun) return 1.0f;
    return 1.0f / (1.0f + base::smooth01(gun_aim) * (std::max(gun->zoom, 1.0f) - 1.0f));
}

glm::vec3 eye_position(const Player& player, const WeaponsState& weapons, const GunCarry& carry,
                       float climb_dip) {
    float bob = std::sin(4.0f * base::kPi * carry.gait_phase) * 0.023f * carry.gait_weight *
                (player.grounded ? 1.0f : 0.0f);
    const Slot held = carry.held;
    if (gun_spec(held) && player.health > 0.0f && !player.paired_finish)
        bob *= 0.3f * (1.0f - base::smooth01(carry.aim));
    else if (held >= kFirstEnergy && held < kFirstGadget)
        bob *= 0.3f * (1.0f - weapons.energy_aim);
    return player.position + glm::vec3(0.0f, player.eye_height + bob - climb_dip, 0.0f);
}

glm::vec3 eye_position(const Player& player, const WeaponsState& weapons, WeaponBearer& bearer) {
    return eye_position(player, weapons, bearer.carry(), bearer.footing().climb_dip);
}

glm::vec3 held_muzzle_point(const GunState& state, const Player& player, const GunCarry& carry,
                            const GunSpec& gun, const glm::mat4& body) {
    return glm::vec3(held_gun_pose(state, player, carry, gun, body) *
                     glm::vec4(gun_geometry(gun).muzzle, 1.0f));
}

std::optional<glm::vec3> held_gun_muzzle(const GunState& state, const Player& player, const GunCarry& carry,
                                         const glm::mat4& body) {
    const GunSpec* gun = held_gun(player, carry.held);
    if (!gun) return std::nullopt;
    return held_muzzle_point(state, player, carry, *gun, body);
}

std::optional<glm::vec3> held_gun_muzzle(const WeaponsState& weapons, const Player& player,
                                         WeaponBearer& bearer) {
    // The body frame is posed only with a gun in hand.
    if (!held_gun(player, bearer.held())) return std::nullopt;
    return held_gun_muzzle(weapons.gun, player, bearer.carry(), bearer.body_frame());
}

glm::vec3 energy_muzzle_offset(Slot item) {
    const bool weapon = item >= kFirstEnergy && item < kFirstGadget;
    if (weapon || (item >= kFirstGadget && item <= kLastGadget)) {
        const std::string& id = weapon ? energy_weapon(item).id : gadget_spec(item - kFirstGadget).id;
        if (const models::BakedEnergyModel* baked = models::baked_energy_model(id); baked && baked->muzzle)
            return {(*baked->muzzle)[0], (*baked->muzzle)[1], (*baked->muzzle)[2]};
    }
    // Without a baked muzzle, the front of the weapon's box model.
    const float x = weapon ? energy_weapon(item).units / 16.0f * 0.88f : 0.352f;
    return {0.0f, 0.1f, 0.08f - x};
}

glm::vec3 figure_muzzle_point(const glm::mat4& fist, Slot held) {
    return glm::vec3(models::figure_energy_frame(fist) * glm::vec4(energy_muzzle_offset(held), 1.0f));
}

bool fires_from_fist(const Player& player, Slot held) {
    return player.camera_mode != 0 && held >= kFirstEnergy && held <= kLastGadget;
}

glm::vec3 energy_muzzle_point(const WeaponsState& w, const Player& player, Slot held, float speed) {
    if (player.camera_mode != 0 && w.figure_item_frame)
        return figure_muzzle_point(*w.figure_item_frame, held);
    const glm::vec3 m = energy_muzzle_offset(held);
    const float yaw = player.yaw, pitch = player.pitch;
    const glm::vec3 f{std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
    if (player.camera_mode != 0) {
        const float flat = std::sqrt(f.z * f.z + f.x * f.x);
        // Looking straight up or down (to within the float rounding of a quarter turn) the right
        // side is +x.
        const glm::vec3 r = flat > 1e-6f ? glm::vec3(-f.z, 0.0f, f.x) / flat : glm::vec3(1.0f, 0.0f, 0.0f);
        return player.position + glm::vec3(0.0f, 1.38f + m.y, 0.0f) + 0.2f * r + (0.62f - m.z) * f;
    }
    const float k = models::view_model_scale(models::view_model_half_fov(speed, 1.0f), 0.8f);
    const float s = base::smooth01(w.energy_aim);
    const float kick = w.energy_kick;
    const glm::vec3 t{0.2f * (1.0f - s), -0.26f * (1.0f - s) - 0.11f * k * s,
                      -0.34f * (1.0f - s) - 0.3f * s + 0.05f * kick};
    const float theta = 0.14f * kick;
    const glm::vec3 view = t + glm::vec3(k * m.x, k * m.y * std::cos(theta) - m.z * std::sin(theta),
                                         k * m.y * std::sin(theta) + m.z * std::cos(theta));
    const glm::quat turn = glm::angleAxis(-yaw, glm::vec3(0.0f, 1.0f, 0.0f)) *
                           glm::angleAxis(pitch, glm::vec3(1.0f, 0.0f, 0.0f));
    return view_bob_offset(player) + turn * view;
}

Slot gun_ammo_item(const GunSpec& gun) {
    return slot_from_name(gun.ammo).value_or(kEmptyHand);
}

std::vector<Stack> magazine_ammo(const WeaponsState& weapons) {
    std::vector<std::pair<uint16_t, uint16_t>> loaded;  // by gun item
    for (const auto& [item, r] : weapons.gun.rounds)
        if (r.rounds > 0) loaded.emplace_back(item, r.rounds);
    std::sort(loaded.begin(), loaded.end());
    std::vector<Stack> out;
    for (const auto& [item, n] : loaded) {
        const GunSpec* gun = gun_spec(static_cast<Slot>(item));
        const Slot ammo = gun ? gun_ammo_item(*gun) : kEmptyHand;
        if (ammo != kEmptyHand) out.push_back({ammo, n});
    }
    return out;
}

std::optional<uint16_t> pack_ammo_count(const Pockets& pack, GameMode mode, const GunSpec& gun) {
    if (mode == GameMode::Dreamer) return std::nullopt;
    const Slot ammo = gun_ammo_item(gun);
    if (ammo == kEmptyHand) return 0;
    return pack_count(pack, ammo);
}

uint16_t gun_rounds(GunState& state, GameMode mode, const GunSpec& gun) {
    return rounds_entry(state, mode, gun).rounds;
}

uint16_t gun_capacity(const GunSpec& gun, uint16_t rounds) {
    return static_cast<uint16_t>(gun.magazine +
                                 (rounds > 0 && keeps_chambered_round(gun_reload_style(gun)) ? 1 : 0));
}

bool pack_gun(Pockets& pack, const GunSpec& gun, Slot item) {
    Pockets with_gun = pack;
    if (add_to_pack(with_gun, item, 1, 0, kPackSlots) != 0) return false;
    pack = with_gun;
    Pockets with_ammo = pack;
    const auto rounds = static_cast<uint16_t>(std::min(std::max(3 * static_cast<int>(gun.magazine), 6), 64));
    const Slot ammo = gun_ammo_item(gun);
    if (ammo != kEmptyHand && add_to_pack(with_ammo, ammo, rounds, 0, kPackSlots) == 0) pack = with_ammo;
    return true;
}

GunGiven give_gun(Pockets& pack, GameMode mode, Slot item) {
    const GunSpec* gun = gun_spec(item);
    if (!gun) return {translate_key("chat.gun.not_firearm"), true};
    if (mode == GameMode::Normal && !pack_gun(pack, *gun, item))
        return {translate_key("chat.gun.pack_full"), true};
    return {gun_given_line(*gun, item), false};
}

std::string gun_given_line(const GunSpec& gun_row, Slot item) {
    const GunSpec* gun = &gun_row;
    const std::string family_key = "chat.gun.family." + gun->family;
    std::string family = translate_key(family_key);
    if (family == family_key) {
        family = gun->family;
        std::replace(family.begin(), family.end(), '_', ' ');
    }
    static constexpr std::array<const char*, 7> kModeKeys = {
        "hud.gun.mode.semi", "hud.gun.mode.auto",  "hud.gun.mode.burst", "hud.gun.mode.pump",
        "hud.gun.mode.bolt", "hud.gun.mode.lever", "hud.gun.mode.single"};
    std::string modes;
    for (const FireMode m : gun->modes) {
        if (!modes.empty()) modes += "/";
        modes += translate_key(kModeKeys[static_cast<size_t>(m)]);
    }
    std::string line = translate_key("chat.gun.given");
    const std::pair<const char*, std::string> args[] = {
        {"{name}", translated_item_name(item)},
        {"{family}", family},
        {"{n}", std::to_string(gun->magazine)},
        {"{modes}", modes},
        {"{mode_key}", gun->modes.size() >= 2 ? translate_key("chat.gun.mode_key") : std::string()}};
    for (const auto& [name, value] : args)
        if (const size_t at = line.find(name); at != std::string::npos)
            line.replace(at, std::strlen(name), value);
    return line;
}

std::optional<ReloadPose> reload_progress(const GunState& state, const GunSpec& gun) {
    if (!state.reload) return std::nullopt;
    return reload_pose(*state.reload, gun);
}

namespace {

// One shot of the held gun: its pellets join the live shots.
void fire_shot(GunStep& st, const GunSpec& gun, FireMode mode) {
    GunState& g = st.weapons.gun;
    GunRounds& r = rounds_entry(g, st.player.mode, gun);
    if (r.rounds > 0) r.rounds -= 1;
    g.fire_cooldown = 60.0f / std::max(gun.rpm, 1.0f) + std::min(g.fire_cooldown, 0.0f);
    g.time_since_shot = 0.0f;
    if (mode == FireMode::Pump || mode == FireMode::Bolt || mode == FireMode::Lever) {
        g.action_cycle_time = g.action_cycle_length = mode == FireMode::Pump   ? 0.55f
                                                      : mode == FireMode::Bolt ? 0.85f
                                                                               : 0.42f;
    }
    const glm::vec3 f = view_forward(st.player);
    glm::vec3 right, up;
    aim_axes(f, right, up);
    const glm::vec3 eye = eye_position(st.player, st.weapons, carry_now(st), st.footing.climb_dip);
    const glm::vec3 muzzle = step_muzzle(st, gun);
    const float clock_term = st.carry.clock * 977.0f;
    const uint64_t t = clock_term > 0.0f ? static_cast<uint64_t>(clock_term) : 0;
    const uint64_t seed = (t ^ (gun.index << 20)) + 0x9E3779B97F4A7C15ull;
    const uint32_t pellets = std::max<uint32_t>(gun.pellets, 1);
    const float spread = std::tan(g.spread * base::kPi / 180.0f);
    for (uint32_t i = 0; i < pellets; ++i) {
        const uint32_t K = pellet_key(seed + 7919ull * i);
        const float u1 = unit_from_bits(K), u2 = unit_from_bits(K >> 10);
        const float theta = base::kTwoPi * u1, rr = spread * std::sqrt(u2);
        const glm::vec3 dir = glm::normalize(f + rr * (std::cos(theta) * right + std::sin(theta) * up));
        Shot shot;
        shot.gun = gun.index;
        shot.position = eye;
        shot.velocity = dir * gun.velocity;
        shot.damage = gun.damage;
        shot.muzzle_offset = muzzle - eye;
        g.shots.push_back(shot);
    }
    if (g.shots.size() > kMaxShots) g.shots.erase(g.shots.begin(), g.shots.end() - kMaxShots);
    const glm::mat4 pose = step_gun_pose(st, gun);
    const glm::vec3 barrel = unit_or(-glm::vec3(pose[2]), f);
    shot_effects(st.weapons, gun, muzzle, barrel, st.player.velocity);
    GunEffects& fx = st.weapons.gun_effects;
    fx.barrel_heat = std::min(fx.barrel_heat + kBarrelHeatPerShot, kBarrelHeatMax);
    if (mode == FireMode::Pump || mode == FireMode::Bolt || mode == FireMode::Lever) {
        g.eject_pending = true;
        g.eject_delay = mode == FireMode::Pump ? 0.2475f : mode == FireMode::Bolt ? 0.3825f : 0.189f;
        if (gun.cycle)
            g.pending_sounds.push_back({intern_text(*gun.cycle),
                                        mode == FireMode::Pump   ? 0.165f
                                        : mode == FireMode::Bolt ? 0.255f
                                                                 : 0.126f,
                                        1.0f});
    } else if (gun.magazine > 1 || gun.shell == "cap") {
        eject_casing(fx.list, gun, pose, st.player.velocity);
    }
    const uint32_t uk = static_cast<uint32_t>(base::splitmix64((seed ^ 0x55ull) + 0x9E3779B97F4A7C15ull));
    const float u = unit_from_bits(uk >> 20);
    push_sound_at(st.events, gun.shot, muzzle, 0.95f, gun_cue_pitch(gun.shot_pitch * (0.97f + 0.06f * u)));
    echo_tail(g, st.events, gun, eye);
    light_muzzle(st.weapons, muzzle, gun_loudness(gun), kPowderLamp);
    // The recoil string: six shots climb, later ones wander; the sway is fixed per gun.
    if (g.string_time > 0.35f) g.string_shots = 0;
    const uint32_t h = static_cast<uint32_t>(gun.index) * 0xf1a299e9u;
    const uint32_t n = g.string_shots;
    const float V = n >= 6 ? 0.55f + 0.15f * mix16((n * 0x91c35f41u + 0x85ebca6bu) ^ h) : 1.0f;
    const float W =
        n < 3 ? 0.15f * mix16(h)
              : 0.35f * mix16(h) +
                    0.55f * std::sin(static_cast<float>(static_cast<uint32_t>(gun.index) * 0x9e3779b1u) +
                                     0.7f * static_cast<float>(n)) +
                    0.3f * mix16((n * 0x91c35f41u + 0xbd794d6u) ^ h);
    const float s = base::smooth01(st.gun_aim);
    const float scale = 0.5f * (1.0f - 0.3f * s) * base::kPi / 180.0f;
    g.recoil_pending[0] += V * gun.recoil * scale;
    g.recoil_pending[1] += W * gun.recoil_side * scale;
    g.string_shots += 1;
    g.string_time = 0.0f;
    g.kick = 1.0f;
    g.bloom = std::min(6.0f, g.bloom + 0.25f + 0.12f * gun.recoil);
}

}  // namespace

void step_held_gun(WeaponsState& weapons, Player& player, Events& events, Pockets& pack, float& gun_aim,
                   float& gun_spin, const GunCarry& carry, const GunFooting& footing, const glm::mat4& body,
                   bool present, uint8_t attack_held, uint8_t use_held, uint8_t use_key, uint8_t unflip_key,
                   uint8_t mode_key) {
    GunStep st{weapons, player, events, pack, gun_aim, gun_spin, carry, footing, body};
    GunState& g = weapons.gun;
    const GunSpec* row = present ? held_gun(player, carry.held) : nullptr;
    // 1. Gun in hand?
    if (!row) {
        if (g.gun_item != 0xFFFF) {
            g.gun_item = 0xFFFF;
            reset_gun(g, gun_aim);
        }
        return;
    }
    const GunSpec& gun = *row;
    const auto item = static_cast<uint16_t>(142 + gun.index);
    // 2. Equip.
    if (g.gun_item != item) {
        reset_gun(g, gun_aim);
        g.gun_item = item;
        push_sound_at(events, "gun_equip", hand_point(player), 0.5f, 1.0f);
    }
    const bool dreamer = player.mode == GameMode::Dreamer;
    const bool aim_held = attack_held != 0, trigger_held = use_held != 0, trigger_pressed = use_key != 0;
    // 3. Aim.
    const bool fast = player.grounded && std::hypot(player.velocity.x, player.velocity.z) > 6.5f;
    const bool allowed = !player.submerged && !(footing.swim_weight > 0.5f) && !fast && !g.reload;
    g.aiming = aim_held && allowed;
    const float T = aim_time(gun);
    gun_aim = g.aiming ? std::min(1.0f, gun_aim + kTick / T) : std::max(0.0f, gun_aim - 1.4f * kTick / T);
    const float s = base::smooth01(gun_aim);
    // 4. Spread.
    update_spread(g, player, footing.on_deck, gun, s);
    // 5–8. Clocks.
    g.fire_cooldown = std::max(g.fire_cooldown - kTick, trigger_held ? -kTick : 0.0f);
    g.time_since_shot += kTick;
    if (g.action_cycle_time > 0.0f) count_down(g.action_cycle_time);
    if (g.eject_pending) {
        g.eject_delay -= kTick;
        if (g.eject_delay <= 0.0f) {
            g.eject_pending = false;
            eject_casing(weapons.gun_effects.list, gun, step_gun_pose(st, gun), player.velocity);
        }
    }
    // 9. Pending sounds.
    const glm::vec3 ear = player.position + glm::vec3(0.0f, 1.3f, 0.0f);
    std::erase_if(g.pending_sounds, [&](PendingGunSound& p) {
        p.delay -= kTick;
        if (p.delay > 0.0f) return false;
        push_sound_at(events, p.name, ear, 0.55f, gun_cue_pitch(p.pitch));
        return true;
    });
    // 10. Fire-mode key.
    GunRounds& r = rounds_entry(g, player.mode, gun);
    if (mode_key && gun.modes.size() >= 2) {
        r.mode_index = static_cast<uint8_t>((r.mode_index + 1) % gun.modes.size());
        push_sound_at(events, "gun_mode", hand_point(player), 0.45f, 1.0f);
        static constexpr std::array<const char*, 7> kModeKeys = {
            "hud.gun.mode.semi", "hud.gun.mode.auto",  "hud.gun.mode.burst", "hud.gun.mode.pump",
            "hud.gun.mode.bolt", "hud.gun.mode.lever", "hud.gun.mode.single"};
        push_chat_line(events, translated_item_name(item) + ": " +
                                   translate_key(kModeKeys[static_cast<size_t>(gun.modes[r.mode_index])]));
    }
    // 11. The magazine.
    const FireMode mode =
        gun.modes.empty() ? FireMode::Semi : gun.modes[std::min<size_t>(r.mode_index, gun.modes.size() - 1)];
    const ReloadStyle style = gun_reload_style(gun);
    const std::optional<uint16_t> available = pack_ammo_count(pack, player.mode, gun);
    const uint16_t capacity = gun_capacity(gun, r.rounds);
    const bool can_reload = r.rounds < capacity && (dreamer || available.value_or(0) > 0);
    // 12. Reload request.
    const bool from_trigger = trigger_pressed && r.rounds == 0;
    if (unflip_key || from_trigger) {
        if (!g.reload && can_reload && g.action_cycle_time == 0.0f) {
            start_reload(g, gun, r, style);
        } else if (from_trigger && !can_reload && !g.reload) {
            push_sound_at(events, "gun_dry", hand_point(player), 0.5f, 1.0f);
            if (g.time_since_shot > 0.4f) {
                const Slot ammo = gun_ammo_item(gun);
                std::string name = translated_item_name(ammo);
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                std::string line = translate_key("chat.gun.no_ammo");
                if (const size_t at = line.find("{ammo}"); at != std::string::npos) line.replace(at, 6, name);
                push_chat_line(events, line);
                g.time_since_shot = 0.0f;
            }
        }
    }
    // 13. Reload progress.
    if (g.reload) advance_reload(st, gun, use_key != 0, style, dreamer, available);
    // 14. Trigger.
    if (gun.spin_up > 0.0f) {
        const float before = g.barrel_spin;
        g.barrel_spin = trigger_held ? std::min(1.0f, g.barrel_spin + kTick / gun.spin_up)
                                     : std::max(0.0f, g.barrel_spin - kTick / (2.0f * gun.spin_up));
        if (before == 0.0f && g.barrel_spin > 0.0f)
            push_sound_at(events, "gun_spin", hand_point(player), 0.5f, 1.0f);
    } else {
        g.barrel_spin = 0.0f;
    }
    gun_spin += kTick * g.barrel_spin * 40.0f;
    const bool may_fire = g.fire_cooldown <= 0.0001f && g.action_cycle_time == 0.0f && !g.reload;
    bool pulled = false;
    if (mode == FireMode::Burst) {
        if (g.burst_left == 0 && trigger_pressed) g.burst_left = 3;
        pulled = g.burst_left > 0;
    } else if (mode == FireMode::Auto) {
        pulled = trigger_held && (gun.spin_up <= 0.0f || g.barrel_spin >= 1.0f);
    } else {
        pulled = trigger_pressed;
    }
    if (pulled && may_fire) {
        if (rounds_entry(g, player.mode, gun).rounds > 0) {
            fire_shot(st, gun, mode);
            if (g.burst_left > 0) g.burst_left -= 1;
        } else {
            g.burst_left = 0;
            if (mode == FireMode::Auto && g.time_since_shot < 0.3f) {
                push_sound_at(events, "gun_dry", hand_point(player), 0.45f, 1.0f);
                g.fire_cooldown = 0.3f;
            }
        }
    }
    // 15. Recoil on the view.
    apply_recoil(g, player);
}

void update_held_gun(WeaponsState& weapons, Player& player, Events& events, WeaponBearer& bearer,
                     const GunTrigger& in) {
    const GunCarry carry = bearer.carry();
    // The body frame is read only with a gun to hold.
    const bool holds = in.present && held_gun(player, carry.held);
    const glm::mat4 body = holds ? bearer.body_frame() : glm::mat4(1.0f);
    step_held_gun(weapons, player, events, bearer.pack(), bearer.gun_aim(), bearer.gun_spin(), carry,
                  bearer.footing(), body, in.present, in.attack_held, in.use_held, in.use_key, in.unflip_key,
                  in.mode_key);
}

}  // namespace mf::game
