#include "game/spacecraft/layout/craft_frame.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace mf::game {
namespace {

struct ClassFigures {
    float a, b, c, d;
};
constexpr std::array<ClassFigures, 16> kClasses = {{
    {220, 120, 55, 2.2f},    // fighter
    {160, 95, 35, 1.3f},     // bomber
    {260, 150, 70, 2.6f},    // racer
    {140, 70, 22, 0.9f},     // shuttle
    {150, 80, 26, 0.9f},     // dropship
    {140, 70, 22, 0.9f},     // yacht
    {120, 45, 9, 0.35f},     // freighter
    {120, 45, 9, 0.35f},     // miner
    {170, 60, 14, 0.45f},    // corvette
    {150, 45, 9, 0.25f},     // frigate
    {130, 35, 6, 0.14f},     // destroyer
    {130, 35, 6, 0.14f},     // cruiser
    {110, 28, 4, 0.08f},     // carrier
    {110, 28, 4, 0.08f},     // battleship
    {90, 22, 2.5f, 0.035f},  // mothership
    {150, 55, 12, 0.45f},    // science
}};

// v rotated by the unit quaternion q: 2(q·v)q + (w² − |q|²)v + 2w(q × v), q its vector part.
glm::vec3 rotated(glm::quat q, glm::vec3 v) {
    const glm::vec3 u{q.x, q.y, q.z};
    return 2.0f * glm::dot(u, v) * u + (q.w * q.w - glm::dot(u, u)) * v + 2.0f * q.w * glm::cross(u, v);
}

}  // namespace

float craft_heading(glm::quat rotation) {
    const glm::vec3 v = rotated(rotation, {0.0f, 0.0f, -1.0f});
    return std::atan2(v.x, -v.z);
}

glm::vec3 craft_point_to_world(glm::vec3 position, glm::quat rotation, glm::vec3 local) {
    return position + rotated(rotation, local);
}

CraftParameters craft_parameters(CraftClass craft_class, float size, float second) {
    const auto i = static_cast<size_t>(craft_class);
    const ClassFigures k = kClasses[std::min<size_t>(i, kClasses.size() - 1)];
    const bool small = i <= 2;
    const bool big = craft_class == CraftClass::Carrier || craft_class == CraftClass::Battleship ||
                     craft_class == CraftClass::Mothership;
    CraftParameters p;
    p.top_speed = k.a;
    p.thrust = k.b;
    p.handling_a = small ? 2.2f : 1.8f;
    p.handling_b = small ? 6.0f : 10.0f;
    p.turn = k.c;
    p.turn_rate = k.d;
    p.roll_rate = 0.8f * k.d;
    p.yaw_rate = 1.6f * k.d;
    p.size_factor = std::max(std::pow(size / 10.0f, 0.8f), 0.6f);
    p.chase_height = small ? 6.0f : 0.3f * std::sqrt(size) + 4.0f;
    p.chase_back = 1.25f * size + 9.0f;
    p.reach = 0.6f * second + 0.32f * size + 3.0f;
    p.inertia = small ? 1.0f : size / 200.0f + 1.6f;
    p.lands = !big && size <= 360.0f ? 1 : 0;
    return p;
}

const HullShape kBoatHullShape = {0.2521624f, 0.5465526f, 0.6804143f, 0.7389786f, 0.7389786f,
                                  0.6804143f, 0.5465526f, 0.2521624f, 0.2521624f, 0.5465526f,
                                  0.6804143f, 0.7389786f, 0.7389786f, 0.6804143f, 0.5465526f,
                                  0.2521624f, 0.0715f,    0.928f,     -1.846f,    1.846f};

HullInstance instance_from_matrix(const glm::mat4& m, const HullShape& shape) {
    glm::mat3 r(m);
    for (int c = 0; c < 3; ++c) {
        const float len = glm::length(r[c]);
        if (len > 0.0f) r[c] /= len;
    }
    if (glm::determinant(r) < 0.0f) r[0] = -r[0];
    // A positive trace, else the largest diagonal term, picks the stable formula.
    const float tr = r[0][0] + r[1][1] + r[2][2];
    glm::quat q;
    if (tr > 0.0f) {
        const float s = std::sqrt(tr + 1.0f) * 2.0f;
        q = glm::quat(0.25f * s, (r[1][2] - r[2][1]) / s, (r[2][0] - r[0][2]) / s, (r[0][1] - r[1][0]) / s);
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const float s = std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]) * 2.0f;
        q = glm::quat((r[1][2] - r[2][1]) / s, 0.25f * s, (r[1][0] + r[0][1]) / s, (r[2][0] + r[0][2]) / s);
    } else if (r[1][1] > r[2][2]) {
        const float s = std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]) * 2.0f;
        q = glm::quat((r[2][0] - r[0][2]) / s, (r[1][0] + r[0][1]) / s, 0.25f * s, (r[2][1] + r[1][2]) / s);
    } else {
        const float s = std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]) * 2.0f;
        q = glm::quat((r[0][1] - r[1][0]) / s, (r[2][0] + r[0][2]) / s, (r[2][1] + r[1][2]) / s, 0.25f * s);
    }
    HullInstance out{};
    std::copy(shape.begin(), shape.begin() + 16, out.begin());
    out[16] = q.x;
    out[17] = q.y;
    out[18] = q.z;
    out[19] = q.w;
    out[20] = m[3][0];
    out[21] = m[3][1];
    out[22] = m[3][2];
    std::copy(shape.begin() + 16, shape.end(), out.begin() + 23);
    return out;
}

glm::quat instance_rotation(const HullInstance& instance) {
    return glm::quat(instance[19], instance[16], instance[17], instance[18]);
}

glm::vec3 instance_translation(const HullInstance& instance) {
    return {instance[20], instance[21], instance[22]};
}

std::optional<std::pair<glm::vec3, glm::vec3>> first_clear_spot(
    std::span<const glm::vec3> offsets, glm::vec3 position, glm::quat rotation,
    const std::function<bool(glm::vec3)>& spot_test) {
    for (const glm::vec3 v : offsets) {
        const glm::vec3 world = position + rotated(rotation, v);
        if (spot_test(world)) return std::pair{v, world};
    }
    return std::nullopt;
}

}  // namespace mf::game
