#include "game/weapons/energy/energy_vfx.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <numbers>

#include "base/hash.h"
#include "base/num.h"
#include "game/core/player.h"
#include "game/destruction/effect_boxes.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/weapons/guns/gun_draw.h"
#include "game/weapons/guns/guns.h"
#include "game/weapons/weapons_state.h"
#include "world/mesh/fixture_instances.h"

namespace mf::game {
namespace {

constexpr uint64_t kVfxPhi = 0x9e3779b97f4a7c15ull;

using Rgb = std::array<float, 3>;

glm::vec3 v3(const Rgb& c) {
    return {c[0], c[1], c[2]};
}

glm::vec4 tint(glm::vec3 c) {
    return {c, 1.0f};
}

glm::vec3 hash_jitter(uint32_t h) {
    return {static_cast<float>(h & 0x3FF) / 511.5f - 1.0f,
            static_cast<float>((h >> 10) & 0x3FF) / 511.5f - 1.0f,
            static_cast<float>((h >> 20) & 0x3FF) / 511.5f - 1.0f};
}

glm::quat axis_turn(int axis, float angle) {
    const glm::vec3 a = axis == 0 ? glm::vec3(1, 0, 0) : axis == 1 ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    return glm::angleAxis(angle, a);
}

float fract_trunc(float x) {
    return x - std::trunc(x);
}

// The builder's output list and its lamp count.
struct Pieces {
    std::vector<models::PosedPart>& out;
    uint32_t lamps = 0;

