#include "game/creatures/wildlife/wildlife_draw.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/creatures/wildlife/wildlife.h"
#include "models/creatures/wildlife.h"
#include "models/shapes.h"

namespace mf::game {
namespace {

constexpr uint32_t kStaticTileBase = 120;
constexpr uint16_t kStaticShapeBase = 3316;

}  // namespace

void wild_instance_transform(const WildCreature& c, float t, glm::vec3 eye, float clock,
                             std::vector<models::PosedPart>& parts) {
    const glm::vec3 p = (1.0f - t) * c.previous + t * c.position;
    const float d = c.yaw - c.previous_yaw;
    const float h = c.previous_yaw + t * std::atan2(std::sin(d), std::cos(d));
    const glm::quat q(std::cos(h * 0.5f), 0.0f, std::sin(h * 0.5f), 0.0f);
    glm::mat4 m = glm::mat4_cast(q);
    for (int i = 0; i < 3; ++i)
        m[i] *= c.size;
    m[3] = glm::vec4(p, 1.0f);
    if (c.kind < models::sea_creature_names.size()) {
        models::pose_wild_asset(c.kind, m, clock + c.phase, parts);
        return;
    }
    const glm::vec3 to = p - eye;
    const bool far = glm::dot(to, to) > 256.0f;
    models::PosedPart part;
    part.model = m;
    part.packed_material = c.kind + kStaticTileBase;
    part.shape = static_cast<uint16_t>(kStaticShapeBase + 2 * c.kind + (far ? 1 : 0));
    // A shape the atlas does not hold is not drawn (its box could not be found).
    if (part.shape >= models::shape_bounds().size()) return;
    parts.push_back(part);
}

void draw_wildlife(const Wildlife& wildlife, glm::vec3 eye, float clock, float range,
                   std::vector<models::PosedPart>& parts) {
    const float t = wild_blend(wildlife, clock);
    for (const WildCreature& c : wildlife.creatures) {
        if (c.shown != 1) continue;
        const glm::vec3 d = c.position - eye;
        if (glm::dot(d, d) > range * range) continue;
        wild_instance_transform(c, t, eye, clock, parts);
    }
}

WildHit pick_wild_creature(const Wildlife& wildlife, glm::vec3 origin, glm::vec3 direction, glm::vec3 eye,
                           float clock, float max_distance, const PartsPick& pick, float reach_squared) {
    WildHit hit;
    if (wildlife.creatures.empty()) return hit;
    float limit = max_distance;
    const float t = wild_blend(wildlife, clock);
    std::vector<models::PosedPart> parts;
    for (const WildCreature& c : wildlife.creatures) {
        if (c.shown != 1) continue;
        const glm::vec3 to = c.position - eye;
        if (glm::dot(to, to) > 50.41f) continue;  // 7.1 blocks
        parts.clear();
        wild_instance_transform(c, t, eye, clock, parts);
        const std::optional<float> d = pick(parts, limit);
        if (!d) continue;
        const glm::vec3 at = origin + *d * direction;
        if (glm::dot(at - eye, at - eye) > reach_squared) continue;
        hit = {c.id, c.kind, *d};
        limit = *d;
    }
    return hit;
}

}  // namespace mf::game
