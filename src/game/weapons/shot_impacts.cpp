#include "game/weapons/shot_impacts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "game/core/events.h"
#include "game/destruction/blast.h"
#include "game/destruction/effect_particles.h"
#include "game/destruction/turns.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/tick_step.h"
#include "game/weapons/guns/gun_shots.h"
#include "world/core/block_impact.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kDecalLife = 120.0f;
constexpr float kPruneEvery = 0.25f;

struct ImpactSound {
    const char* name;
    float volume, pitch;
};
constexpr std::array<ImpactSound, 7> kImpactSounds{{{"item_land_stone", 0.55f, 1.35f},
                                                    {"item_land_wood", 0.6f, 1.2f},
                                                    {"item_land_earth", 0.55f, 1.15f},
                                                    {"item_land_glass", 0.6f, 1.25f},
                                                    {"gun_ricochet", 0.6f, 1.1f},
                                                    {"item_land_foliage", 0.5f, 1.2f},
                                                    {"item_land_splash", 0.6f, 1.3f}}};

using Colour = std::array<float, 4>;

Colour scaled(const Colour& c, float k) {
    return {c[0] * k, c[1] * k, c[2] * k, 1.0f};
}

// The draws of the shared random stream as the bursts use them.
struct Burst {
    EffectStore& s;
    float r() { return effect_signed(s); }
    float a() { return std::fabs(effect_signed(s)); }
    glm::vec3 r3() {
        const float x = r(), y = r();
        return {x, y, r()};
    }
};