    void piece(glm::vec3 at, const glm::quat& q, glm::vec3 scale, glm::vec4 colour,
               uint32_t material = kEnergyGlowMaterial) {
        out.push_back(effect_box_part(
            glm::scale(glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(q), scale), colour, material));
    }
    void segment(glm::vec3 a, glm::vec3 b, float thickness, glm::vec4 colour) {
        const float L = std::max(glm::length(b - a), 0.001f);
        const glm::vec3 d = (b - a) / L;
        piece(0.5f * (a + b), rotation_arc_from_y(d), {thickness, L, thickness}, colour);
    }
    void spin(glm::vec3 at, float size, int axis, float angle, glm::vec4 colour) {
        piece(at, axis_turn(axis, angle), glm::vec3(size), colour);
    }
    void lamp(glm::vec3 at, const Rgb& c) {
        piece(at, glm::quat(1, 0, 0, 0), glm::vec3(0.02f),
              {2.0f * c[0], 2.0f * c[1], 2.0f * c[2],
               static_cast<float>(lamp_kind_for_colour(c[0], c[1], c[2]))});
        ++lamps;
    }
};

const EnergyWeapon* weapon_or_null(uint64_t index) {
    const auto& list = energy_catalog().weapons;
    return index < list.size() ? &list[index] : nullptr;
}

void live_beam(Pieces& p, const LiveBeam& beam, float t) {
    const EnergyWeapon* W = weapon_or_null(beam.weapon);
    if (!W) return;
    const glm::vec3 rgb = v3(W->rgb);
    const float k = W->family == EnergyFamily::Cryo ? 1.3f : 1.0f;
    const float w = (0.85f + 0.15f * std::sin(47.0f * t)) * W->width * k;
    p.segment(beam.from, beam.to, w, tint(rgb * W->glow * 3.2f));
    p.spin(beam.from, 2.2f * w, 1, 9.0f * t, {3.0f, 3.0f, 3.0f, 1.0f});
    if (beam.hit == 1) {
        p.spin(beam.to, 3.5f * w + 0.05f * std::abs(std::sin(31.0f * t)), 2, 7.0f * t, tint(rgb * 4.5f));
        p.lamp(beam.to, W->rgb);
    } else {
        p.lamp(beam.from, W->rgb);
    }
    p.lamps = 1;
    if (W->family != EnergyFamily::Cryo) return;
    const uint64_t s = base::saturating_cast<uint64_t>(t * 4.0f) + kVfxPhi;
    for (uint32_t i = 0; i < 6; ++i) {
        const float at = std::abs(std::fmod(static_cast<float>(i) / 6.0f + 1.7f * t, 1.0f));
        const glm::vec3 j = hash_jitter(effect_hash(s + 13ull * i));
        p.spin(beam.from + (beam.to - beam.from) * at + 0.08f * j, 0.035f, 1, 6.0f * at,
               {2.0f, 2.375f, 2.5f, 1.0f});
    }
}

void bolts(Pieces& p, const std::vector<EnergyBolt>& list) {
    const EnergyBolt* last = nullptr;
    const EnergyWeapon* last_weapon = nullptr;
    for (const EnergyBolt& b : list) {
        const EnergyWeapon* W = weapon_or_null(b.weapon);
        if (!W) continue;
        last = &b;
        last_weapon = W;
        const glm::vec3 rgb = v3(W->rgb);
        const float s = W->width * b.scale;
        const float len = glm::length(b.velocity);
        const float inv = 1.0f / len;
        const glm::vec3 d =
            std::isfinite(inv) && inv > 0.0f ? b.velocity * inv : glm::vec3(0.0f, 0.0f, -1.0f);
        const float a = b.age;
        const glm::vec3 P = b.position;
        switch (W->family) {
            case EnergyFamily::Plasma:
            case EnergyFamily::Charge: {
                const glm::quat q = axis_turn(1, 11.0f * a) * axis_turn(0, 7.0f * a);
                p.piece(P, q, glm::vec3(1.25f * s), tint(rgb * W->glow * 3.5f));
                p.piece(P, q * axis_turn(2, 0.785f), glm::vec3(1.25f * s), tint(rgb * W->glow * 2.5f));
                p.segment(P - 3.0f * s * d, P, 0.6f * s, tint(rgb * 2.0f));
                break;
            }
            case EnergyFamily::Graviton: {
                p.spin(P, 0.8f * s, 1, 14.0f * a, {0.01f, 0.0f, 0.02f, 1.0f});
                const glm::quat arc = rotation_arc_from_y(d);
                for (int k = 0; k < 4; ++k) {
                    const float ak = static_cast<float>(k) * std::numbers::pi_v<float> / 2.0f + 12.0f * a;
                    const glm::vec3 off = arc * glm::vec3(std::cos(ak), 0.0f, std::sin(ak)) * s;
                    p.piece(P + off, axis_turn(1, 14.0f * a), glm::vec3(0.25f * s), tint(rgb * 3.0f));
                }
                break;
            }
            default:
                p.segment(P - std::max(5.0f * s, 0.25f) * d, P, s, tint(rgb * W->glow * 3.2f));
                break;
        }
    }
    if (last) p.lamp(last->position, last_weapon->rgb);
}

void traces(Pieces& p, const std::vector<EnergyBeam>& list, float t) {
    for (const EnergyBeam& tr : list) {
        const float f = 1.0f - tr.age / tr.life;
        const glm::vec3 rgb = v3(tr.colour);
        const glm::vec3 span = tr.end - tr.start;
        const float L = glm::length(span);
        const float inv = 1.0f / L;
        const bool long_enough = std::isfinite(inv) && inv > 0.0f;
        const glm::vec3 d = long_enough ? span * inv : glm::vec3(0.0f, 1.0f, 0.0f);
        glm::vec3 u = glm::cross(d, glm::vec3(0.0f, 1.0f, 0.0f));
        const float ul = glm::length(u);
        u = std::isfinite(1.0f / ul) && ul > 0.0f ? u / ul : glm::vec3(1.0f, 0.0f, 0.0f);
        const glm::vec3 v = glm::cross(u, d);
        if (tr.live == 0) {
            p.segment(tr.start, tr.end, tr.width * std::max(f, 0.1f), tint(rgb * (1.0f + 3.0f * f)));
            const uint64_t count = base::saturating_cast<uint64_t>(2.0f * std::min(L, 60.0f));
            for (uint64_t j = 0; j < count; ++j) {
                const float jf = static_cast<float>(j);
                const float th = 1.1f * jf + 4.0f * tr.age;
                const float r = 0.05f + 0.12f * (1.0f - f);
                p.piece(tr.start + d * (0.5f * jf) + r * (std::cos(th) * u + std::sin(th) * v),
                        glm::quat(1, 0, 0, 0), glm::vec3(0.008f + 0.03f * f), tint(rgb * (0.3f + 1.5f * f)));
            }
            continue;
        }
        const uint64_t n = std::clamp<uint64_t>(base::saturating_cast<uint64_t>(std::ceil(L / 0.8f)), 3, 14);
        const uint64_t S =
            (uint64_t{tr.seed} << 20) ^ (uint64_t{base::saturating_cast<uint32_t>(t * 30.0f)} << 8);
        glm::vec3 prev = tr.start;
        for (uint64_t k = 1; k <= n; ++k) {
            const float tk = static_cast<float>(k) / static_cast<float>(n);
            const glm::vec3 j = hash_jitter(effect_hash((S ^ k) + kVfxPhi));
            const float e = std::sqrt(1.0f - std::abs(2.0f * tk - 1.0f));
            const glm::vec3 pk = k == n ? tr.end : tr.start + span * tk + 0.28f * e * (j.x * u + j.y * v);
            p.segment(prev, pk, tr.width * (0.6f + 0.6f * f), tint(rgb * (2.5f + 2.0f * f)));
            if (k < n && j.z > 0.55f)
                p.segment(pk, pk + 0.45f * (j.y * u - j.x * v + 0.2f * d), 0.5f * tr.width, tint(rgb * 2.0f));
            prev = pk;
        }
    }
    if (p.lamps >= 2) return;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->age < 0.1f) {
            p.lamp(it->end, it->colour);
            return;
        }
}

void scorches(Pieces& p, const std::vector<ScorchMark>& list) {
    for (const ScorchMark& m : list) {
        const glm::vec3 n(m.normal[0], m.normal[1], m.normal[2]);
        const float g = std::clamp((m.age - (m.life - 3.0f)) / 3.0f, 0.0f, 1.0f);
        const float side = m.size * (0.4f + 0.6f * (1.0f - g));
        const glm::vec3 at = m.position + 0.004f * n;
        const glm::quat q = rotation_arc_from_y(n);
        if (m.age < 1.6f) {
            const float u = m.age / 1.6f;
            p.piece(at, q, {side, 0.006f, side}, tint((v3(m.base) * u + v3(m.glow) * (1.0f - u)) * 1.6f));
        } else {
            p.piece(at, q, {side, 0.006f, side}, tint(v3(m.base)), 0);
        }
    }
}

void sparks(Pieces& p, const std::vector<EnergySpark>& list) {
    for (const EnergySpark& s : list) {
        const float f = 1.0f - s.age / s.life;
        p.spin(s.position, s.size * (0.4f + 0.6f * f), 1, 20.0f * s.age, tint(v3(s.rgb) * (1.0f + 3.0f * f)));
    }
}

void fields(Pieces& p, const std::vector<EnergyField>& list) {
    for (const EnergyField& fl : list) {
        const float f = 1.0f - fl.age / fl.life;
        const float R = fl.radius * (0.25f + 0.2f * std::abs(std::sin(9.0f * fl.age)));
        p.spin(fl.centre, 0.1f + 0.25f * f, 1, 5.0f * fl.age, {0.005f, 0.0f, 0.01f, 1.0f});
        const auto effect = static_cast<EnergyEffect>(fl.kind);
        const float omega = effect == EnergyEffect::Push ? -6.0f : 6.0f;
        for (int i = 0; i < 14; ++i) {
            const float th =
                2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 14.0f + omega * fl.age;
            const float rise = effect == EnergyEffect::Lift ? fract_trunc(0.1f * i + 2.0f * fl.age) : 0.0f;
            const float r = std::sqrt(f) * R;
            const glm::vec3 at =
                fl.centre + glm::vec3(r * std::cos(th), rise + 0.2f * std::sin(3.0f * th), r * std::sin(th));
            p.spin(at, 0.02f + 0.07f * f, 1, th, tint(v3(fl.rgb) * (0.5f + 2.5f * f)));
        }
    }
    if (!list.empty() && p.lamps < 2) p.lamp(list.back().centre, list.back().rgb);
}

void held_weapon(Pieces& p, const WeaponsState& w, const EnergyVfxView& view) {
    if (view.held < kFirstEnergy || view.held > kLastEnergy || !(view.health > 0.0f)) return;
    const EnergyWeapon* W = weapon_or_null(view.held - kFirstEnergy);
    if (!W) return;
    const float t = view.clock;
    const glm::vec3 M = view.muzzle;
    const glm::vec3 rgb = v3(W->rgb);
    if (w.energy_timer_a > 0.0f) {
        p.spin(M, 3.0f * W->width + 0.04f, 2, 13.0f * t, tint(rgb * 5.0f));
        if (p.lamps < 2) p.lamp(M, W->rgb);
    }
    if (w.charging) {
        const float c = std::min(w.charge_time / std::max(W->charge, 0.1f), 1.0f);
        const float z = 0.03f + 0.12f * c + (c >= 1.0f ? 0.015f * std::sin(40.0f * t) : 0.0f);
        const glm::quat q = axis_turn(1, 8.0f * t) * axis_turn(0, 5.0f * t);
        p.piece(M, q, glm::vec3(z), tint(rgb * (2.0f + 3.0f * c)));
        const float white = 1.0f + 2.0f * c;
        p.piece(M, q * axis_turn(2, 0.785f), glm::vec3(z), {white, white, white, 1.0f});
        if (p.lamps < 2) p.lamp(M, W->rgb);
    }
    if (W->index < w.energy_overheated.size() && w.energy_overheated[W->index] == 1) {
        const uint64_t s = base::saturating_cast<uint64_t>(t * 2.0f);
        for (uint32_t k = 0; k < 3; ++k) {
            const float ph = fract_trunc(1.3f * t + static_cast<float>(k) / 3.0f);
            const glm::vec3 j = hash_jitter(effect_hash(s + kVfxPhi + 7ull * k));
            p.piece(M + glm::vec3(0.04f * j.x, 0.05f + 0.35f * ph + 0.04f * j.y, 0.04f * j.z),
                    glm::quat(1, 0, 0, 0), glm::vec3(0.005f + 0.02f * (1.0f - ph)),
                    {2.5f, 0.875f, 0.2f, 1.0f});
        }
    }
}

}  // namespace

