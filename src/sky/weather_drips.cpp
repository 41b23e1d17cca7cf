#include "sky/weather_drips.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_transform.hpp>

#include "base/num.h"
#include "models/posed_part.h"
#include "sky/weather.h"
#include "world/mesh/fixture_instances.h"

namespace mf::sky {
namespace {

constexpr float kGravity = 9.81f;

float fract01(float v) {
    return v - std::floor(v);
}

void push_drip_box(std::vector<models::PosedPart>& out, glm::vec3 at, glm::vec3 scale, glm::vec4 colour) {
    models::PosedPart part;
    part.model = glm::scale(glm::translate(glm::mat4(1.0f), at), scale);
    part.tint = colour;
    part.packed_material = world::kLightTile;
    part.shape = 0;
    out.push_back(part);
}

// Seven sparks a source, spread on the golden angle, rising and shrinking as the source ages.
void append_embers(const std::vector<WeatherState::EmberSource>& embers, float clock,
                   std::vector<models::PosedPart>& out) {
    for (size_t n = 0; n < embers.size(); ++n) {
        const WeatherState::EmberSource& e = embers[n];
        const float g = e.lifetime > 0.0f ? std::clamp(1.0f - e.age / e.lifetime, 0.0f, 1.0f) : 0.0f;
        const float spread = 0.6f * g + 0.4f;
        for (int j = 0; j < 7; ++j) {
            const float m = 3.7f * static_cast<float>(n) + static_cast<float>(j);
            const float u = 2.39996f * m;
            const float p = fract01(0.37f * m + (0.11f * static_cast<float>(j) + 1.3f) * clock);
            const float f = 1.0f - p;
            const float t = (0.3f * std::abs(std::sin(1.7f * m)) + 0.15f) * spread;
            const float size = (0.22f * f + 0.04f) * g;
            const glm::vec3 at =
                e.position + glm::vec3(std::cos(u) * t, 1.1f * p * g + 0.08f, std::sin(u) * t);
            models::PosedPart part;
            part.model =
                glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), at), u + clock, {0.0f, 1.0f, 0.0f}),
                           {size, 1.6f * size, size});
            part.tint = {1.4f + 5.5f * f, 0.3f + 1.9f * f, 0.3f * f, 1.0f};
            part.packed_material = world::kLightTile;
            out.push_back(part);
        }
    }
}

}  // namespace

void weather_drip_instances(const WeatherState& weather, uint16_t minute,
                            std::vector<models::PosedPart>& out) {
    const float clock = weather.elapsed;
    append_embers(weather.embers, clock, out);
    const float intensity = weather.rain_follow;
    if (!(intensity > 0.01f)) return;
    const float day = std::clamp(
        3.4f * std::sin((static_cast<float>(minute) - 360.0f) * base::kTwoPi / 1440.0f) + 0.5f, 0.0f, 1.0f);
    const float b = 0.6f * day * (1.0f - 0.5f * std::clamp(weather.storm, 0.0f, 1.0f)) + 0.12f;
    const glm::vec4 colour(0.55f * b + 0.05f, 0.62f * b + 0.06f, 0.72f * b + 0.08f, 1.0f);
    const std::vector<EaveDrip>& drips = weather.drips.list;
    for (size_t i = 0; i < drips.size(); ++i) {
        const EaveDrip& d = drips[i];
        const int n = std::min(static_cast<int>(std::floor(7.0f * d.strength * intensity + 2.0f)), 9);
        const float fall = std::sqrt(2.0f * std::max(d.top - d.bottom, 0.3f) / kGravity);
        for (int k = 0; k < n; ++k) {
            const uint32_t v = 31u * static_cast<uint32_t>(i) + 17u * static_cast<uint32_t>(k);
            const float w = static_cast<float>(v % 97u) / 97.0f;
            const float a =
                fract01(static_cast<float>(k) / static_cast<float>(n) + 3.1f * w + (1.2f * w + 1.4f) * clock);
            const float dx = (w - 0.5f) * 0.18f, dz = (fract01(7.0f * w) - 0.5f) * 0.18f;
            const float t = fall * a;
            const float tall = std::min(0.04f + 0.012f * kGravity * t, 0.16f);
            push_drip_box(out, {d.x + dx, d.top - 4.905f * t * t, d.z + dz}, {0.018f, tall, 0.018f}, colour);
            if (a > 0.86f) {
                const float q = (a - 0.86f) / 0.14f;
                const float r = 0.05f + 0.12f * q;
                const float lift = 0.02f + 0.09f * (1.0f - (2.0f * q - 1.0f) * (2.0f * q - 1.0f));
                for (const float turn : {0.0f, 2.1f, 4.2f}) {
                    const float th = clock + 6.0f * w + turn;
                    push_drip_box(out,
                                  {d.x + dx + std::cos(th) * r, d.bottom + lift, d.z + dz + std::sin(th) * r},
                                  glm::vec3(0.014f), colour);
                }
            }
        }
    }
}

}  // namespace mf::sky
