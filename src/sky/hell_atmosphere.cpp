#include "sky/hell_atmosphere.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "base/num.h"
#include "world/hell/hell.h"
#include "world/hell/hell_fire.h"
#include "world/mesh/fixture_instances.h"

namespace mf::sky {

namespace {

float top24(uint64_t w, int k) {
    return float((w << k) >> 40) * (1.0f / 16777216.0f);
}

float near_share(float distance, float reach) {
    const float v = std::clamp(1.0f - distance / reach, 0.0f, 1.0f);
    return v * v;
}

}  // namespace

AmbienceLayers hell_ambience(uint64_t seed, const glm::vec3& p, float m) {
    const int32_t bx = base::floor_to<int32_t>(p.x), bz = base::floor_to<int32_t>(p.z);
    float d_lava = std::numeric_limits<float>::infinity();
    for (int32_t i = -4; i <= 4; ++i)
        for (int32_t j = -4; j <= 4; ++j) {
            const int32_t x = bx + 6 * i, z = bz + 6 * j;
            const world::HellColumn c = world::hell_column(seed, x, z);
            if (c.solid || c.floor >= c.ceiling) continue;
            if (!c.lava_column && c.floor >= c.lava_level) continue;
            const float surface = float(c.lava_column ? c.ceiling : c.lava_level);
            const glm::vec3 d = glm::vec3(float(x), surface, float(z)) - p;
            d_lava = std::min(d_lava, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        }
    float fall = 0.0f;
    if (const world::HellLanding l = world::nearest_hell_landing(seed, p.x, p.z); l.found)
        fall = near_share(std::hypot(l.x - p.x, l.z - p.z), 60.0f);
    float d_fire = std::numeric_limits<float>::infinity();
    const int32_t cx = base::floor_div(bx, world::kHellFireCell), cz = base::floor_div(bz, world::kHellFireCell);
    for (int32_t i = -3; i <= 3; ++i)
        for (int32_t j = -3; j <= 3; ++j)
            if (const auto f = world::hell_fire_point(seed, cx + i, cz + j)) {
                const glm::vec3 d = glm::vec3(f->x, f->y, f->z) - p;
                d_fire = std::min(d_fire, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
            }
    AmbienceLayers out{};
    out[0] = {"amb_hell", 0.75f * m};
    out[1] = {"amb_lava", 0.85f * near_share(d_lava, 30.0f) * m};
    out[2] = {"amb_cave", 0.12f * m};
    out[3] = {"amb_lavafall", 0.8f * fall * m};
    out[4] = {"amb_fire", 0.7f * (std::isfinite(d_fire) ? near_share(d_fire, 14.0f) : 0.0f) * m};
    return out;
}

void hell_motes(const glm::vec3& e, float t, std::vector<models::PosedPart>& out) {
    const int32_t ex = base::floor_to<int32_t>(e.x / 3.0f), ey = base::floor_to<int32_t>(e.y / 3.0f),
                  ez = base::floor_to<int32_t>(e.z / 3.0f);
    for (int32_t X = ex - 5; X <= ex + 5; ++X)
        for (int32_t Y = ey - 3; Y <= ey + 4; ++Y)
            for (int32_t Z = ez - 5; Z <= ez + 5; ++Z) {
                uint64_t v = uint64_t(int64_t(X)) * 0x517cc1b727220a95ull ^ uint64_t(int64_t(Y)) * 0xc4ceb9fe1a85ec53ull ^
                             uint64_t(int64_t(Z)) * 0x9e3779b97f4a7c15ull ^ 0xa5e5ull;
                v ^= v >> 30;
                v *= 0xbf58476d1ce4e5b9ull;
                v ^= v >> 27;
                const uint64_t p = v * 0x94d049bb133111ebull;
                const uint64_t f = p ^ (p >> 31);
                if (f % 5 != 0) continue;
                const auto G = [f](int k) { return float((f >> k) & 0xffffff) * (1.0f / 16777216.0f); };
                const bool ember = top24(p, 7) < 0.22f;
                const float speed = ember ? 0.55f + 0.4f * G(29) : -(0.18f + 0.2f * G(29));
                const float rise = speed * t / 3.0f + G(23);
                const glm::vec3 pos((top24(p, 3) + float(X)) * 3.0f + 0.35f * std::sin(6.0f * G(17) + 0.7f * t),
                                    (rise - std::floor(rise) + float(Y)) * 3.0f,
                                    (top24(p, 5) + float(Z)) * 3.0f + 0.35f * std::cos(6.0f * G(11) + 0.55f * t));
                const glm::vec3 d = pos - e;
                const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                if (!(dist >= 0.6f && dist < 15.0f)) continue;
                const float size = ember ? 0.035f + 0.03f * G(9) : 0.045f + 0.04f * G(9);
                const glm::vec3 scale = ember ? glm::vec3(size) : glm::vec3(size, 0.3f * size, size);
                glm::vec3 colour(0.16f, 0.13f, 0.12f);
                if (ember) colour = (0.7f + 0.3f * std::sin(20.0f * G(3) + 9.0f * t)) * glm::vec3(4.2f, 1.3f, 0.25f);
                const float A = top24(std::rotl(f, 41), 0), B = top24(std::rotl(f, 43), 0),
                            C = top24(std::rotl(f, 47), 0);
                const glm::quat q = glm::angleAxis(2.0f * A * t, glm::vec3(1, 0, 0)) *
                                    glm::angleAxis(B * t, glm::vec3(0, 1, 0)) *
                                    glm::angleAxis(6.0f * C, glm::vec3(0, 0, 1));
                models::PosedPart part;
                part.model = glm::translate(glm::mat4(1.0f), pos) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.0f), scale);
                part.tint = glm::vec4(colour, 1.0f);
                part.packed_material = world::kLightTile;
                part.shape = 0;
                out.push_back(part);
            }
}

}  // namespace mf::sky
