#include "cosmetics/parts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <utility>

namespace mf::cosmetics {
namespace {

glm::mat4 turn(float angle, const glm::vec3& axis) {
    return glm::mat4_cast(glm::angleAxis(angle, axis));
}

// `m` applied about the pivot.
glm::mat4 about(const glm::vec3& pivot, const glm::mat4& m) {
    return glm::translate(glm::mat4(1.0f), pivot) * m * glm::translate(glm::mat4(1.0f), -pivot);
}

}  // namespace

float speed_factor(const AvatarSample& s) {
    return std::min(1.0f, std::sqrt(s.velocity.x * s.velocity.x + s.velocity.z * s.velocity.z) / 6.0f);
}

PartMotion part_motion(float t, float L) {
    PartMotion m;
    m.cape = -(0.18f + 0.95f * L + 0.05f * std::sin((8.0f * L + 5.0f) * t));
    m.flame_scale = {
        1.0f + 0.05f * std::sin(9.0f * t),
        0.86f + 0.14f * std::sin(13.0f * t) * std::cos(7.3f * t + 1.0f) + 0.08f * std::sin(23.0f * t),
        1.0f + 0.05f * std::cos(11.0f * t)};
    m.flame_glow = 0.85f + 0.3f * m.flame_scale.y;
    m.wing = 0.45f + 0.32f * std::sin((7.0f * L + 2.6f) * t);
    m.bob = {0.0f, 0.6f * std::sin(2.2f * t), 0.0f};
    m.spin = (14.0f * L + 5.0f) * t;
    return m;
}

glm::vec3 cube_colour(std::string_view text) {
    while (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return glm::vec3(1.0f);
    const auto lin = [](uint32_t c) { return std::pow(static_cast<float>(c & 0xff) / 255.0f, 2.2f); };
    return {lin(v >> 16), lin(v >> 8), lin(v)};
}

std::vector<glm::vec3> cube_colours(std::span<const std::string> texts) {
    std::vector<glm::vec3> out;
    for (const std::string& text : texts)
        out.push_back(cube_colour(text));
    if (out.empty()) out.emplace_back(1.0f);
    return out;
}

glm::mat4 part_space(const glm::mat4& bone, bool head, const std::array<float, 3>& c,
                     const std::array<float, 3>& h) {
    const glm::vec3 anchor =
        head ? glm::vec3(c[0], c[1] + h[1], c[2]) : glm::vec3(c[0], c[1] - h[1], c[2] + h[2]);
    const float unit = head ? (h[0] + h[2]) / 8.0f : h[0] / 4.0f;
    return glm::scale(glm::translate(bone, anchor), glm::vec3(unit));
}

size_t attached_boxes(const Attached& item, const glm::mat4& space, const PartMotion& m,
                      std::vector<CosmeticBox>& out) {
    const size_t before = out.size();
    for (const VoxelPart& part : item.parties) {
        const glm::vec3 p(part.pivot[0], part.pivot[1], part.pivot[2]);
        glm::mat4 local(1.0f);
        float glow_factor = 1.0f;
        if (part.anim == "cape")
            local = about(p, turn(m.cape, {1, 0, 0}));
        else if (part.anim == "tourne")
            local = about(p, turn(m.spin, {0, 1, 0}));
        else if (part.anim == "aile_g")
            local = about(p, turn(m.wing, {0, 1, 0}));
        else if (part.anim == "aile_d")
            local = about(p, turn(-m.wing, {0, 1, 0}));
        else if (part.anim == "flamme") {
            local = about(p, glm::scale(glm::mat4(1.0f), m.flame_scale));
            glow_factor = m.flame_glow;
        } else if (part.anim == "flotte")
            local = glm::translate(glm::mat4(1.0f), m.bob);
        const glm::mat4 placed = space * local;
        for (const Cube& c : part.cubes) {
            const glm::vec3 centre((c.x0 + c.x1) * 0.5f, (c.y0 + c.y1) * 0.5f, (c.z0 + c.z1) * 0.5f);
            // Never flat: a box has some thickness on every axis.
            const glm::vec3 size(std::max(std::abs(c.x1 - c.x0), 0.05f),
                                 std::max(std::abs(c.y1 - c.y0), 0.05f),
                                 std::max(std::abs(c.z1 - c.z0), 0.05f));
            CosmeticBox box;
            box.transform = glm::scale(glm::translate(placed, centre), size);
            glm::vec3 rgb = cube_colour(c.colour);
            if (c.glow > 0.0f) {
                rgb *= c.glow * glow_factor;
                box.material = kGlowMaterial;
            }
            box.colour = glm::vec4(rgb, 1.0f);
            out.push_back(box);
        }
    }
    return out.size() - before;
}

namespace {
uint8_t& suppression() {
    thread_local uint8_t flag = 0;
    return flag;
}
}  // namespace

bool cosmetics_suppressed() {
    return suppression() != 0;
}

SuppressCosmetics::SuppressCosmetics() : before_(std::exchange(suppression(), uint8_t{1})) {}

SuppressCosmetics::~SuppressCosmetics() {
    suppression() = before_;
}

CosmeticPartCounts& cosmetic_part_counts() {
    thread_local CosmeticPartCounts counts;
    return counts;
}

base::json::Value slot_part_counts_value(const CosmeticPartCounts& counts) {
    return base::json::to_value(counts);
}

}  // namespace mf::cosmetics
