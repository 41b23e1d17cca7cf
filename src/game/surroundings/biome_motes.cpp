#include "game/surroundings/biome_motes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>

#include "base/num.h"
#include "game/core/cells.h"
#include "game/destruction/effect_boxes.h"
#include "world/biomes/biome_motes.h"
#include "world/core/block.h"
#include "world/core/terrain_hash.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

using world::BiomeKind;
using world::K1;
using world::K2;
using world::K3;
using world::widen;

// Bits k .. k + 23 of h as a fraction of 1.
float low_unit(uint64_t h, int k) {
    return static_cast<float>((h >> k) & 0xffffffu) * (1.0f / 16777216.0f);
}

// The top 24 bits of h rotated left by r, as a fraction of 1.
float top_unit(uint64_t h, int r) {
    return static_cast<float>(std::rotl(h, r) >> 40) * (1.0f / 16777216.0f);
}

glm::vec3 rgb(float r, float g, float b) {
    return {r, g, b};
}

struct Glow {
    glm::vec3 colour;
    uint64_t one_in;
};

std::optional<Glow> ground_glow_of(BiomeKind b) {
    switch (b) {
        case BiomeKind::Forest:
        case BiomeKind::Taiga:
        case BiomeKind::Autumn:
            return Glow{rgb(0.2f, 1.1f, 0.95f), 9};
        case BiomeKind::Swamp:
        case BiomeKind::Jungle:
        case BiomeKind::Mangrove:
            return Glow{rgb(0.3f, 1.0f, 0.55f), 6};
        case BiomeKind::Mushroom:
            return Glow{rgb(0.75f, 0.4f, 1.3f), 4};
        default:
            return std::nullopt;
    }
}

bool glowing_ground(world::Block b) {
    using world::Block;
    return b == Block::Grass || b == Block::Dirt || b == Block::Moss || b == Block::Mud ||
           b == Block::CoarseDirt || b == Block::Podzol;
}

struct BiomeMotes {
    MoteKind kind = MoteKind::None;
    glm::vec3 colour{0.0f};
    float factor = 0.0f;
};

constexpr glm::vec3 kDustColour{1.0f, 0.93f, 0.66f};

// What the biome table gives by day (d > 0.55) and by night (d < 0.35); none in between.
BiomeMotes biome_motes(BiomeKind b, float d, float cold) {
    const bool day = d > 0.55f, night = d < 0.35f;
    if (!day && !night) return {};
    const auto pick = [day](BiomeMotes by_day, BiomeMotes by_night) { return day ? by_day : by_night; };
    const BiomeMotes none{};
    const auto fireflies = [](float f) { return BiomeMotes{MoteKind::Fireflies, glm::vec3(0.0f), f}; };
    switch (b) {
        case BiomeKind::Classic:
        case BiomeKind::River:
        case BiomeKind::Plains:
        case BiomeKind::Valley:
            return pick({MoteKind::Dust, kDustColour, 0.35f}, fireflies(0.45f));
        case BiomeKind::Forest:
            return pick({MoteKind::Flakes, rgb(0.42f, 0.58f, 0.18f), 0.16f}, fireflies(0.4f));
        case BiomeKind::Taiga:
        case BiomeKind::Peaks:
        case BiomeKind::Tundra:
            return day && cold > 0.6f ? BiomeMotes{MoteKind::Sparkles, rgb(1.7f, 1.8f, 2.0f), 0.25f} : none;
        case BiomeKind::Autumn:
            return pick({MoteKind::Flakes, rgb(0.86f, 0.4f, 0.1f), 0.4f}, fireflies(0.2f));
        case BiomeKind::Swamp:
        case BiomeKind::Mangrove:
            return pick({MoteKind::Dust, kDustColour, 0.18f}, fireflies(0.75f));
        case BiomeKind::Savanna:
            return pick({MoteKind::Dust, rgb(0.95f, 0.8f, 0.45f), 0.25f}, fireflies(0.2f));
        case BiomeKind::Jungle:
            return pick({MoteKind::Dust, kDustColour, 0.15f}, fireflies(0.5f));
        case BiomeKind::Tropical:
            return pick(none, fireflies(0.5f));
        case BiomeKind::Mushroom:
            return pick({MoteKind::Spores, rgb(0.7f, 0.9f, 0.6f), 0.2f},
                        {MoteKind::Sparkles, rgb(0.3f, 0.95f, 1.4f), 0.55f});
        default:
            return none;
    }
}

