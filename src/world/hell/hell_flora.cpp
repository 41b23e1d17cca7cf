#include "world/hell/hell_flora.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "base/num.h"
#include "base/panic.h"
#include "base/weighted.h"
#include "world/biomes/flora_catalogue.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell.h"

namespace mf::world {
namespace {

constexpr float kGroundCounts[5] = {4.0f, 6.0f, 11.0f, 7.0f, 6.0f};
constexpr float kHangingCounts[5] = {2.5f, 1.5f, 3.0f, 3.0f, 1.5f};

int32_t wanted(float mean, uint64_t h) {
    const float whole = std::trunc(mean);
    return static_cast<int32_t>(whole) + (unit_float(h) < mean - whole ? 1 : 0);
}

// The entry a number picks from a weighted list, or none.
std::optional<uint64_t> pick(std::span<const std::pair<uint64_t, uint32_t>> list, uint64_t n) {
    uint32_t total = 0;
    for (const auto& [entry, weight] : list)
        total += weight;
    if (list.empty() || total == 0) return std::nullopt;
    const auto at = base::weighted_index(list, n % total, [](const auto& e) { return e.second; });
    if (!at) return std::nullopt;
    return list[*at].first;
}

const FloraPropEntry& entry_of(uint64_t index) {
    const auto& catalogue = flora_catalogue();
    if (index >= catalogue.size()) panic("Hell flora entry outside the flora catalogue");
    return catalogue[index];
}

float footprint(const FloraPropEntry& e, float s) {
    const float ex = e.half_x * s;
    const float ez = e.half_z * s;
    return std::min(std::sqrt(ex * ex + ez * ez), 1.4f);
}

float hdist(float ax, float az, float bx, float bz) {
    return std::sqrt((ax - bx) * (ax - bx) + (az - bz) * (az - bz));
}

std::array<float, 3> stretch_of(uint64_t h) {
    const float w = 0.9f + 0.2f * unit(h, 35);
    const float v = 0.97f + 0.06f * unit(h, 17);
    return {w * v, w, (2.0f - v) * w};
}

}  // namespace

bool hell_flora_bad_anchor(Block b) {
    return !is_solid(b) || b == Block::GlowCrystal;
}

bool hell_flora_bad_ground(Block b) {
    switch (b) {
        case Block::Obsidian:
        case Block::Magma:
        case Block::GlowCrystal:
        case Block::FungusStem:
        case Block::FungusCap:
        case Block::AscensionCore:
        case Block::HellBedrock:
        case Block::MagmaBrick:
        case Block::WeepingObsidian:
            return true;
        default:
            return !is_solid(b);
    }
}

std::vector<FloraProp> hell_flora_at(uint64_t seed, int32_t cx, int32_t cz) {
    const HellRegion cell_region =
        hell_relief_height(seed, static_cast<float>(12 * cx + 6), static_cast<float>(12 * cz + 6)).first;
    const auto r = static_cast<uint8_t>(cell_region);
    if (r > 4) panic("Hell flora region outside the five");
    const uint64_t hc = hash2(seed, cx, cz, 0x68656C6C666C6F72ull);
    const auto& lists = hell_flora_lists();
    std::vector<FloraProp> out;
    int32_t serial = 0;

    const int32_t n_ground = wanted(kGroundCounts[r], hc);
    int32_t standing = 0;
    for (int32_t i = 0; i < 3 * n_ground && standing < n_ground; ++i) {
        const uint64_t h = hash2(hc, i, 0, 0xFF906C4BC6E30A50ull);
        const float px = static_cast<float>(12 * cx) + 0.6f + 10.8f * unit(h, 29);
        const float pz = static_cast<float>(12 * cz) + 0.6f + 10.8f * unit(h, 11);
        const int32_t ix = base::floor_to<int32_t>(px);
        const int32_t iz = base::floor_to<int32_t>(pz);
        const HellColumn c = hell_column(seed, ix, iz);
        if (c.platform || c.solid || c.ceiling <= c.floor) continue;
        const bool on_span = c.has_span == 1 && unit(h, 37) < 0.5f;
        int32_t level;
        if (on_span) {
            level = c.span_top;
        } else {
            if (c.lava_column || c.lava_level > c.floor) continue;
            level = c.floor;
        }
        const Block below = hell_block_at(seed, c, ix, level - 1, iz);
        if (hell_flora_bad_ground(below) || hell_block_at(seed, c, ix, level, iz) != Block::Air) continue;
        const auto& list = lists[static_cast<uint8_t>(c.region)].ground;
        // Three props in four take the choice of their 9-block patch, so kinds grow in clumps.
        const uint64_t n = rotated_unit_float(h, 43) < 0.25f
                               ? std::rotl(h, 37)
                               : hash3(seed, round_to_i32(px / 9.0f), static_cast<int32_t>(c.region),
                                       round_to_i32(pz / 9.0f), 0x68656C6C666CBB6Dull);
        const auto chosen = pick(list, n);
        if (!chosen) continue;
        const FloraPropEntry& e = entry_of(*chosen);
        const float s = 0.8f + 0.4f * rotated_unit_float(h, 41);
        const float fp = footprint(e, s);
        bool crowded = false;
        for (const FloraProp& o : out)
            if (fp + footprint(entry_of(o.entry), o.scale) + 0.15f > hdist(px, pz, o.x, o.z)) crowded = true;
        if (crowded) continue;

        std::vector<SupportCell> supports{{ix, iz, below}};
        bool supported = true;
        if (std::max(e.half_x * s, e.half_z * s) > 0.6f) {
            constexpr int32_t kCorners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
            for (const auto& [ox, oz] : kCorners) {
                const int32_t kx = base::floor_to<int32_t>(px + static_cast<float>(ox) * e.half_x * s * 0.7f);
                const int32_t kz = base::floor_to<int32_t>(pz + static_cast<float>(oz) * e.half_z * s * 0.7f);
                if (std::any_of(supports.begin(), supports.end(),
                                [&](const SupportCell& sc) { return sc.x == kx && sc.z == kz; }))
                    continue;
                const HellColumn k = hell_column(seed, kx, kz);
                const bool level_ground = on_span ? (k.has_span == 1 && k.span_top == level)
                                                  : (!k.solid && k.ceiling > k.floor && !k.lava_column &&
                                                     k.lava_level <= k.floor && k.floor == level);
                const Block kb = level_ground ? hell_block_at(seed, k, kx, level - 1, kz) : Block::Air;
                if (!level_ground || hell_flora_bad_ground(kb)) {
                    supported = false;
                    break;
                }
                supports.push_back({kx, kz, kb});
            }
        }
        if (!supported) continue;
        const float sink = std::clamp(0.02f * e.height * s, 0.005f, 0.03f);
        FloraProp p;
        p.supports = std::move(supports);
        p.entry = *chosen;
        p.cell_x = cx;
        p.cell_z = cz;
        p.serial = serial++;
        p.x = px;
        p.y = static_cast<float>(level) - sink;
        p.z = pz;
        p.yaw = base::kTwoPi * rotated_unit_float(h, 53);
        p.scale = s;
        p.stretch = stretch_of(h);
        p.level = level;
        p.height_blocks = std::max(1, base::saturating_cast<int32_t>(std::ceil(e.height * s)));
        out.push_back(std::move(p));
        ++standing;
    }

    const uint64_t h2 = hash2(hc, 0, 0, 0x8656BB2B3703BC54ull);
    const int32_t n_hanging = wanted(kHangingCounts[r], h2);
    const std::size_t first_hanging = out.size();
    int32_t hanging = 0;
    for (int32_t i = 0; i < 3 * n_hanging && hanging < n_hanging; ++i) {
        const uint64_t h = hash2(h2, i, 0, 0xAE4790C75E1E53AEull);
        const float px = static_cast<float>(12 * cx) + 0.5f + 11.0f * unit(h, 29);
        const float pz = static_cast<float>(12 * cz) + 0.5f + 11.0f * unit(h, 11);
        const int32_t ix = base::floor_to<int32_t>(px);
        const int32_t iz = base::floor_to<int32_t>(pz);
        const HellColumn c = hell_column(seed, ix, iz);
        if (c.platform || c.solid || c.ceiling <= c.floor || c.lava_column) continue;
        const auto chosen = pick(lists[static_cast<uint8_t>(c.region)].hanging, std::rotl(h, 37));
        if (!chosen) continue;
        const FloraPropEntry& e = entry_of(*chosen);
        const float s = 0.75f + 0.5f * rotated_unit_float(h, 41);
        const float length = e.height * s;
        int32_t lowest = std::max(c.floor, c.lava_level);
        int32_t anchor = c.ceiling;
        if (c.has_span == 1 && unit(h, 37) < 0.45f) {
            anchor = c.span_bottom;
        } else if (c.has_span == 1) {
            lowest = c.span_top;  // it hangs from the roof above the span
        }
        // The tip stays 2 levels above the ground, lava or span below.
        if (static_cast<float>(anchor) - length < static_cast<float>(lowest + 2)) continue;
        const Block anchor_block = hell_block_at(seed, c, ix, anchor, iz);
        if (hell_flora_bad_anchor(anchor_block) || hell_block_at(seed, c, ix, anchor - 1, iz) != Block::Air)
            continue;
        bool crowded = false;
        for (std::size_t k = first_hanging; k < out.size(); ++k)
            if (hdist(px, pz, out[k].x, out[k].z) < 1.2f) crowded = true;
        if (crowded) continue;
        FloraProp p;
        p.supports = {{ix, iz, anchor_block}};
        p.entry = *chosen;
        p.cell_x = cx;
        p.cell_z = cz;
        p.serial = serial++;
        p.x = px;
        p.y = static_cast<float>(anchor) + 0.04f - length;
        p.z = pz;
        p.yaw = base::kTwoPi * rotated_unit_float(h, 53);
        p.scale = s;
        p.stretch = stretch_of(h);
        p.level = anchor + 1;
        p.height_blocks = 0;
        p.hanging = true;
        out.push_back(std::move(p));
        ++hanging;
    }
    return out;
}

}  // namespace mf::world
