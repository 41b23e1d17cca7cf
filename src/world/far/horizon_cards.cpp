#include "world/far/horizon_cards.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>

#include "base/hash.h"
#include "world/core/block.h"
#include "world/far/far_pool.h"
#include "world/far/horizon.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/trees/tree_layout.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/water/column.h"
#include "world/water/sea_edge.h"

namespace mf::world {

namespace {

// Cells handed to one far-pool item: the tree layout answers a batch at a time.
constexpr size_t kCardBatch = 32;

// The model table of the far trees: width, depth, height and the anchor column inside the model.
struct FarTreeShape {
    uint8_t width, depth, height, ax, az;
};
constexpr std::array<FarTreeShape, 16> kFarTreeShapes = {{
    {16, 13, 18, 8, 7},
    {11, 9, 12, 5, 4},
    {18, 17, 16, 9, 8},
    {12, 10, 13, 6, 5},
    {15, 16, 15, 7, 8},
    {10, 10, 11, 5, 5},
    {9, 8, 21, 5, 4},
    {6, 6, 14, 3, 3},
    {11, 9, 19, 5, 4},
    {7, 6, 15, 3, 3},
    {10, 8, 21, 5, 4},
    {8, 7, 15, 4, 4},
    {10, 10, 21, 5, 5},
    {6, 6, 14, 3, 3},
    {10, 10, 19, 5, 5},
    {8, 8, 12, 4, 4},
}};

// Unbounded Biomes worlds repeat every 16384 blocks; their far hashes read the central copy.
bool repeats(uint64_t seed) {
    return world_kind_of_seed(seed) == WorldKind::Biomes && !map_limit_enabled(seed);
}
bool outside_window(int32_t v) {
    return v < -8192 || v > 8191;
}

int32_t far_int(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int32_t cell_of(int32_t v) {
    return static_cast<int32_t>(std::floor(static_cast<double>(v) / kCardCell));
}

// Whether the square of cell (cx, cz) comes within `radius` of (x, z).
bool cell_in_range(int32_t x, int32_t z, int32_t cx, int32_t cz, int32_t radius) {
    const int64_t dx =
        std::clamp<int64_t>(x, int64_t{kCardCell} * cx, int64_t{kCardCell} * cx + kCardCell) - x;
    const int64_t dz =
        std::clamp<int64_t>(z, int64_t{kCardCell} * cz, int64_t{kCardCell} * cz + kCardCell) - z;
    return int64_t{radius} * radius >= dx * dx + dz * dz;
}

// The first tree anchor inside the cell's square; on a repeating world the square is moved into
// the central copy, the anchors of the cells it overlaps there are taken and moved back.
std::optional<TreeSite> first_anchor(uint64_t seed, int32_t cx, int32_t cz) {
    const int32_t x0 = kCardCell * cx, z0 = kCardCell * cz;
    if (!repeats(seed) || (!outside_window(x0) && !outside_window(z0))) return tile_tree_site(seed, cx, cz);
    const int32_t rx = outside_window(x0) ? fold_to_window(x0) : x0;
    const int32_t rz = outside_window(z0) ? fold_to_window(z0) : z0;
    for (int32_t tz = cell_of(rz); tz <= cell_of(rz + kCardCell - 1); ++tz)
        for (int32_t tx = cell_of(rx); tx <= cell_of(rx + kCardCell - 1); ++tx) {
            const auto site = tile_tree_site(seed, tx, tz);
            if (!site || site->x < rx || site->x >= rx + kCardCell || site->z < rz ||
                site->z >= rz + kCardCell)
                continue;
            return TreeSite{site->x + (x0 - rx), site->z + (z0 - rz), site->zone};
        }
    return std::nullopt;
}

bool card_ground_ok(uint8_t b, Block top) {
    const bool soil = top == Block::Grass || top == Block::Moss;
    if (b == 0) return soil;
    if (soil || top == Block::Mud || top == Block::CoarseDirt || top == Block::Podzol) return true;
    if (top == Block::Sand || top == Block::RedSand)
        return b == 9 || b == 10 || b == 17 || b == 26 || (b == 28 && top == Block::Sand);
    if (top == Block::Snow) return b == 6 || b == 13 || b == 23 || b == 28;
    return b == 28 &&
           (top == Block::Blackstone || top == Block::Ash || top == Block::FungusStem || top == Block::Bone);
}

HorizonSample pack_card(const HorizonCard& c) {
    HorizonSample s{};
    std::memcpy(s.data(), &c.x, 4);
    std::memcpy(s.data() + 4, &c.z, 4);
    std::memcpy(s.data() + 8, &c.ground, 4);
    s[12] = c.biome, s[13] = c.detail, s[14] = c.kind;
    return s;
}
HorizonCard unpack_card(const HorizonSample& s) {
    HorizonCard c;
    std::memcpy(&c.x, s.data(), 4);
    std::memcpy(&c.z, s.data() + 4, 4);
    std::memcpy(&c.ground, s.data() + 8, 4);
    c.biome = s[12], c.detail = s[13], c.kind = s[14];
    return c;
}
HorizonSample card_sample(uint64_t seed, int32_t cx, int32_t cz) {
    return pack_card(horizon_card_at_cell(seed, cx, cz));
}

using Cells = std::vector<std::array<int32_t, 2>>;

// The cells cut into batches for the far pool.
std::vector<Cells> card_batches(const Cells& cells) {
    std::vector<Cells> out;
    for (size_t i = 0; i < cells.size(); i += kCardBatch)
        out.emplace_back(cells.begin() + static_cast<std::ptrdiff_t>(i),
                         cells.begin() + static_cast<std::ptrdiff_t>(std::min(cells.size(), i + kCardBatch)));
    return out;
}

template <class T>
std::vector<T> unwrap(std::optional<std::vector<T>> v) {
    if (!v) throw FarBakeCancelled{};
    return std::move(*v);
}

uint8_t final_kind(const HorizonCard& c, bool detailed) {
    if (c.biome == 0) return c.kind;
    if (!detailed || c.detail == kCardDetailUnknown) {
        if (c.biome == 6 || c.biome == 12 || c.biome == 13) return 1;
        if (c.biome == 7) return 3;
        return c.kind;
    }
    return c.detail;
}

}  // namespace

CardRadii horizon_card_radii(float far, float near_radius) {
    const int64_t d = far_int(far);
    CardRadii r;
    r.full = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(d, 672) * 520 / 672, 1213));
    r.card = d >= 4096 ? static_cast<int32_t>(std::min<int64_t>(2 * d / 5, 2000)) : r.full;
    r.detail = static_cast<int32_t>(std::min<int64_t>(r.full, int64_t{far_int(near_radius)} + 40));
    return r;
}

