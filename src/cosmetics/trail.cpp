#include "cosmetics/trail.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "cosmetics/aura.h"

namespace mf::cosmetics {
namespace {

uint32_t tick_of(float v) {
    const float q = std::floor(v);
    if (!(q > 0.0f)) return 0;
    return q >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(q);
}

float age_of(const TrailPoint& p, float t, float lifetime) {
    return std::clamp((t - p.time) / lifetime, 0.0f, 1.0f);
}

glm::vec3 gradient(const std::vector<glm::vec3>& c, float x) {
    const float y = std::min(std::max(x, 0.0f), 0.999f) * static_cast<float>(c.size() - 1);
    const size_t i = static_cast<size_t>(y);
    return c[i] + (y - static_cast<float>(i)) * (c[std::min(i + 1, c.size() - 1)] - c[i]);
}

// One box from p to r, `across` wide on its side axis and `up` high.
void segment_box(const glm::vec3& p, const glm::vec3& r, float across, float up, const glm::vec3& rgb,
                 std::vector<CosmeticBox>& out) {
    const float len = glm::distance(p, r);
    const glm::vec3 d = (r - p) / len;
    glm::vec3 e = glm::cross(glm::vec3(0, 1, 0), d);
    e = glm::dot(e, e) > 1e-12f ? glm::normalize(e) : glm::vec3(1, 0, 0);
    const glm::vec3 n = glm::cross(d, e);
    CosmeticBox box;
    box.transform[0] = glm::vec4(e * across, 0.0f);
    box.transform[1] = glm::vec4(n * up, 0.0f);
    box.transform[2] = glm::vec4(d * (len + 0.02f), 0.0f);
    box.transform[3] = glm::vec4((p + r) * 0.5f, 1.0f);
    box.colour = glm::vec4(rgb, 1.0f);
    box.material = kGlowMaterial;
    out.push_back(box);
}

// The ribbon: one thin box per pair of samples, narrowing with age.
template <class Colour>
void ribbon(const std::vector<TrailPoint>& pts, float t, float lifetime, float width, Colour colour,
            std::vector<CosmeticBox>& out, float lift = 0.0f) {
    for (size_t i = 1; i < pts.size(); ++i) {
        const glm::vec3 p = pts[i - 1].position + glm::vec3(0, lift, 0);
        const glm::vec3 r = pts[i].position + glm::vec3(0, lift, 0);
        const float f = age_of(pts[i], t, lifetime);
        const float w = std::pow(1.0f - f, 0.7f) * width;
        if (w < 0.001f || glm::distance(p, r) < 0.001f) continue;
        segment_box(p, r, 0.025f, w, colour(pts[i], f), out);
    }
}

float hash_offset(uint32_t v) {
    return unit_hash(v) - 0.5f;
}

}  // namespace

float trail_lifetime(const Fx& look) {
    return std::max(look.duree, 0.2f);
}

void record_trail_point(TrailHistory& h, const AvatarSample& s, float lifetime) {
    const float t = s.t;
    if (h.latest > t) {
        // The clock went back (a new world, or behind a trail taken off and put back on): start
        // over, sampling at once.
        h.points.clear();
        h.latest = -std::numeric_limits<float>::infinity();
    }
    const glm::vec3 q(s.position.x - 0.2f * std::sin(s.yaw), s.position.y + 0.9f,
                      s.position.z + 0.2f * std::cos(s.yaw));
    if (glm::length(s.velocity) > 0.8f && t - h.latest >= 0.03f) {
        if (!h.points.empty() && glm::distance(q, h.points.back().position) > 3.0f) h.points.clear();
        h.points.push_back({q, t, h.next_sequence});
        ++h.next_sequence;
        h.latest = t;
    }
    while (!h.points.empty() && t - h.points.front().time > lifetime)
        h.points.pop_front();
}

std::vector<glm::vec3> lightning_flicker(const std::vector<TrailPoint>& points, uint32_t step, float now,
                                         float lifetime) {
    std::vector<glm::vec3> out;
    out.reserve(points.size());
    const uint32_t b = step * 0x91C35F65u;
    for (const TrailPoint& p : points) {
        const float fade = 1.0f - 0.3f * std::clamp((now - p.time) / lifetime, 0.0f, 1.0f);
        const uint32_t e = p.sequence * 0x9E3779B1u;
        out.push_back(p.position + glm::vec3(hash_offset(b ^ e) * 0.35f,
                                             hash_offset((b + 0x85EBCA77u) ^ e) * 0.3f,
                                             hash_offset((b + 0x0BD794EEu) ^ e) * 0.35f) *
                                       fade);
    }
    return out;
}

size_t emit_trail(const TrailHistory& history, const Fx& look, float t, const glm::vec3& camera,
                  std::vector<CosmeticBox>& out) {
    const size_t before = out.size();
    const std::vector<TrailPoint> pts(history.points.begin(), history.points.end());
    const float D = trail_lifetime(look);
    const float G = look.lueur > 0.0f ? look.lueur : 2.0f;
    const float w = look.largeur > 0.0f ? look.largeur : 0.2f;
    const std::vector<glm::vec3> c = cube_colours(look.couleurs);
    const size_t k = c.size();
    const auto seed = [](const TrailPoint& p) { return p.sequence * 0x9E3779B1u; };
    const auto full = [&] { return out.size() - before > kTrailBoxLimit; };
    const std::string& type = look.type;

    if (type == "ruban") {
        ribbon(
            pts, t, D, w,
            [&](const TrailPoint& r, float f) {
                return look.rayures ? c[(r.sequence / 3) % k] * G : gradient(c, f) * G;
            },
            out);
    } else if (type == "flammes") {
        const uint32_t flick = tick_of(20.0f * t) * 0x85EBCA77u;
        ribbon(
            pts, t, D, w,
            [&](const TrailPoint& r, float f) {
                return gradient(c, f) * G * (0.75f + 0.5f * unit_hash(seed(r) ^ flick));
            },
            out);
        for (const TrailPoint& p : pts) {
            if (p.sequence % 3 != 0) continue;
            const float a = age_of(p, t, D);
            const uint32_t s = seed(p);
            const glm::vec3 at = p.position + glm::vec3(0.3f * hash_offset(s ^ 0xA9728941u),
                                                        0.9f * a * D + 0.3f * hash_offset(s ^ 0x2F5E53B8u),
                                                        0.3f * hash_offset(s ^ 0xB54A1E2Fu));
            emit_fx_shape(out, "cube", at, 0.07f * (1.0f - a), camera, 0.0f,
                          glm::vec4(gradient(c, std::clamp(0.7f * a + 0.3f, 0.0f, 0.999f)) * G, 1.0f));
        }
    } else if (type == "eclair") {
        const std::vector<glm::vec3> moved = lightning_flicker(pts, tick_of(t / 0.07f), t, D);
        for (size_t i = 1; i < pts.size(); ++i) {
            const float b = 1.0f - age_of(pts[i], t, D);
            if (glm::distance(moved[i - 1], moved[i]) < 0.001f || w <= 0.0f) continue;
            segment_box(moved[i - 1], moved[i], 3.0f * w, 3.0f * w, c.back() * (0.5f * G * b), out);
            segment_box(moved[i - 1], moved[i], w, w, c.front() * (G * b), out);
        }
    } else if (type == "arc_en_ciel") {
        for (size_t j = 0; j < k; ++j)
            ribbon(
                pts, t, D, 1.05f * w, [&](const TrailPoint&, float) { return c[j] * G; }, out,
                (static_cast<float>(j) - static_cast<float>(k - 1) / 2.0f) * w);
    } else if (type == "comete") {
        ribbon(
            pts, t, D, w, [&](const TrailPoint&, float f) { return gradient(c, f) * (1.0f - 0.5f * f) * G; },
            out);
        for (const TrailPoint& p : pts) {
            if (p.sequence % 4 != 0) continue;
            const float a = age_of(p, t, D);
            const float spread = 0.2f + 0.6f * a;
            const uint32_t s = seed(p);
            const glm::vec3 at =
                p.position + spread * glm::vec3(hash_offset(s ^ 0x91C35F65u), hash_offset(s ^ 0x17AF29DCu),
                                                hash_offset(s ^ 0x9D9AF453u));
            emit_fx_shape(out, "etoile", at, (1.0f - 0.6f * a) * std::max(look.taille, 0.02f), camera, 0.0f,
                          glm::vec4(c[(p.sequence / 2) % k] * G, 1.0f));
        }
    } else if (type == "galaxie") {
        ribbon(
            pts, t, D, 0.45f * w,
            [&](const TrailPoint&, float f) { return gradient(c, f) * (1.0f - 0.5f * f) * 0.55f * G; }, out);
        for (const TrailPoint& p : pts) {
            if (p.sequence % 2 != 0) continue;
            const float a = age_of(p, t, D);
            const float phi = 4.0f * a + 2.399f * static_cast<float>(p.sequence);
            const float rho = 0.12f + 0.5f * a;
            glm::vec3 e = glm::cross(glm::vec3(0, 1, 0), camera - p.position);
            e = glm::dot(e, e) > 1e-12f ? glm::normalize(e) : glm::vec3(1, 0, 0);
            const glm::vec3 at = p.position + rho * (std::cos(phi) * e + std::sin(phi) * glm::vec3(0, 1, 0));
            const bool star = p.sequence % 3 == 0;
            emit_fx_shape(out, star ? "etoile" : "cube", at,
                          (1.0f - 0.6f * a) * (star ? std::max(look.taille, 0.02f) : 0.05f), camera, 0.0f,
                          glm::vec4(c[(p.sequence / 2) % k] * G, 1.0f));
        }
    } else {
        const uint32_t every = std::max(1u, 4u / std::max(look.densite, 1u));
        const bool spins = look.motif == "cube" || look.motif == "etincelle" || look.motif == "feuille";
        for (const TrailPoint& p : pts) {
            if (full()) break;
            if (p.sequence % every != 0) continue;
            const float a = age_of(p, t, D);
            const float tau = a * D;
            const uint32_t s = seed(p);
            const float n = static_cast<float>(p.sequence);
            glm::vec3 at = p.position + glm::vec3(0.4f * hash_offset(s ^ 0xC121B31Du),
                                                  0.4f * hash_offset(s ^ 0x470D7D94u) + look.monte * tau,
                                                  0.4f * hash_offset(s ^ 0xCCF9480Bu));
            if (look.motif == "feuille")
                at += glm::vec3(0.08f * std::sin(n + 4.0f * tau), 0, 0.08f * std::cos(3.0f * tau));
            emit_fx_shape(out, look.motif, at,
                          std::sqrt(1.0f - a) * (look.taille > 0.0f ? look.taille : 0.1f), camera,
                          spins ? n + 3.0f * tau : 0.0f, glm::vec4(c[p.sequence % k] * G, 1.0f));
        }
    }
    if (out.size() - before > kTrailBoxLimit) out.resize(before + kTrailBoxLimit);
    return out.size() - before;
}

}  // namespace mf::cosmetics
