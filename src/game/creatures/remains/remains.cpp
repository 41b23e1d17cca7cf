#include "game/creatures/remains/remains.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <optional>

#include "base/hash.h"
#include "base/panic.h"
#include "game/core/sight/world_probes.h"
#include "models/animated.h"
#include "models/creatures/legion.h"
#include "models/shapes.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr float kViewRangeSquared = 2304.0f;  // 48 blocks: nearer bodies move and make events
constexpr float kCrumbleStart = 2873.0f;
constexpr float kCrumbleSpan = 7.0f;

glm::mat4 to_mat(const std::array<float, 16>& a) {
    return glm::make_mat4(a.data());
}

std::optional<glm::mat4> bone_matrix(const BonePose& bone) {
    return bone ? std::optional<glm::mat4>(to_mat(*bone)) : std::nullopt;
}

std::array<float, 16> from_mat(const glm::mat4& m) {
    std::array<float, 16> a{};
    const float* p = glm::value_ptr(m);
    std::copy(p, p + 16, a.begin());
    return a;
}

glm::vec3 origin_of(const std::array<float, 16>& a) {
    return {a[12], a[13], a[14]};
}

glm::mat4 body_transform(const Body& b) {
    return glm::translate(glm::mat4(1.0f), b.position) * glm::mat4_cast(b.rotation);
}

// The mean origin of the present bones in the body's frame, and how many there are.
std::pair<glm::vec3, size_t> mean_origin(const Body& b) {
    glm::vec3 sum{0.0f};
    size_t n = 0;
    for (const BonePose& bone : b.bones)
        if (bone) {
            sum += origin_of(*bone);
            ++n;
        }
    return {n ? sum / float(n) : glm::vec3(0.0f), n};
}

// The oldest body of the class (limb or not) farther than 32 blocks from the viewer, else the
// oldest of them all; the later one wins a tie.
void trim_class(std::vector<Body>& bodies, bool limbs, size_t keep, glm::vec3 viewer) {
    for (;;) {
        size_t count = 0;
        for (const Body& b : bodies)
            count += b.limb == limbs;
        if (count <= keep) return;
        std::optional<size_t> far, any;
        for (size_t i = 0; i < bodies.size(); ++i) {
            const Body& b = bodies[i];
            if (b.limb != limbs) continue;
            if (!any || b.age >= bodies[*any].age) any = i;
            const glm::vec3 d = b.position - viewer;
            if (glm::dot(d, d) > 32.0f * 32.0f && (!far || b.age >= bodies[*far].age)) far = i;
        }
        bodies.erase(bodies.begin() + std::ptrdiff_t(far ? *far : *any));
    }
}

// How far the water in the cell reaches above its floor, or none when the cell holds no water.
std::optional<float> body_water_surface(const world::World& world, const world::BlockPos& cell) {
    if (world::block_at(world, cell) != world::Block::Water) return std::nullopt;
    const uint8_t level = world::fluid_level(world, cell);
    return level >= 1 && level <= 7 ? float(8 - level) * 0.125f * 0.9f : 1.0f;
}

bool solid_at(const world::World& world, glm::vec3 p, float lift) {
    return world::is_solid(world::block_at(
        world, {int32_t(std::floor(p.x)), int32_t(std::floor(p.y + lift)), int32_t(std::floor(p.z))}));
}

// The deepest any shaped bone box corner reaches into the ground, at least 0.
float ground_penetration(const Body& b, const models::Model& model, const world::World& world) {
    const glm::mat4 w = body_transform(b);
    float deepest = 0.0f;
    for (size_t i = 0; i < b.bones.size() && i < model.bones.size(); ++i) {
        const auto box = models::bone_shape_box(model, i, bone_matrix(b.bones[i]));
        if (!box) continue;
        const glm::mat4 m = w * box->matrix;
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec3 local;
            for (int k = 0; k < 3; ++k)
                local[k] = box->centre[k] + ((corner >> k) & 1 ? box->half[k] : -box->half[k]);
            const glm::vec3 p = glm::vec3(m * glm::vec4(local, 1.0f));
            const int32_t x = int32_t(std::floor(p.x));
            const int32_t z = int32_t(std::floor(p.z));
            const int32_t top = int32_t(std::floor(p.y + 0.6f));
            for (int32_t y = top; y >= top - 3; --y) {
                if (world::is_solid(world::block_at(world, {x, y, z}))) {
                    deepest = std::max(deepest, float(y + 1) - p.y);
                    break;
                }
            }
        }
    }
    return deepest;
}