models::PosedPart mote_part(const glm::mat4& transform, const glm::vec3& colour) {
    return effect_box_part(transform, glm::vec4(colour, 1.0f), kMoteSurface);
}

void ground_glows(const MoteGround& ground, uint64_t seed, const glm::vec3& eye, float t, float night,
                  const Glow& glow, std::vector<models::PosedPart>& out) {
    const int32_t cx = block_cell(eye.x / 6.0f), cz = block_cell(eye.z / 6.0f);
    for (int32_t dz = -5; dz <= 5; ++dz) {
        for (int32_t dx = -5; dx <= 5; ++dx) {
            const int32_t ix = cx + dx, iz = cz + dz;
            const uint64_t h = world::mix(widen(ix) * K1 ^ widen(iz) * K2 ^ seed ^ 0x6C0F5A1Dull);
            if (h % glow.one_in != 0) continue;
            const float px = (static_cast<float>(ix) + 0.2f + 0.6f * low_unit(h, 37)) * 6.0f;
            const float pz = (static_cast<float>(iz) + 0.2f + 0.6f * low_unit(h, 35)) * 6.0f;
            if (std::hypot(px - eye.x, pz - eye.z) > 30.0f) continue;
            const int32_t gx = block_cell(px), gz = block_cell(pz);
            const int32_t H = ground.height_at(gx, gz);
            if (H < 4) continue;
            if (!glowing_ground(ground.block_at(gx, H, gz))) continue;
            if (ground.block_at(gx, H + 1, gz) != world::Block::Air) continue;
            const float pulse = (0.7f + 0.3f * std::sin(6.0f * low_unit(h, 31) + 0.6f * t)) * night;
            const uint32_t n = 3 + static_cast<uint32_t>((h >> 8) % 3);
            for (uint32_t k = 0; k < n; ++k) {
                const int ki = static_cast<int>(k);
                const float phi = base::kTwoPi * top_unit(h, 11 + 3 * ki);
                const float rho = 0.12f + 0.35f * top_unit(h, 13 + 5 * ki);
                const float s = 0.07f + 0.06f * top_unit(h, 17 + 7 * ki);
                const float q = 0.8f + 0.4f * top_unit(h, 19 + ki);
                const glm::vec3 at(static_cast<float>(gx) + 0.5f + rho * std::cos(phi),
                                   static_cast<float>(H) + 1.0f + 0.35f * s,
                                   static_cast<float>(gz) + 0.5f + rho * std::sin(phi));
                glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
                m = glm::rotate(m, phi, glm::vec3(0.0f, 1.0f, 0.0f));
                m = glm::scale(m, glm::vec3(s, 0.45f * s, s));
                out.push_back(mote_part(m, q * pulse * glow.colour));
            }
        }
    }
}

struct KindLook {
    float size;
    bool glows;
};

KindLook kind_look(MoteKind k) {
    switch (k) {
        case MoteKind::Fireflies:
        case MoteKind::Embers:
            return {0.035f, true};
        case MoteKind::Sparkles:
            return {0.04f, true};
        case MoteKind::Spores:
            return {0.03f, true};
        case MoteKind::Flakes:
            return {0.07f, false};
        default:
            return {0.03f, false};
    }
}

float rise_speed(MoteKind k, uint64_t h) {
    const float u = low_unit(h, 29);
    switch (k) {
        case MoteKind::Fireflies:
            return 0.05f;
        case MoteKind::Sparkles:
            return 0.08f * (u - 0.4f);
        case MoteKind::Spores:
            return 0.25f + 0.2f * u;
        case MoteKind::Flakes:
            return -(0.45f + 0.3f * u);
        case MoteKind::Embers:
            return 0.6f + 0.4f * u;
        default:
            return 0.03f * (u - 0.5f);
    }
}

