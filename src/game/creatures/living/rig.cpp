#include "game/creatures/living/rig.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <span>
#include <string>
#include <string_view>

#include "base/panic.h"
#include "base/published.h"
#include "game/core/collection_steps.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/species.h"
#include "models/creatures/beasts.h"
#include "models/creatures/legion.h"
#include "models/posing.h"

namespace mf::game {
namespace {

using models::Model;

std::optional<uint16_t> rig_clip_named(const Model& m, std::string_view name) {
    for (size_t i = 0; i < m.clips.size(); ++i)
        if (m.clips[i].name == name) return uint16_t(i);
    return std::nullopt;
}

std::optional<uint16_t> rig_first_clip(const Model& m, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (auto c = rig_clip_named(m, n)) return c;
    return std::nullopt;
}

std::optional<size_t> rig_bone_named(const Model& m, std::string_view name) {
    for (size_t i = 0; i < m.bones.size(); ++i)
        if (m.bones[i].name == name) return i;
    return std::nullopt;
}

uint16_t rig_required(std::optional<uint16_t> clip, const Model& m, std::string_view role) {
    if (!clip) mf::panic("creature model " + m.id + " has no " + std::string(role) + " clip");
    return *clip;
}

float lunge_of(std::string_view name) {
    if (name == "charge") return 2.0f;
    if (name == "pounce" || name == "leap_bite" || name == "leap_attack") return 1.3f;
    if (name == "shoulder_charge") return 1.2f;
    if (name == "coil_strike" || name == "zombie_lunge_bite") return 0.6f;
    if (name == "thrust") return 0.3f;
    return 0.0f;
}

RigLife build_life(const Model& m) {
    RigLife life;
    life.head_bone = rig_bone_named(m, "head");
    for (size_t i = 0; i < m.bones.size() && !life.tail_root; ++i) {
        const auto& b = m.bones[i];
        if (b.name.find("tail") == std::string::npos) continue;
        const bool parent_tail = b.parent >= 0 && size_t(b.parent) < m.bones.size() &&
                                 m.bones[size_t(b.parent)].name.find("tail") != std::string::npos;
        if (!parent_tail) life.tail_root = i;
    }
    life.body_bone = rig_bone_named(m, "chest");
    if (!life.body_bone) life.body_bone = rig_bone_named(m, "torso");
    if (!life.body_bone) life.body_bone = rig_bone_named(m, "belly");
    for (size_t i = 0; i < m.bones.size(); ++i) {
        const std::string& n = m.bones[i].name;
        if (n.starts_with("eye_")) life.eye_bones.push_back(i);
        if (n.starts_with("eyeglow_")) life.eyeglow_bones.push_back(i);
        if (n.starts_with("pupil_")) life.pupil_bones.push_back(i);
        if (models::is_ear_bone(m, i)) life.ear_bones.push_back(i);
    }
    life.pupil_travel = m.pupil_travel;
    return life;
}

const Model* find_creature_model(std::string_view name) {
    for (const Model& m : models::animated_models())
        if (m.id == name) return &m;
    for (const Model& m : models::load_legion_archive().models)
        if (m.id == name) return &m;
    return nullptr;
}

}  // namespace

const models::Clip& CreatureRig::clip(uint16_t index) const {
    if (index >= model->clips.size()) mf::panic("a creature clip past its model's clips");
    return model->clips[index];
}

const models::Model& creature_model(uint16_t kind) {
    const SpeciesRecord& s = species_of(kind);
    if (const Model* m = find_creature_model(s.key)) return *m;
    mf::panic("no creature model for " + s.key);
}

std::vector<float> attack_hit_times(const Model& model, uint16_t clip) {
    const models::Clip& c = model.clips.at(clip);
    std::vector<float> times;
    for (const auto& [time, effect, bone] : c.events)
        if (effect == "hit" || effect == "slash" || effect == "blood" || effect == "impact" ||
            effect == "shockwave")
            times.push_back(time);
    std::sort(times.begin(), times.end());
    std::vector<float> kept;
    for (float t : times)
        if (kept.empty() || std::abs(t - kept.back()) >= 0.12f) kept.push_back(t);
    if (kept.empty()) kept.push_back(0.45f * c.length);
    return kept;
}

float rig_stride(const Model& model, uint16_t kind, uint16_t clip, float speed) {
    const SpeciesRecord& s = species_of(kind);
    const models::Clip& c = model.clips.at(clip);
    if (s.family <= 2)
        if (const auto leg = models::lowest_leg_bone(model)) {
            const float d = models::clip_ground_stride(model, c, *leg);
            if (d > 0.05f * std::max(s.height, 0.5f)) return d;
        }
    return speed * c.length;
}

CreatureRig build_rig_clip_table(uint16_t kind) {
    return build_rig_clip_table(kind, creature_model(kind));
}

CreatureRig build_rig_clip_table(uint16_t kind, const Model& m) {
    const SpeciesRecord& s = species_of(kind);
    CreatureRig r;
    r.model = &m;
    const bool undead_gait = rig_clip_named(m, "zombie_walk") && kind != 4 && s.undead;
    r.idle = rig_required(
        undead_gait ? rig_first_clip(m, {"zombie_idle", "idle"}) : rig_clip_named(m, "idle"), m, "idle");
    std::optional<uint16_t> walk;
    if (s.family == 5)
        walk = rig_first_clip(m, {"walk", "hop"});
    else if (undead_gait)
        walk = rig_first_clip(m, {"zombie_walk", "walk"});
    else if (kind == 4)
        walk = rig_first_clip(m, {"bow_walk", "walk"});
    else
        walk = rig_clip_named(m, "walk");
    r.walk = rig_required(walk, m, "walk");
    const auto run = s.family == 6 ? rig_first_clip(m, {"run", "panic", "swim"})
                     : undead_gait ? rig_first_clip(m, {"zombie_run", "run"})
                                   : rig_first_clip(m, {"run", "trot", "run_flap"});
    r.run = run.value_or(r.walk);
    for (std::string_view n : {"idle_look_around",
                               "idle_sniff",
                               "ear_twitch",
                               "eat",
                               "groom",
                               "leg_tap",
                               "preen",
                               "head_bob",
                               "scratch_ground",
                               "zombie_twitch",
                               "haunt",
                               "bounce_idle",
                               "wobble",
                               "tail_wag",
                               "drink",
                               "call",
                               "school_wiggle",
                               "circle",
                               "tongue",
                               "head_shake"})
        if (auto c = rig_clip_named(m, n)) r.idle_variants.push_back(*c);
    for (const std::string& name : s.attacks)
        if (auto c = rig_clip_named(m, name))
            r.attacks.push_back({attack_hit_times(m, *c), lunge_of(name), *c});
    r.hurt = rig_required(rig_first_clip(m, {"hurt", "hit_front"}), m, "hurt");
    r.heavy_hurt = rig_required(rig_first_clip(m, {"hit_knockdown", "knockback", "hurt_heavy",
                                                   "hit_heavy_front", "hit_front", "hurt"}),
                                m, "heavy hurt");
    r.threat = rig_first_clip(
        m, {"zombie_scream", "growl", "threat", "taunt", "scream", "idle_alert", "alert", "rear_up", "roar",
            "rattle", "hood_sway", "rear_threat", "hiss", "troll_roar", "war_cry"});
    for (std::string_view n : {"death_fall_front", "death_forward", "death"})
        if (auto c = rig_clip_named(m, n)) r.front_deaths.push_back(*c);
    for (std::string_view n : {"death_fall_back", "death_backward", "death"})
        if (auto c = rig_clip_named(m, n)) r.back_deaths.push_back(*c);
    if (auto c = rig_clip_named(m, "bow_shoot")) {
        const models::Clip& clip = m.clips[*c];
        float release = 0.6f * clip.length;
        for (const auto& [time, effect, bone] : clip.events)
            if (effect == "slash") {
                release = time;
                break;
            }
        r.shoot = RigShoot{*c, release};
    }
    if (auto head = rig_bone_named(m, "head")) r.head_mask = models::bone_subtree_mask(m, *head);
    r.arrow_bone = rig_bone_named(m, "left_item_bow_arrow");
    if (!r.arrow_bone) r.arrow_bone = rig_bone_named(m, "left_item_bow");
    if (r.arrow_bone && r.shoot) {
        const auto pose = models::sample_clip(m, m.clips[r.shoot->clip], r.shoot->release_time - 0.02f);
        const auto world = models::pose_world_matrices(m, pose, glm::mat4(1.0f));
        const size_t torso = rig_bone_named(m, "torso").value_or(0);
        const glm::vec3 d = glm::vec3(world[*r.arrow_bone][3]) - glm::vec3(world[torso][3]);
        r.aim_yaw = d.x * d.x + d.z * d.z > 0.0001f ? std::atan2(d.x, -d.z) : 0.0f;
    }
    r.walk_stride = rig_stride(m, kind, r.walk, s.walk);
    r.run_stride = rig_stride(m, kind, r.run, s.run);
    r.aim = rig_first_clip(m, {"bow_aim", "bow_idle"});
    r.combat_idle = rig_clip_named(m, "combat_idle");
    r.takeoff = rig_clip_named(m, "takeoff");
    r.fly = rig_first_clip(m, {"fly", "hover"});
    r.glide = rig_clip_named(m, "glide");
    r.land = rig_clip_named(m, "land");
    r.swim = rig_first_clip(m, {"swim"});
    if (!r.swim) r.swim = rig_clip_named(m, "walk");
    r.life = build_life(m);
    return r;
}

const CreatureRig& rig_of_kind(uint16_t kind) {
    static const std::vector<CreatureRig> builtin = [] {
        std::array<uint16_t, kBuiltinSpecies> kinds{};
        for (uint16_t k = 0; k < kBuiltinSpecies; ++k)
            kinds[k] = k;
        return rig_clip_tables_for_kinds(kinds, [](uint16_t k) { return build_rig_clip_table(k); });
    }();
    if (kind < kBuiltinSpecies) return builtin[kind];
    // The roster's rigs are built one kind at a time as they are first asked for: its more than
    // a thousand kinds at once would hold up the first creature for many frames. Each is a
    // function of the embedded archive and the species tables alone and never changes once built.
    static base::OnceSlots<CreatureRig> roster(roster_species().size());
    const size_t i = size_t(kind) - kBuiltinSpecies;
    if (i >= roster.size()) mf::panic("a creature kind past the roster");
    return roster.get(i, [&] { return build_rig_clip_table(kind); });
}

void advance_fade(Creature& c) {
    c.prev_clip_time += kTick;
    c.blend = std::min(c.blend + 1.0f / 12.0f, 1.0f);
}

void advance_clips(Creature& c, float clip_step) {
    c.clip_time += clip_step;
    advance_fade(c);
}

bool clip_ended(const Creature& c, const CreatureRig& rig) {
    return !rig.loops(c.clip) && c.clip_time >= rig.length(c.clip);
}

models::Pose rig_pose(const Creature& c, const CreatureRig& rig) {
    const Model& m = *rig.model;
    models::Pose pose = models::sample_clip(m, rig.clip(c.clip), c.clip_time);
    if (c.blend < 1.0f) {
        models::Pose prev = models::sample_clip(m, rig.clip(c.prev_clip), c.prev_clip_time);
        const float b = std::max(c.blend, 0.0f);
        models::blend_poses(prev, pose, (3.0f - 2.0f * b) * b * b);
        return prev;
    }
    return pose;
}

glm::vec3 creature_bone_position(const CreatureRig& rig, const models::Pose& pose, const Creature& c,
                                 size_t bone) {
    const glm::quat q(std::cos(-c.yaw / 2.0f), 0.0f, std::sin(-c.yaw / 2.0f), 0.0f);
    const glm::mat4 root = glm::translate(glm::mat4(1.0f), c.position) * glm::mat4_cast(q) *
                           glm::scale(glm::mat4(1.0f), glm::vec3(c.size));
    const auto world = models::pose_world_matrices(*rig.model, pose, root);
    if (bone >= world.size()) mf::panic("a creature bone past its model's bones");
    return glm::vec3(world[bone][3]);
}

}  // namespace mf::game