// The burst of pieces thrown from the struck face, by material code; Q is the impact's strength.
void material_burst(EffectStore& store, uint8_t code, glm::vec3 H, glm::vec3 n, glm::vec3 R,
                    const Colour& colour, float Q) {
    Burst b{store};
    auto count = [&](float k) { return std::min(static_cast<int>(std::lround(k * Q)), 14); };
    if (code == 0 || code == 4) {
        for (int i = 0, sparks = count(code == 4 ? 8.0f : 4.0f); i < sparks; ++i) {
            EffectParticle p;
            const glm::vec3 dir = unit_or(0.6f * n + 0.6f * R + 0.7f * b.r3(), n);
            p.velocity = dir * (5.0f + 6.0f * b.a());
            p.rotation = aim_basis(dir, std::fabs(dir.y) > 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0));
            p.color = {4.0f, 2.6f, 0.9f, 1.0f};
            p.position = H + 0.01f * n;
            p.size = {0.006f, 0.006f, 0.03f};
            p.material = kGlowParticle;
            p.life = 0.08f + 0.12f * b.a();
            p.gravity = 9.8f;
            p.pinned = 1;
            add_tracer(store, p);
        }
    }
    switch (code) {
        case 0:  // chips and dust off stone
            for (int i = 0, chips = count(4.0f); i < chips; ++i) {
                EffectParticle p;
                p.color = scaled(colour, 0.85f);
                p.position = H + 0.02f * n;
                p.velocity = (1.5f + 2.5f * b.a()) * (n + 0.6f * b.r3());
                p.size = glm::vec3(0.018f + 0.015f * b.a());
                p.spin = 10.0f * b.r3();
                p.life = 1.2f;
                p.gravity = 9.8f;
                p.collides = 1;
                add_tracer(store, p);
            }
            spawn_impact_chips(store, H, n, scaled(colour, 1.15f), 3, 0.06f, 1.2f);
            break;
        case 1:  // splinters
            for (int i = 0, pieces = count(6.0f); i < pieces; ++i) {
                EffectParticle p;
                p.rotation = quat_from_euler(b.r3());
                p.color = scaled(colour, 1.1f);
                p.position = H + 0.02f * n;
                const float s = 2.0f + 2.0f * b.a();
                p.velocity = s * (0.8f * b.r3() + 0.4f * R + 1.2f * n);
                p.size = {0.008f, 0.008f, 0.05f + 0.04f * b.a()};
                p.spin = 14.0f * b.r3();
                p.life = 1.6f;
                p.gravity = 9.8f;
                p.collides = 1;
                add_tracer(store, p);
            }
            spawn_impact_chips(store, H, n, scaled(colour, 1.3f), 2, 0.05f, 1.0f);
            break;
        case 2:  // dust, then clods
            spawn_impact_chips(store, H, n, scaled(colour, 1.05f), static_cast<int>(std::lround(5.0f * Q)),
                               0.08f, 1.6f);
            for (int i = 0, clods = count(3.0f); i < clods; ++i) {
                EffectParticle p;
                p.color = scaled(colour, 0.8f);
                p.position = H;
                const float s = 2.0f + 2.0f * b.a();
                p.velocity = s * (0.6f * b.r3() + 1.4f * n);
                p.size = glm::vec3(0.025f);
                p.life = 1.0f;
                p.gravity = 9.8f;
                p.collides = 1;
                add_tracer(store, p);
            }
            break;
        case 3:  // shards
            for (int i = 0, shards = count(7.0f); i < shards; ++i) {
                EffectParticle p;
                p.color = {0.7f, 0.85f, 0.9f, 1.0f};
                p.position = H;
                const float s = 2.0f + 2.5f * b.a();
                p.velocity = s * (0.9f * b.r3() + 0.8f * n - 0.3f * R);
                p.size = {0.02f, 0.003f, 0.03f};
                p.spin = 16.0f * b.r3();
                p.material = kGlassParticle;
                p.life = 1.5f;
                p.gravity = 9.8f;
                p.collides = 1;
                add_tracer(store, p);
            }
            break;
        case 5:  // leaves
            for (int i = 0, leaves = count(9.0f); i < leaves; ++i) {
                EffectParticle p;
                p.rotation = quat_from_euler(b.r3());
                const float k = 0.9f + 0.2f * b.r();
                p.color = {colour[0] * k, colour[1] * k, colour[2] * k, 1.0f};
                p.position = H + 0.1f * b.r3();
                p.velocity = (1.0f + 1.5f * b.a()) * (n + b.r3());
                p.size = {0.03f, 0.004f, 0.025f};
                p.spin = 6.0f * b.r3();
                p.life = 2.4f + b.a();
                p.gravity = 1.2f;
                p.drag = 3.0f;
                add_tracer(store, p);
            }
            break;
        case 6:  // drops; every third flies sideways
            for (int i = 0, drops = count(10.0f); i < drops; ++i) {
                EffectParticle p;
                p.color = {0.75f, 0.85f, 0.9f, 1.0f};
                p.position = H;
                if (i % 3 == 0) {
                    const float a = base::kPi * b.r();
                    p.velocity = {1.8f * std::cos(a), 1.62f, 1.8f * std::sin(a)};
                } else {
                    const float x = b.r(), up = b.a(), y = b.r(), z = b.r();
                    p.velocity = {0.5f * x, 3.0f + 3.0f * up + 0.5f * y, 0.5f * z};
                }
                p.size = glm::vec3(0.02f + 0.015f * b.a());
                p.material = kGlassParticle;
                p.life = 0.7f;
                p.gravity = 9.8f;
                add_tracer(store, p);
            }
            break;
        default:
            break;
    }
}

void place_decal(GunState& g, const BulletDecal& mark) {
    g.decals_made += 1;
    if (g.decals.size() < kMaxDecals) {
        g.decals.push_back(mark);
        return;
    }
    g.decals[g.decal_cursor % kMaxDecals] = mark;
    g.decal_cursor = (g.decal_cursor + 1) % kMaxDecals;
}

}  // namespace

uint8_t impact_code(world::Block b) {
    if (b == world::Block::Water) return 6;
    switch (world::block_impact_props(b).material_class) {
        case world::ImpactClass::Wood:
            return 1;
        case world::ImpactClass::Earth:
            return 2;
        case world::ImpactClass::Glass:
            return 3;
        case world::ImpactClass::Metal:
            return 4;
        case world::ImpactClass::Foliage:
            return 5;
        default:
            return 0;
    }
}