// The world origin of the k-th present bone (1-based, in bone order).
glm::vec3 present_bone_origin(const Body& b, size_t k) {
    size_t seen = 0;
    for (const BonePose& bone : b.bones)
        if (bone && ++seen == k) return glm::vec3(body_transform(b) * glm::vec4(origin_of(*bone), 1.0f));
    return b.position;
}

}  // namespace

const models::Model* find_body_model(std::string_view name) {
    for (const models::Model& m : models::animated_models())
        if (m.id == name) return &m;
    for (const models::Model& m : models::load_legion_archive().models)
        if (m.id == name) return &m;
    return nullptr;
}

const models::Model* body_model(const Body& body) {
    return find_body_model(body.model);
}

glm::vec3 body_centre(const Body& b) {
    const glm::vec3 m = mean_origin(b).first;
    return b.position + b.rotation * m;
}

float body_radius(const Body& b) {
    const auto [m, n] = mean_origin(b);
    if (n == 0) return 0.15f;
    float r = 0.15f;
    for (const BonePose& bone : b.bones) {
        if (!bone) continue;
        const float d = glm::length(origin_of(*bone) - m);
        if (d > r) r = d;
    }
    return std::min(r, 2.5f);
}

bool bone_can_sever(std::string_view n) {
    if (n.ends_with("_forearm")) return true;
    for (std::string_view soft : {"item", "ear", "fin", "jaw"})
        if (n.find(soft) != std::string_view::npos) return false;
    if (n == "head" || n == "neck" || n == "trunk") return true;
    if (n.size() < 4) return false;
    if (n.starts_with("tail")) return true;
    if (n.size() >= 8 && n.starts_with("tentacle")) return true;
    if (n.ends_with("_arm")) return true;
    if (n.ends_with("_leg")) return true;
    if (n.size() >= 5 && (n.ends_with("_shin") || n.ends_with("_wing") || n.ends_with("_claw"))) return true;
    if (n.find("_leg_") != std::string_view::npos) return !n.ends_with("_tip");
    return false;
}

std::vector<size_t> limb_root_bones(const models::Model& model) {
    std::vector<size_t> roots;
    for (size_t i = 0; i < model.bones.size(); ++i) {
        if (!bone_can_sever(model.bones[i].name)) continue;
        bool root = true;
        for (int32_t p = model.bones[i].parent; p >= 0 && root; p = model.bones[size_t(p)].parent) {
            if (size_t(p) >= model.bones.size()) mf::panic("a bone's parent lies beyond the model's bones");
            root = !bone_can_sever(model.bones[size_t(p)].name);
        }
        if (root) roots.push_back(i);
    }
    return roots;
}

void prepare_joints(Body& body) {
    if (body.flop.empty()) {
        if (const models::Model* model = body_model(body))
            for (size_t i : limb_root_bones(*model))
                if (i < body.bones.size() && body.bones[i])
                    body.flop.emplace_back(uint16_t(i), glm::vec3(0.0f));
    }
    body.flop_velocity.resize(body.flop.size(), glm::vec3(0.0f));
}

void add_remains(Remains& remains, Body body, glm::vec3 viewer) {
    prepare_joints(body);
    body.awake = true;
    remains.bodies.push_back(std::move(body));
    trim_class(remains.bodies, false, 24, viewer);
    trim_class(remains.bodies, true, 40, viewer);
}