uint32_t effect_hash(uint64_t x) {
    return static_cast<uint32_t>(base::splitmix64(x));
}

EnergyVfxView energy_vfx_view(const WeaponsState& weapons, const Player& player, float clock, Slot held,
                              float speed, const std::function<glm::mat4()>& fist) {
    // The effects start at the weapon as drawn this frame.
    return {clock, held, player.health,
            fires_from_fist(player, held) ? figure_muzzle_point(fist(), held)
                                          : energy_muzzle_point(weapons, player, held, speed)};
}

void build_energy_vfx(const WeaponsState& w, const EnergyVfxView& view, std::vector<models::PosedPart>& out) {
    Pieces p{out};
    if (w.beam.hit != 2) live_beam(p, w.beam, view.clock);
    if (!w.energy_bolts.empty()) bolts(p, w.energy_bolts);
    traces(p, w.energy_beams, view.clock);
    scorches(p, w.energy_scorches);
    sparks(p, w.energy_sparks);
    fields(p, w.energy_fields);
    held_weapon(p, w, view);
}

void energy_parts(const WeaponsState& weapons, const EnergyVfxView& view,
                  std::vector<models::PosedPart>& parts, std::vector<world::ShapeInstance>& instances) {
    std::vector<models::PosedPart> pieces;
    build_energy_vfx(weapons, view, pieces);
    muzzle_light_piece(weapons, pieces);
    draw_glow_pieces(pieces, parts, instances);
}

}  // namespace mf::game
