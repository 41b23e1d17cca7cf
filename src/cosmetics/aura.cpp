#include "cosmetics/aura.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>

namespace mf::cosmetics {
namespace {

struct Mask {
    int rows = 1, cols = 1;
    std::array<std::string_view, 6> lines{"X"};
    bool whole = true;  // the size is the whole glyph's width, else one pixel's
};

Mask mask_of(std::string_view motif) {
    if (motif == "bulle") return {4, 4, {".XX.", "X..X", "X..X", ".XX."}, true};
    if (motif == "feuille" || motif == "etincelle") return {3, 3, {".X.", "XXX", ".X."}, true};
    if (motif == "etoile") return {5, 5, {"..X..", "..X..", "XXXXX", ".XXX.", ".X.X."}, false};
    if (motif == "flocon") return {5, 5, {"X.X.X", ".XXX.", "XXXXX", ".XXX.", "X.X.X"}, false};
    if (motif == "eclair") return {6, 4, {"..XX", ".XX.", "XXXX", ".XX.", "XX..", "X..."}, false};
    if (motif == "coeur")
        return {6, 7, {".XX.XX.", "XXXXXXX", "XXXXXXX", ".XXXXX.", "..XXX..", "...X..."}, false};
    if (motif == "note") return {6, 6, {"..XXXX", "..X..X", "..X..X", "..X..X", "XXX.XX", "XXX.XX"}, false};
    return {};
}

float fract(float x) {
    return x - std::floor(x);
}

}  // namespace

float unit_hash(uint32_t v) {
    uint32_t x = v ^ (v >> 15);
    x *= 0x2C1B3C6Du;
    return static_cast<float>((x & 0xFFFFFFu) ^ (x >> 12)) * (1.0f / 16777216.0f);
}

void emit_fx_shape(std::vector<CosmeticBox>& out, std::string_view motif, const glm::vec3& position,
                   float size, const glm::vec3& camera, float spin, const glm::vec4& colour) {
    const Mask mask = mask_of(motif);
    const float px = mask.whole ? size / static_cast<float>(mask.cols) : size;
    const glm::vec3 to = camera - position;
    const glm::vec3 f = glm::dot(to, to) > 0.0f ? glm::normalize(to) : glm::vec3(0, 0, 1);
    glm::vec3 r = glm::cross(glm::vec3(0, 1, 0), f);
    // Seen from straight above or below, the columns run along world X.
    r = glm::dot(r, r) > 1e-12f ? glm::normalize(r) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::cross(f, r);
    const glm::vec3 right = std::cos(spin) * r + std::sin(spin) * u;
    const glm::vec3 up = std::cos(spin) * u - std::sin(spin) * r;
    for (int j = 0; j < mask.rows; ++j) {
        const std::string_view line = mask.lines[static_cast<size_t>(j)];
        const float v = px * (static_cast<float>(mask.rows) / 2.0f - static_cast<float>(j) - 0.5f);
        for (int c = 0; c < mask.cols;) {
            if (line[static_cast<size_t>(c)] != 'X') {
                ++c;
                continue;
            }
            int m = 0;
            while (c + m < mask.cols && line[static_cast<size_t>(c + m)] == 'X')
                ++m;
            const float h = px * (static_cast<float>(c) + static_cast<float>(m) / 2.0f -
                                  static_cast<float>(mask.cols) / 2.0f);
            CosmeticBox box;
            box.transform[0] = glm::vec4(right * (static_cast<float>(m) * px), 0.0f);
            box.transform[1] = glm::vec4(up * px, 0.0f);
            box.transform[2] = glm::vec4(f * (0.6f * px), 0.0f);
            box.transform[3] = glm::vec4(position + right * h + up * v, 1.0f);
            box.colour = colour;
            box.material = kGlowMaterial;
            out.push_back(box);
            c += m;
        }
    }
}

size_t emit_aura(const Fx& fx, const AvatarSample& sample, const glm::vec3& camera,
                 std::vector<CosmeticBox>& out) {
    constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
    const size_t before = out.size();
    const uint32_t n = fx.nombre == 0 ? 1u : std::min<uint32_t>(fx.nombre, 40u);
    const float R = fx.rayon > 0.0f ? fx.rayon : 0.8f;
    const float V = fx.vitesse > 0.0f ? fx.vitesse : 1.0f;
    const float S = fx.taille > 0.0f ? fx.taille : 0.05f;
    const float G = fx.lueur > 0.0f ? fx.lueur : 2.0f;
    const std::vector<glm::vec3> colours = cube_colours(fx.couleurs);
    const float t = sample.t, au = V * t;
    const glm::vec3 p = sample.position;
    const bool spinning = fx.motif == "feuille" || fx.motif == "cube";
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t s = i * 0x9E3779B1u, ri = i * 0x538453D7u;
        const float fi = static_cast<float>(i), fn = static_cast<float>(n);
        const float a = unit_hash(s ^ 0xE4A871E7u);
        const float phi = fract(0.4f * au + a);
        float k = 1.0f, fade = 1.0f, b = 1.0f, theta = 0.0f, r = R, y = 0.0f;
        if (fx.type == "orbite") {
            theta = kTau * fi / fn + au;
            y = 1.4f * fract(0.618f * fi) + 0.3f + 0.12f * std::sin(1.3f * t + fi);
        } else if (fx.type == "anneau") {
            theta = kTau * fi / fn + au;
            y = 1.05f + 0.12f * std::sin(0.7f * t) * std::sin(theta) * R;
            k = 1.0f + 0.2f * std::sin(4.0f * t + fi);
        } else if (fx.type == "tombe") {
            theta = kTau * a;
            r = R * (0.35f + 0.65f * unit_hash(s ^ 0x9D9AF453u));
            y = 2.2f * (1.0f - phi);
            fade = std::max(0.0f, 1.0f - 6.0f * std::max(0.0f, phi - 0.85f));
        } else if (fx.type == "monte") {
            theta = 2.399f * fi + 0.3f * t;
            r = R * (0.55f + 0.45f * unit_hash(s ^ 0xB54A1E2Fu));
            y = 2.0f * phi;
            k = 1.0f - 0.6f * phi;
        } else if (fx.type == "spirale") {
            theta = kTau * fi / fn + 2.0f * au;
            y = 2.0f * fract(fi / fn + 0.2f * au);
        } else if (fx.type == "crepite") {
            const float ticks = std::floor(9.0f * t);
            const uint32_t q = ticks <= 0.0f            ? 0u
                               : ticks >= 4294967295.0f ? 0xFFFFFFFFu
                                                        : static_cast<uint32_t>(ticks);
            const uint32_t w = q * 0x85EBCA77u;
            if (unit_hash(s ^ w) < 0.45f) continue;
            theta = kTau * unit_hash((ri + 0x9E3779B1u) ^ w);
            y = 0.2f + 1.6f * unit_hash((ri + 0x3C6EF362u) ^ w);
        } else {
            y = 2.2f * phi;
            theta = 2.0f * y + 2.399f * fi + 3.0f * au;
            r = R * (1.0f - 0.6f * phi);
            k = 1.1f - 0.5f * phi;
        }
        if (fx.clignote) {
            const float c = 0.5f + 0.5f * std::sin(20.0f * a + 4.0f * t);
            b = 0.15f + 0.85f * c * c;
        }
        const float spin = spinning ? 2.0f * t + fi : 0.0f;
        const glm::vec3 rgb = colours[i % colours.size()] * (fade * b * G);
        const glm::vec3 at = p + glm::vec3(r * std::cos(theta), y, r * std::sin(theta));
        emit_fx_shape(out, fx.motif, at, std::max(k, 0.1f) * S, camera, spin, glm::vec4(rgb, 1.0f));
        if (fx.type == "vortex" && i % 3 == 0) {
            const float th = fi - au;
            emit_fx_shape(out, "cube", p + glm::vec3(R * std::cos(th), 0.04f, R * std::sin(th)), 1.4f * S,
                          camera, th, glm::vec4(colours.back(), 1.0f));
        }
    }
    return out.size() - before;
}

namespace {
thread_local glm::vec3 frame_camera{0.0f};
}

void set_cosmetics_camera(const glm::vec3& camera) {
    frame_camera = camera;
}

glm::vec3 cosmetics_camera() {
    return frame_camera;
}

}  // namespace mf::cosmetics