void push_body(Body& body, glm::vec3 impulse, uint64_t seed) {
    float mass = 0.2f;
    if (const models::Model* model = body_model(body)) {
        float volume = 0.0f;
        for (size_t i = 0; i < body.bones.size() && i < model->bones.size(); ++i) {
            const auto box = models::bone_shape_box(*model, i, bone_matrix(body.bones[i]));
            if (!box) continue;
            const glm::vec3 h = box->half;
            const glm::mat3 axes(box->matrix);
            const float sign = glm::determinant(axes) < 0.0f ? -1.0f : 1.0f;
            volume += 8.0f * h[0] * h[1] * h[2] * sign * glm::length(axes[0]) * glm::length(axes[1]) *
                      glm::length(axes[2]);
        }
        mass = std::clamp(12.0f * volume, 0.2f, 5.0f);
    }
    body.velocity += impulse / std::sqrt(mass);
    const auto unit = [](uint64_t v, int j) { return float((v >> (10 * j)) & 1023u) / 511.5f - 1.0f; };
    const uint64_t v = base::splitmix64(seed + 0x9e3779b97f4a7c15ull) & 0xFFFFFFFFull;
    if (body.limb)
        body.spin += 7.0f * glm::vec3(unit(v, 0), unit(v, 1), unit(v, 2));
    else
        body.spin.y += 2.4f * unit(v, 0);
    prepare_joints(body);
    const float kick = 0.8f * glm::length(impulse) + 2.5f;
    for (size_t i = 0; i < body.flop_velocity.size(); ++i) {
        const uint64_t r =
            base::splitmix64((seed ^ (uint64_t(i + 1) * 40503u)) + 0x9e3779b97f4a7c15ull) & 0xFFFFFFFFull;
        body.flop_velocity[i] += glm::vec3(unit(r, 0), unit(r, 1), unit(r, 2)) * kick;
    }
    body.awake = true;
}

void spray_gore(EffectsState& effects, glm::vec3 point, glm::vec3 velocity, bool bleeds, uint64_t seed,
                uint32_t count) {
    static constexpr std::array<std::array<float, 4>, 5> kColours{{{0.2f, 0.21f, 0.16f, 1.0f},
                                                                   {0.34f, 0.33f, 0.27f, 1.0f},
                                                                   {0.34f, 0.012f, 0.025f, 1.0f},
                                                                   {0.17f, 0.006f, 0.016f, 1.0f},
                                                                   {0.48f, 0.029f, 0.039f, 1.0f}}};
    uint64_t state = seed + 0x9e3779b97f4a7c15ull;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t h = base::splitmix64(state) & 0xFFFFFFFFull;
        state += 31;
        const float u = float(h & 0x3FFu) / 511.5f - 1.0f;
        const float v = float((h >> 10) & 0x3FFu) / 511.5f - 1.0f;
        const float w = float((h >> 20) & 0x3FFu) / 511.5f - 1.0f;
        const glm::vec3 speed(1.5f * u + 1.3f * velocity.x, 1.1f * v + 1.3f * velocity.y + 1.3f,
                              1.5f * w + 1.3f * velocity.z);
        const float size = std::fabs(w) * 0.035f + 0.03f;
        spawn_debris_piece(effects, point + 0.05f * glm::vec3(u, v, w), speed, glm::vec3(size),
                           kColours[bleeds ? 2 + i % 3 : i % 2], bleeds ? 2 : 0, std::fabs(v) * 0.35f + 0.4f);
    }
}

