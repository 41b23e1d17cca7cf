#include "world/mesh/fixture_instances.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "base/num.h"
#include "models/shapes.h"

namespace mf::world {
namespace {

float frac(float v) {
    return v - std::floor(v);
}

glm::vec3 axis(const glm::mat4& m, int i) {
    return glm::vec3(m[i]);
}

glm::vec3 origin(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

glm::mat4 scaled_axes(const glm::vec3& x, const glm::vec3& y, const glm::vec3& z, const glm::vec3& at) {
    return glm::mat4(glm::vec4(x, 0.0f), glm::vec4(y, 0.0f), glm::vec4(z, 0.0f), glm::vec4(at, 1.0f));
}

glm::mat4 box_at(const glm::vec3& at, float sx, float sy, float sz) {
    return scaled_axes({sx, 0.0f, 0.0f}, {0.0f, sy, 0.0f}, {0.0f, 0.0f, sz}, at);
}

}  // namespace

uint16_t fixture_shape(uint32_t offset) {
    return static_cast<uint16_t>(models::first_shape_ids().first_fixture_shape + offset);
}

float position_flicker(int32_t x, int32_t y, int32_t z) {
    uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^
                 (static_cast<uint32_t>(z) * 83492791u);
    h ^= h >> 16;
    h *= 2146121005u;
    h ^= h >> 15;
    h *= 2221713035u;
    return static_cast<float>((h & 0xffffu) ^ (h >> 16)) / 65535.0f;
}

void push_held_torch(const glm::mat4& transform, float time, std::vector<ShapeInstance>& list) {
    ShapeInstance torch;
    torch.transform = transform;
    torch.transform[3] = glm::vec4(origin(transform) - 0.22f * axis(transform, 1), 1.0f);
    torch.shape = fixture_shape(kTorchShape);
    list.push_back(torch);
    const glm::vec3 flame = origin(torch.transform) + 0.7f * axis(transform, 1);
    const float f = position_flicker(base::floor_to<int32_t>(flame.x), base::floor_to<int32_t>(flame.y),
                                     base::floor_to<int32_t>(flame.z));
    push_flame(flame, f, 0.85f, time, true, list);
}

glm::vec3 push_held_lantern(const glm::vec3& hand, const glm::quat& hand_rotation, float swing_x,
                            float swing_z, std::vector<ShapeInstance>& list, float scale) {
    const glm::quat turn = hand_rotation * glm::angleAxis(swing_x, glm::vec3(1.0f, 0.0f, 0.0f)) *
                           glm::angleAxis(swing_z, glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::vec3 x = turn * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 y = turn * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 z = turn * glm::vec3(0.0f, 0.0f, 1.0f);
    ShapeInstance lantern;
    const float s = 0.48f * scale;
    lantern.transform = scaled_axes(s * x, s * y, s * z, hand - 0.75f * s * y);
    lantern.shape = fixture_shape(kHeldLanternShape);
    list.push_back(lantern);
    return origin(lantern.transform) + 0.24f * axis(lantern.transform, 1);
}

void push_held_fixture(HeldFixture fixture, const glm::vec3& eye, const glm::vec3& look, float time,
                       std::vector<ShapeInstance>& list) {
    if (fixture == HeldFixture::None) return;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    glm::vec3 ahead = glm::length(look) > 0.0f ? glm::normalize(look) : glm::vec3(0.0f, 0.0f, -1.0f);
    glm::vec3 level(ahead.x, 0.0f, ahead.z);
    // Straight up or down, the hand keeps to the -z heading.
    level = glm::length(level) > 1e-4f ? glm::normalize(level) : glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 right = glm::normalize(glm::cross(level, up));
    const glm::vec3 screen_up = glm::cross(right, ahead);
    const glm::vec3 hand = eye + 1.1f * ahead + 0.45f * right - 0.45f * screen_up;
    if (fixture == HeldFixture::Torch) {
        // Upright, leaning a little away from the eye, at the scale the held flame's size is made
        // for (a smaller torch carries an oversized flame); lower and farther out than the lantern.
        constexpr float kScale = 0.85f;
        const glm::vec3 grip = eye + 1.3f * ahead + 0.5f * right - 0.75f * screen_up;
        const glm::vec3 y = glm::normalize(up + 0.25f * level);
        const glm::vec3 z = glm::normalize(glm::cross(right, y));
        push_held_torch(scaled_axes(kScale * right, kScale * y, kScale * z, grip), time, list);
        return;
    }
    const glm::quat heading = glm::angleAxis(std::atan2(-level.x, -level.z), up);
    push_held_lantern(hand + 0.2f * screen_up, heading, 0.06f * std::sin(1.7f * time),
                      0.04f * std::sin(1.3f * time + 0.5f), list);
}

void push_flame(const glm::vec3& point, float flicker, float size, float time, bool embers_and_smoke,
                std::vector<ShapeInstance>& list) {
    const float level = std::clamp(flicker, 0.0f, 0.999f);
    ShapeInstance flame;
    flame.kind = kFlameInstance;
    flame.transform =
        box_at(point + glm::vec3(0.0f, 0.08f * size, 0.0f), 0.24f * size, 0.36f * size, 0.24f * size);
    flame.params = {1.0f, 1.0f, 1.0f, level};
    list.push_back(flame);
    if (!embers_and_smoke) return;
    push_embers(point + glm::vec3(0.0f, 0.06f * size, 0.0f), flicker, size, time, 4, list);
    for (int j = 0; j < 3; ++j) {
        const float J = float(j);
        const float p = frac(J / 3.0f + 0.32f * time + 3.0f * flicker);
        const glm::vec3 at(point.x + 0.06f * std::sin(2.1f * J + 0.9f * time + 11.0f * flicker) * p * size,
                           point.y + 0.12f * size + (0.85f * p + 0.05f) * size,
                           point.z + 0.06f * std::cos(J + 0.7f * time) * p * size);
        const float s = size * (0.11f * p + 0.035f) * std::min(1.0f, std::max(0.2f, 4.0f * p * (1.0f - p)));
        const float a = J + 0.3f * time;
        const float c = std::cos(a), sn = std::sin(a);
        ShapeInstance puff;
        puff.kind = kSmokeInstance;
        puff.shape = 0;
        puff.transform =
            scaled_axes(s * glm::vec3(c, 0.0f, -sn), {0.0f, s, 0.0f}, s * glm::vec3(sn, 0.0f, c), at);
        puff.params = {0.085f, 0.08f, 0.076f, 1.0f};
        list.push_back(puff);
    }
}

void push_embers(const glm::vec3& point, float flicker, float size, float time, uint32_t count,
                 std::vector<ShapeInstance>& list) {
    const float f = flicker, level = std::clamp(flicker, 0.0f, 0.999f);
    for (uint32_t j = 0; j < count; ++j) {
        const float J = float(j);
        const float p = frac((0.55f + 0.11f * J) * time + 7.0f * f + J / float(count));
        const float life = 1.0f - p;
        const float s = std::max(life, 0.25f) * 0.022f * size;
        const glm::vec3 at =
            point + glm::vec3(0.09f * std::sin(2.4f * J + 9.0f * f + 0.7f * time) * p * size,
                              0.62f * p * size,
                              0.09f * std::cos(1.7f * J + 5.0f * f - 0.5f * time) * p * size);
        ShapeInstance ember;
        ember.kind = kFlameInstance;
        ember.transform = box_at(at, s, s, s);
        ember.params = {life, 0.3f * life, 0.04f * life, 2.0f + level};
        list.push_back(ember);
    }
}

InstanceLight instance_light(const ShapeInstance& instance) {
    const glm::mat4& m = instance.transform;
    const float level = instance.params.w;
    switch (instance.kind) {
        case kFlameInstance:
            if (level < 1.0f) return {origin(m) - glm::vec3(0.0f, 0.22f * glm::length(axis(m, 1)), 0.0f), 1};
            if (level >= 4.0f) return {origin(m), 4};
            return {};  // embers
        case 26:
            return {origin(m), 4};
        case 84:
            return {origin(m) - 0.276f * axis(m, 1), 3};
        case kShapeInstance:
            if (instance.shape == fixture_shape(kHeldLanternShape))
                return {origin(m) + 0.24f * axis(m, 1), 3};
            return {};
        case 401:
        case 403:
        case 405:
        case 407:
            return {origin(m) + 0.35f * axis(m, 1), 5};
        case 41: {
            const float c = std::round(level) - 6.0f;
            if (c >= 0.0f && c <= 5.0f) return {origin(m), static_cast<uint8_t>(c + 6.0f)};
            return {};
        }
        default:
            return {};
    }
}

models::PosedPart instance_part(const ShapeInstance& instance) {
    models::PosedPart part;
    part.model = instance.transform;
    if (instance.kind == kShapeInstance) {
        part.shape = instance.shape;
        part.packed_material = kShapeSurface;
        part.tint = glm::vec4(1.0f);
        return part;
    }
    // Effects are unit cubes; a flame burns in the warm colours of its level, embers in their own.
    part.shape = 0;
    part.packed_material = kFlameSurface;
    const glm::vec4& p = instance.params;
    if (instance.kind == kFlameInstance && p.w < 1.0f)
        part.tint = glm::vec4(4.0f, 1.7f - 0.4f * p.w, 0.35f, 1.0f);
    else if (instance.kind == kFlameInstance)
        part.tint = glm::vec4(glm::vec3(p) * 6.0f, 1.0f);
    else
        part.tint = glm::vec4(glm::vec3(p), 1.0f);
    return part;
}

}  // namespace mf::world