void airborne_motes(const glm::vec3& eye, float t, float d, const MoteSource& src,
                    std::vector<models::PosedPart>& out) {
    const float density = src.density;
    const KindLook look = kind_look(src.kind);
    const float sway = (src.kind == MoteKind::Fireflies || src.kind == MoteKind::Sparkles) ? 0.9f : 0.35f;
    glm::vec3 colour = src.colour;
    if (src.kind == MoteKind::Fireflies) colour = rgb(2.6f, 2.8f, 0.6f);
    if (src.kind == MoteKind::Embers) colour = rgb(4.2f, 1.3f, 0.25f);
    const int32_t cx = block_cell(eye.x / 3.0f), cy = block_cell(eye.y / 3.0f), cz = block_cell(eye.z / 3.0f);
    for (int32_t dz = -5; dz <= 5; ++dz) {
        for (int32_t dy = -2; dy <= 3; ++dy) {
            for (int32_t dx = -5; dx <= 5; ++dx) {
                const int32_t ix = cx + dx, iy = cy + dy, iz = cz + dz;
                const uint64_t h =
                    world::mix(widen(ix) * K1 ^ widen(iy) * K3 ^ widen(iz) * K2 ^ 0xB10EA3B1ull);
                if ((h & 3) != 0 || low_unit(h, 38) > density) continue;
                const float v = rise_speed(src.kind, h);
                const float ph = v * t / 3.0f + low_unit(h, 23);
                const float e = ph - std::floor(ph);
                const glm::vec3 at(3.0f * (static_cast<float>(ix) + low_unit(h, 37)) +
                                       sway * std::sin(6.0f * low_unit(h, 17) + 0.6f * t),
                                   3.0f * (static_cast<float>(iy) + e) +
                                       0.3f * sway * std::sin(6.0f * low_unit(h, 21) + 0.9f * t),
                                   3.0f * (static_cast<float>(iz) + low_unit(h, 35)) +
                                       sway * std::cos(6.0f * low_unit(h, 11) + 0.5f * t));
                const float dist = glm::length(at - eye);
                if (!(dist >= 0.6f && dist < 15.0f)) continue;
                float light = 0.25f + 0.75f * d;
                if (look.glows) {
                    float twinkle = 0.0f;
                    if (src.kind == MoteKind::Fireflies) {
                        const float w = 0.5f + 0.5f * std::sin(20.0f * low_unit(h, 3) + 2.3f * t);
                        twinkle = w * w * w;
                    } else {
                        twinkle = 0.75f + 0.25f * std::sin(20.0f * low_unit(h, 3) + 3.0f * t);
                    }
                    light = twinkle * (0.35f + 0.65f * (1.0f - d));
                }
                const float a = 2.0f * t * top_unit(h, 41), b = t * top_unit(h, 43),
                            c = 6.0f * top_unit(h, 47);
                const float j = 0.7f + 0.6f * low_unit(h, 9);
                const float size_y = src.kind == MoteKind::Flakes ? look.size * 0.25f : look.size;
                glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
                m = glm::rotate(m, a, glm::vec3(1.0f, 0.0f, 0.0f));
                m = glm::rotate(m, b, glm::vec3(0.0f, 1.0f, 0.0f));
                m = glm::rotate(m, c, glm::vec3(0.0f, 0.0f, 1.0f));
                m = glm::scale(m, glm::vec3(look.size * j, size_y * j, look.size * j));
                out.push_back(mote_part(m, light * colour));
            }
        }
    }
}

int32_t ground_under(const world::World& world, const glm::vec3& p) {
    return world::world_height_at(world, block_cell(p.x), block_cell(p.z));
}

}  // namespace

float mote_daylight(uint16_t minute) {
    const float s = std::sin(base::kTwoPi * (static_cast<float>(minute) - 360.0f) / 1440.0f);
    return std::clamp(0.5f + 3.4f * s, 0.0f, 1.0f);
}

float mote_night(float d) {
    return 1.0f - std::min(d / 0.35f, 1.0f);
}