std::optional<ImpactHit> impact_effects(WeaponsState& weapons, Events& events, const world::World& world,
                                        const ShotImpact& im) {
    const GunCatalog& catalogue = gun_catalog();
    if (im.gun >= catalogue.guns.size()) panic("impact of a gun outside the catalogue");
    const GunSpec& gun = catalogue.guns[im.gun];
    const glm::vec3 H = im.point;
    const glm::vec3 n = unit_or(im.normal, {0.0f, 1.0f, 0.0f});
    const glm::vec3 d = im.direction;
    const glm::vec3 R = unit_or(d - 2.0f * glm::dot(d, n) * n, n);
    const world::BlockPos cell{im.cell[0], im.cell[1], im.cell[2]};
    const world::Block b = im.kind == 1 ? world::Block::Water : world::block_at(world, cell);
    const uint8_t code = impact_code(b);
    const Colour colour = srgb_to_linear(world::block_color(b));
    const float E = 6.0f * gun.damage * gun.damage;
    const float q = std::sqrt(E / 2400.0f);
    const float Q = std::clamp(q, 0.5f, 2.0f);
    EffectStore& store = weapons.gun_effects.list;
    material_burst(store, code, H, n, R, colour, Q);
    GunState& g = weapons.gun;
    if (gun.pellets < 2 || (g.impact_serial + im.gun) % 3 == 0) {
        const ImpactSound& s = kImpactSounds[code];
        const float x = 7.3f * H.x + 3.1f * H.z;
        push_sound_at(events, s.name, H, s.volume, s.pitch * (0.94f + 0.12f * std::fabs(x - std::trunc(x))));
    }
    g.impact_serial += 1;
    if (code == 6) return std::nullopt;
    return ImpactHit{H, n, colour, b, code, E, q};
}

void impact_marks(WeaponsState& weapons, const ShotImpact& im, const ImpactHit& hit,
                  const BlockDamage& worn) {
    if (worn.broken) return;
    const glm::vec3 H = hit.point;
    const glm::vec3 n = hit.normal;
    const Colour colour = hit.colour;
    const world::Block b = hit.block;
    const uint8_t code = hit.code;
    const float q = hit.q;
    EffectStore& store = weapons.gun_effects.list;
    GunState& g = weapons.gun;
    // The crack level the block has reached, 0..7.
    const float k = std::floor(8.0f * worn.fraction);
    const float size = code == 3   ? 0.05f + 0.05f * k
                       : code == 5 ? 0.0f
                                   : (k + 1.0f) * (0.022f + 0.012f * std::min(q, 2.0f));
    if (size > 0.0f) {
        const float v = 43758.547f * std::sin(12.9898f * H.x + 78.233f * H.y + 37.719f * H.z);
        float angle = 6.28f * (v - std::trunc(v));
        if (angle < 0.0f) angle += 6.28f;
        BulletDecal mark;
        mark.color = scaled(colour, 0.45f);
        mark.cell = im.cell;
        mark.point = H;
        mark.normal = n;
        mark.size = size;
        mark.angle = angle;
        mark.block = static_cast<uint8_t>(b);
        mark.glass = code == 3 ? 1 : 0;
        place_decal(g, mark);
    }
    Burst r{store};
    const float e = 0.12f + 0.06f * k;
    for (uint64_t i = 0; i < worn.stages; ++i) {
        EffectParticle p;
        p.color = colour;
        p.position = H + 0.5f * e * n;
        p.velocity = (2.2f + r.a()) * n + 0.8f * r.r3() + glm::vec3(0.0f, 1.0f, 0.0f);
        p.size = {e, 0.8f * e, 0.6f * e};
        p.spin = 7.0f * r.r3();
        p.life = 4.0f;
        p.gravity = 9.8f;
        p.collides = 1;
        p.marks = 1;
        p.mark_kind = 1;
        add_tracer(store, p);
        spawn_impact_chips(store, H, n, colour, 4, 0.08f, 1.6f);
    }
}

bool prune_decals(std::vector<BulletDecal>& decals, const world::World& world) {
    const size_t before = decals.size();
    std::erase_if(decals, [&](const BulletDecal& m) {
        if (!(m.age <= kDecalLife)) return true;
        const world::Block now = world::block_at(world, {m.cell[0], m.cell[1], m.cell[2]});
        return static_cast<uint8_t>(now) != m.block;
    });
    return decals.size() != before;
}

void age_decals(GunState& g, const world::World& world) {
    for (BulletDecal& m : g.decals)
        m.age += kTick;
    g.decal_prune_timer += kTick;
    if (g.decal_prune_timer < kPruneEvery) return;
    g.decal_prune_timer = 0.0f;
    if (prune_decals(g.decals, world)) g.decal_cursor = 0;
}

}  // namespace mf::game