std::vector<RemainsEvent> advance_corpses(Remains& remains, const world::World& world, glm::vec3 viewer,
                                          float dt, float gravity) {
    std::vector<RemainsEvent> events;
    for (Body& b : remains.bodies) {
        b.age += dt;
        const glm::vec3 off = b.position - viewer;
        const float d2 = glm::dot(off, off);
        const bool near = d2 < kViewRangeSquared;
        if (near && b.awake) {
            // Water carries the body (it sinks slowly, without gravity); anything else is air.
            const world::BlockPos cell{int32_t(std::floor(b.position.x)),
                                       int32_t(std::floor(b.position.y + 0.1f)),
                                       int32_t(std::floor(b.position.z))};
            const std::optional<float> surface = body_water_surface(world, cell);
            if (surface && float(cell.y) + *surface > b.position.y + 0.1f) {
                b.velocity.y = std::max(b.velocity.y - 2.5f * dt, -0.9f);
                b.velocity *= 0.96f;
                b.spin *= 0.95f;
            } else {
                b.velocity.y = std::max(b.velocity.y - gravity * dt, -30.0f);
            }
            if (glm::dot(b.spin, b.spin) > 1e-6f) {
                const glm::vec3 a = b.spin * dt;
                const float theta = glm::length(a);
                if (theta > 0.0f) {
                    const glm::quat step(std::cos(0.5f * theta), a / theta * std::sin(0.5f * theta));
                    b.rotation = glm::normalize(step * b.rotation);
                }
            }
            glm::vec3 next = b.position + b.velocity * dt;
            if (solid_at(world, next, 0.35f) && !solid_at(world, b.position, 0.35f)) {
                b.velocity.x *= -0.2f;
                b.velocity.z *= -0.2f;
                next.x = b.position.x;
                next.z = b.position.z;
            }
            b.position = next;

            const models::Model* model = body_model(b);
            const float p = model ? ground_penetration(b, *model, world) : 0.0f;
            std::optional<float> thud;
            const bool grounded = p > 0.0f;
            if (grounded) {
                b.position.y += p;
                if (b.velocity.y < -2.5f) thud = -b.velocity.y;
                b.velocity.y = b.velocity.y < -2.0f ? b.velocity.y * -0.18f : 0.0f;
                const float slide = std::max(0.0f, 1.0f - 9.0f * dt);
                b.velocity.x *= slide;
                b.velocity.z *= slide;
                b.spin *= std::max(0.0f, 1.0f - 7.0f * dt);
            }
            bool bending = false;
            for (size_t i = 0; i < b.flop.size() && i < b.flop_velocity.size(); ++i) {
                glm::vec3& bend = b.flop[i].second;
                glm::vec3& v = b.flop_velocity[i];
                bend += v * dt;
                const float len = glm::length(bend);
                if (len > 0.95f) {
                    bend *= 0.95f / len;
                    v *= 0.3f;
                }
                v *= std::max(0.0f, 1.0f - 6.0f * dt);
                bending = bending || glm::dot(v, v) > 0.01f;
            }
            if (grounded && !bending && glm::dot(b.velocity, b.velocity) < 0.003f &&
                glm::dot(b.spin, b.spin) < 0.003f) {
                b.awake = false;
                b.velocity = glm::vec3(0.0f);
                b.spin = glm::vec3(0.0f);
            }
            if (thud)
                events.push_back(
                    {RemainsEvent::Thud, uint8_t(b.age / kFleshSpan >= 0.9f), body_centre(b), *thud});
        }
        const float t = std::clamp((b.age - kCrumbleStart) / kCrumbleSpan, 0.0f, 1.0f);
        if (t > 0.0f) {
            if (b.stage < 2) {
                b.stage = 2;
                if (near) events.push_back({RemainsEvent::Dust, 0, body_centre(b), 0.0f});
            }
            if (near) {
                const size_t n = std::max<size_t>(mean_origin(b).second, 1);
                const auto count = [n](float x) { return size_t(std::max(x, 0.0f) * float(n)); };
                const size_t a = count(t - dt / kCrumbleSpan);
                const size_t c = count(t);
                if (c > a)
                    events.push_back(
                        {RemainsEvent::Crumble, 0, present_bone_origin(b, std::min(n, c)), 0.0f});
            }
        } else if (b.age / kFleshSpan >= 0.9f && b.stage == 0) {
            b.stage = 1;
            if (near) events.push_back({RemainsEvent::Stripped, 0, body_centre(b), body_radius(b)});
        }
    }
    std::erase_if(remains.bodies, [](const Body& b) { return b.age >= kBodyLifeSpan; });
    return events;
}

std::vector<BonePose> remains_world_bones(const Body& b) {
    std::vector<BonePose> bones = b.bones;
    if (const models::Model* model = body_model(b)) {
        for (const FlopJoint& joint : b.flop) {
            const auto& [bone, bend] = joint;
            if (glm::dot(bend, bend) < 1e-6f || bone >= bones.size() || !bones[bone]) continue;
            const float angle = glm::length(bend);
            const glm::vec3 p = origin_of(*bones[bone]);
            const glm::mat4 m = glm::translate(glm::mat4(1.0f), p) *
                                glm::mat4_cast(glm::angleAxis(angle, bend / angle)) *
                                glm::translate(glm::mat4(1.0f), -p);
            const models::BoneMask mask = models::bone_subtree_mask(*model, bone);
            for (size_t i = 0; i < bones.size() && i < mask.size(); ++i)
                if (mask[i] && bones[i]) bones[i] = from_mat(m * to_mat(*bones[i]));
        }
    }
    std::vector<BonePose> world;
    world.reserve(bones.size());
    apply_parent_transform(body_transform(b), bones, world);
    return world;
}

void apply_parent_transform(const glm::mat4& parent, std::span<const BonePose> poses,
                            std::vector<BonePose>& out) {
    for (const BonePose& pose : poses)
        out.push_back(pose ? BonePose(from_mat(parent * to_mat(*pose))) : std::nullopt);
}

}  // namespace mf::game