MoteSource choose_mote_source(const std::optional<world::RegionLook>& region,
                              const std::optional<world::BiomeNear>& biome, float d, const MoteWeather& w) {
    MoteSource src;
    if (region && region->mote_kind >= 1 && region->mote_kind <= 6 && region->strength >= 0.05f) {
        src = {static_cast<MoteKind>(region->mote_kind),
               rgb(region->mote_colour[0], region->mote_colour[1], region->mote_colour[2]), region->strength};
    } else if (biome) {
        const BiomeMotes m = biome_motes(biome->biome.kind, d, w[3]);
        const float density =
            biome->strength * m.factor * (1.0f - std::clamp(4.0f * (w[0] + w[1] - 0.05f), 0.0f, 1.0f));
        if (m.kind == MoteKind::None || density < 0.05f) return {};
        src = {m.kind, m.colour, density};
    }
    if (src.kind == MoteKind::Fireflies && d > 0.7f) return {};
    return src;
}

void push_airborne_motes(const glm::vec3& eye, float t, float d, const MoteSource& source,
                         std::vector<models::PosedPart>& out) {
    if (source.kind != MoteKind::None) airborne_motes(eye, t, d, source, out);
}

void push_ground_glows(const MoteGround& ground, uint64_t seed, const glm::vec3& eye, float t, float night,
                       world::BiomeKind biome, std::vector<models::PosedPart>& out) {
    if (!(night > 0.02f)) return;
    if (const std::optional<Glow> glow = ground_glow_of(biome))
        ground_glows(ground, seed, eye, t, night, *glow, out);
}

void update_biome_motes(const world::World& world, const glm::vec3& eye, float t, uint16_t minute,
                        const MoteWeather& w, std::vector<models::PosedPart>& out) {
    const uint64_t seed = world.seed();
    const int32_t g = ground_under(world, eye);
    const float d = mote_daylight(minute);
    const std::optional<world::BiomeNear> biome = world::dominant_biome_near(seed, eye.x, eye.y, eye.z, g);
    if (biome) {
        const MoteGround ground{
            [&world](int32_t x, int32_t z) { return world::world_height_at(world, x, z); },
            [&world](int32_t x, int32_t y, int32_t z) {
                return world::block_at(world, {x, y, z});
            }};
        push_ground_glows(ground, seed, eye, t, mote_night(d), biome->biome.kind, out);
    }
    const std::optional<world::RegionLook> region = world::ext_region_near(seed, eye.x, eye.y, eye.z, g);
    push_airborne_motes(eye, t, d, choose_mote_source(region, biome, d, w), out);
}

void region_ambience(const world::RegionLook& r, float level, AmbienceMix& mix) {
    const float quiet = 1.0f - r.calm_damp * r.strength;
    for (auto& [name, volume] : mix)
        if (name == "amb_meadow" || name == "amb_forest_day") volume *= quiet;
    if (r.ambience.empty()) return;
    const float g = r.strength * r.ambience_gain;
    if (g < 0.01f) return;
    for (auto& [name, volume] : mix) {
        if (name == r.ambience) {
            volume = std::max(volume, level * g);
            return;
        }
    }
    auto lowest = mix.begin();
    for (auto it = mix.begin(); it != mix.end(); ++it)
        if (it->second < lowest->second) lowest = it;
    if (lowest->second < 0.02f) *lowest = {r.ambience, level * g};
}

void apply_region_ambience(const world::World& world, const glm::vec3& eye, float level, AmbienceMix& mix) {
    const std::optional<world::RegionLook> r =
        world::ext_region_near(world.seed(), eye.x, eye.y, eye.z, ground_under(world, eye));
    if (r) region_ambience(*r, level, mix);
}

std::array<float, 4> apply_region_atmosphere(const world::World& world, const glm::vec3& eye,
                                             std::array<float, 4> factors) {
    const std::optional<world::RegionLook> r =
        world::ext_region_near(world.seed(), eye.x, eye.y, eye.z, ground_under(world, eye));
    if (!r) return factors;
    factors[0] = std::max(factors[0], r->sky_boost_0 * r->strength);
    factors[2] = std::max(factors[2], r->sky_boost_2 * r->strength);
    return factors;
}

}  // namespace mf::game