std::vector<std::array<int32_t, 2>> card_cells_in_range(int32_t x, int32_t z, int32_t radius) {
    std::vector<std::array<int32_t, 2>> out;
    const int32_t z0 = cell_of(z - radius), z1 = cell_of(z + radius);
    const int32_t x0 = cell_of(x - radius), x1 = cell_of(x + radius);
    for (int32_t cz = z0; cz <= z1; ++cz)
        for (int32_t cx = x0; cx <= x1; ++cx)
            if (cell_in_range(x, z, cx, cz, radius)) out.push_back({cx, cz});
    return out;
}

HorizonCard horizon_card_at_cell(uint64_t seed, int32_t cx, int32_t cz) {
    HorizonCard none;
    const auto anchor = first_anchor(seed, cx, cz);
    if (!anchor) return none;
    const Column c = sample_column_cached(seed, anchor->x, anchor->z);
    if (c.height <= 3 || c.height < c.water_level) return none;
    const auto b = static_cast<uint8_t>(c.biome.kind);
    if (!card_ground_ok(b, c.surface)) return none;
    return HorizonCard{anchor->x, anchor->z, c.height, b, kCardDetailUnknown, anchor->zone};
}

FarTreeModel far_tree_model(uint64_t seed, const FarTreeSite& site) {
    int32_t x = site.x, z = site.z;
    if ((outside_window(x) || outside_window(z)) && repeats(seed))
        x = fold_to_window(x), z = fold_to_window(z);
    const uint64_t h = base::hash64(seed ^ 0x9c42, x, z);
    uint64_t v = 0;
    switch (site.kind) {
        case 0:
            v = h % 5 == 0 ? 2 : (h & 1);
            break;
        case 1:
            v = h % 3 + 5;
            break;
        case 2:
            v = (h & 1) + 3;
            break;
        default:
            v = h & 1;
            break;
    }
    const uint64_t model = 2 * v + ((h >> 21) & 1);
    const FarTreeShape& s = kFarTreeShapes[model];
    const int r = std::max({s.width - s.ax, s.ax + 1, s.az + 1, s.depth - s.az});
    const float height =
        static_cast<float>(std::max<int>(s.height, 2 * r) + 2) * (site.beyond_full ? 1.3f : 1.0f);
    return {model, height};
}

std::vector<VisibleCard> visible_cards(uint64_t seed, int32_t x, int32_t z, const CardRadii& radii,
                                       const std::vector<std::array<int32_t, 2>>& cells,
                                       const HorizonCardMap& cards) {
    std::vector<VisibleCard> out;
    const int64_t r2 = int64_t{radii.card} * radii.card, f2 = int64_t{radii.full} * radii.full;
    const int64_t d2 = int64_t{radii.detail} * radii.detail;
    for (const auto& [cx, cz] : cells) {
        const auto it = cards.find({cx, cz});
        if (it == cards.end() || it->second.kind == kNoCard) continue;
        const HorizonCard& c = it->second;
        const int64_t dx = int64_t{x} - c.x, dz = int64_t{z} - c.z;
        const int64_t a = dx * dx + dz * dz;
        if (a > r2) continue;
        if (a > f2 && base::hash64(seed ^ 0x4e6c2dfa4f91c8b4ull, cx, cz) % 3 != 0) continue;
        const bool detailed = a <= d2 && c.detail != kCardDetailUnknown;
        if (c.biome != 0 && detailed && c.detail == kNoCard) continue;
        out.push_back({c.x, c.z, c.ground, c.biome, c.detail, final_kind(c, a <= d2), a > f2});
    }
    return out;
}

uint64_t append_horizon_cards(HorizonMesh& mesh, uint64_t seed, int32_t x, int32_t z, float far,
                              float near_radius, HorizonCardMap& cards) {
    const CardRadii radii = horizon_card_radii(far, near_radius);
    const Cells cells = card_cells_in_range(x, z, radii.card);
    const auto context = std::make_shared<const uint64_t>(seed);

    Cells missing;
    for (const auto& cell : cells)
        if (!cards.contains({cell[0], cell[1]})) missing.push_back(cell);
    if (!missing.empty()) {
        const auto answers =
            far_pool_run(card_batches(missing), context, [](const uint64_t& s, const Cells& batch) {
                const auto token = current_far_cancel();
                return unwrap(
                    far_horizon_samples(s, batch, token ? &token->cancelled : nullptr, card_sample));
            });
        size_t i = 0;
        for (const auto& batch : answers)
            for (const HorizonSample& sample : batch) {
                cards.emplace(std::pair{missing[i][0], missing[i][1]}, unpack_card(sample));
                ++i;
            }
    }

    Cells detail;
    for (const auto& cell : cells) {
        const HorizonCard& c = cards.at({cell[0], cell[1]});
        if (c.kind != kNoCard && c.biome != 0 && c.detail == kCardDetailUnknown &&
            cell_in_range(x, z, cell[0], cell[1], radii.detail))
            detail.push_back(cell);
    }
    if (!detail.empty()) {
        const auto classes =
            far_pool_run(card_batches(detail), context, [](const uint64_t& s, const Cells& batch) {
                const auto token = current_far_cancel();
                return unwrap(far_tree_classes(s, batch, token ? &token->cancelled : nullptr));
            });
        size_t i = 0;
        for (const auto& batch : classes)
            for (const uint8_t cls : batch) {
                HorizonCard& c = cards.at({detail[i][0], detail[i][1]});
                if (c.kind != kNoCard) c.detail = cls;
                ++i;
            }
    }

    trim_horizon_cards(cards, x, z, kCardCell, radii.card);
    const std::vector<VisibleCard> shown = visible_cards(seed, x, z, radii, cells, cards);
    if (shown.empty()) return 0;
    const auto models = far_pool_run(shown, context, [](const uint64_t& s, const VisibleCard& c) {
        return far_tree_model(s, {c.x, c.z, c.kind, c.beyond_full});
    });

    const bool wrap = repeats(seed);
    for (size_t k = 0; k < shown.size(); ++k) {
        const VisibleCard& c = shown[k];
        int32_t wx = c.x, wz = c.z;
        if (wrap) {
            if (outside_window(wx)) wx = fold_to_window(wx);
            if (outside_window(wz)) wz = fold_to_window(wz);
        }
        const float column = static_cast<float>(base::hash64(seed ^ 0xdef6, wx, wz) & 3) * 0.25f;
        float row = 0.0f;
        if (c.kind == 1) row = c.biome == 12 || c.biome == 13 ? 0.5f : 0.125f;
        if (c.kind == 2) row = 0.25f;
        if (c.kind == 3) row = 0.375f;
        const auto first = static_cast<uint32_t>(mesh.vertices.size());
        const float height = models[k].height;
        constexpr std::array<std::array<float, 2>, 4> kCorners = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
        for (const auto& [u, v] : kCorners) {
            MeshVertex vert;
            vert.x = static_cast<float>(c.x);
            vert.y = static_cast<float>(c.ground) + height * v;
            vert.z = static_cast<float>(c.z);
            vert.nx = column, vert.ny = row, vert.nz = 0.0f;
            vert.u = u + 2.0f * static_cast<float>(models[k].model);
            vert.v = v;
            vert.tile = kHorizonCardKind;
            // The card's height: the renderer widens the card from it.
            vert.value = height;
            mesh.vertices.push_back(vert);
        }
        mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        ++mesh.cards;
    }
    return shown.size();
}

}  // namespace mf::world
