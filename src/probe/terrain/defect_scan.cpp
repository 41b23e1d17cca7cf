#include "probe/terrain/defect_scan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/num.h"
#include "world/caves/cave_context.h"
#include "world/climate/biome.h"
#include "world/core/pos.h"
#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/seeds/world_kind.h"
#include "world/water/crevasse.h"

namespace mf::probe {
namespace {

using base::json::Value;
using world::Block;
using world::Column;

constexpr int32_t kLevels = world::kMaxY - world::kMinY + 1;
// The four horizontal neighbours, always in this order.
constexpr std::array<std::array<int32_t, 2>, 4> kSides{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};

Column column_at(uint64_t seed, int32_t x, int32_t z) {
    return world::sample_column_cached(seed, x, z);
}

bool has_cave_band(uint64_t seed, int32_t x, int32_t z, const Column& c) {
    const world::CaveColumn cave = world::cave_section_context(seed, x, z, c, &world::sample_column_cached);
    return cave.top >= cave.bottom;
}

Value lip_of(const Column& c) {
    if (!c.gap.present) return nullptr;
    return Value::Array{Value(c.gap.gap_bottom), Value(c.gap.gap_top)};
}

Value xyz(int32_t x, int32_t y, int32_t z) {
    return Value::Array{Value(x), Value(y), Value(z)};
}

// Steps per 1000 pairs with one decimal, half away from zero: round(steps × 10000 ÷ pairs) ÷ 10.
double per_thousand(uint64_t steps, uint64_t pairs) {
    return std::round(static_cast<double>(steps) * 10000.0 /
                      static_cast<double>(std::max<uint64_t>(pairs, 1))) /
           10.0;
}

// The region's blocks, side × side columns over every level, all Air to begin with.
struct RegionVolume {
    int32_t origin_x = 0;
    int32_t origin_z = 0;
    int32_t side = 0;
    std::vector<Block> cells;

    std::optional<std::size_t> index(int32_t x, int32_t y, int32_t z) const {
        const int64_t dx = int64_t{x} - origin_x, dz = int64_t{z} - origin_z;
        if (dx < 0 || dx >= side || dz < 0 || dz >= side || y < world::kMinY || y > world::kMaxY)
            return std::nullopt;
        return static_cast<std::size_t>(dx + side * (dz + side * (int64_t{y} - world::kMinY)));
    }
    std::optional<Block> at(int32_t x, int32_t y, int32_t z) const {
        const auto i = index(x, y, z);
        if (!i) return std::nullopt;
        return cells[*i];
    }
    // World position of a cell index.
    std::array<int32_t, 3> position(std::size_t i) const {
        const auto s = static_cast<std::size_t>(side);
        return {origin_x + static_cast<int32_t>(i % s), static_cast<int32_t>(i / (s * s)) + world::kMinY,
                origin_z + static_cast<int32_t>((i / s) % s)};
    }
};

// A chunk's own copy of a cell of its border ring that lies inside the volume.
struct BorderSample {
    uint32_t index = 0;
    Block block = Block::Air;
};

// 1. Fill: the chunks' own columns into the volume, their border rings into the sample list.
std::vector<BorderSample> fill(uint64_t seed, int32_t cx0, int32_t cz0, int32_t n, RegionVolume& v) {
    std::vector<BorderSample> border;
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t cx = cx0 + i, cz = cz0 + j;
            const world::Chunk chunk = world::generate_chunk(seed, world::ForestGenerator::Models, cx, cz);
            for (int32_t y = world::kMinY; y <= world::kMaxY; ++y) {
                for (int32_t b = 0; b < world::kChunkSide; ++b) {
                    for (int32_t a = 0; a < world::kChunkSide; ++a) {
                        const int32_t x = cx * world::kChunkSize - 1 + a, z = cz * world::kChunkSize - 1 + b;
                        const auto at = v.index(x, y, z);
                        if (!at) continue;
                        const auto ci = static_cast<std::size_t>((y - world::kMinY) * world::kChunkSide + b) *
                                            world::kChunkSide +
                                        static_cast<std::size_t>(a);
                        const auto block = static_cast<Block>(chunk.blocks.get(ci));
                        const bool own = a >= 1 && a <= 24 && b >= 1 && b <= 24;
                        if (own)
                            v.cells[*at] = block;
                        else
                            border.push_back({static_cast<uint32_t>(*at), block});
                    }
                }
            }
        }
    }
    return border;
}

// 2. Seam check: a sample disagrees when exactly one side is solid, or when neither is and
// exactly one is Water.
void seam_check(const RegionVolume& v, const std::vector<BorderSample>& border, Value::Object& out) {
    uint64_t mismatches = 0;
    for (const BorderSample& s : border) {
        const Block here = v.cells[s.index];
        const bool a = world::is_solid(here), b = world::is_solid(s.block);
        if (a != b || (!a && ((here == Block::Water) != (s.block == Block::Water)))) ++mismatches;
    }
    out["seam_cells_checked"] = Value(static_cast<uint64_t>(border.size()));
    out["seam_mismatch_cells"] = Value(mismatches);
}

// Pushes the six face neighbours of cell i that are inside, unmarked and support cells, marking
// them; in the order +x, −x, +y, −y, +z, −z.
template <class Visit>
void for_each_face(const RegionVolume& v, std::size_t i, Visit&& visit) {
    const auto s = static_cast<std::size_t>(v.side);
    const std::size_t plane = s * s;
    const std::size_t dx = i % s, dz = (i / s) % s, dy = i / plane;
    if (dx + 1 < s) visit(i + 1);
    if (dx > 0) visit(i - 1);
    if (dy + 1 < static_cast<std::size_t>(kLevels)) visit(i + plane);
    if (dy > 0) visit(i - plane);
    if (dz + 1 < s) visit(i + s);
    if (dz > 0) visit(i - s);
}

void flood(const RegionVolume& v, std::vector<uint8_t>& marks, std::vector<uint32_t>& stack, uint8_t mark,
           uint64_t* size, std::map<std::string, uint32_t>* names) {
    while (!stack.empty()) {
        const std::size_t i = stack.back();
        stack.pop_back();
        if (size) ++*size;
        if (names) ++(*names)[std::string(world::block_name(v.cells[i]))];
        for_each_face(v, i, [&](std::size_t k) {
            if (marks[k] == 0 && is_support_block(v.cells[k])) {
                marks[k] = mark;
                stack.push_back(static_cast<uint32_t>(k));
            }
        });
    }
}

// 3. Support flood from the region's four sides and its floor.
void support_flood(const RegionVolume& v, std::vector<uint8_t>& marks) {
    std::vector<uint32_t> stack;
    const auto s = static_cast<std::size_t>(v.side);
    for (std::size_t i = 0; i < v.cells.size(); ++i) {
        const std::size_t dx = i % s, dz = (i / s) % s, dy = i / (s * s);
        const bool edge = dx == 0 || dx == s - 1 || dz == 0 || dz == s - 1 || dy == 0;
        if (!edge || !is_support_block(v.cells[i])) continue;
        marks[i] = 1;
        stack.push_back(static_cast<uint32_t>(i));
    }
    flood(v, marks, stack, 1, nullptr, nullptr);
}

std::string_view size_bucket(uint64_t size) {
    if (size <= 1) return "1";
    if (size <= 4) return "2-4";
    if (size <= 16) return "5-16";
    if (size <= 64) return "17-64";
    if (size <= 256) return "65-256";
    return "257+";
}

std::string_view piece_cause(uint64_t seed, int32_t x, int32_t y, int32_t z) {
    const Column c = column_at(seed, x, z);
    if (y >= c.height) return "above-terrain";
    const bool band = has_cave_band(seed, x, z, c);
    if (y < c.height - 8 && band) return "cave";
    if (const auto crack = world::crevasse_at(seed, x, z, c.biome); crack && crack->rel_offset < 2.2f)
        return "crevasse";
    for (int32_t dz = -2; dz <= 2; ++dz) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
            if (column_at(seed, x + dx, z + dz).gap.present) return "cliff-lip";
        }
    }
    return band ? "cave" : "other";
}

// 4. Floating pieces: every support cell the flood did not reach, gathered piece by piece.
void floating_pieces(uint64_t seed, const RegionVolume& v, std::vector<uint8_t>& marks, Value::Object& out) {
    uint64_t pieces = 0, cells = 0;
    std::map<std::string, uint32_t> histogram, causes;
    Value::Array examples;
    std::vector<uint32_t> stack;
    for (std::size_t i = 0; i < v.cells.size(); ++i) {
        if (marks[i] != 0 || !is_support_block(v.cells[i])) continue;
        marks[i] = 2;
        stack.push_back(static_cast<uint32_t>(i));
        uint64_t size = 0;
        std::map<std::string, uint32_t> names;
        flood(v, marks, stack, 2, &size, &names);
        // The largest count; on a tie the name last in byte order.
        auto dominant = names.begin();
        for (auto it = names.begin(); it != names.end(); ++it)
            if (it->second >= dominant->second) dominant = it;
        const auto [x, y, z] = v.position(i);
        const std::string_view cause = piece_cause(seed, x, y, z);
        ++pieces;
        cells += size;
        ++histogram[std::string(size_bucket(size))];
        ++causes[std::string(cause)];
        if (examples.size() < 6) {
            examples.push_back(Value::Object{{"at", xyz(x, y, z)},
                                             {"block", Value(dominant->first)},
                                             {"cause", Value(cause)},
                                             {"cells", Value(size)}});
        }
    }
    Value::Object hist, by_cause;
    for (const auto& [k, c] : histogram)
        hist[k] = Value(c);
    for (const auto& [k, c] : causes)
        by_cause[k] = Value(c);
    out["floating_pieces"] = Value(pieces);
    out["floating_cells"] = Value(cells);
    out["floating_size_histogram"] = Value(std::move(hist));
    out["floating_by_cause"] = Value(std::move(by_cause));
    out["floating_examples"] = Value(std::move(examples));
}

std::string side_text(const std::optional<Block>& b) {
    if (!b) return "None";
    return "Some(" + std::string(world::block_name(*b)) + ")";
}

// 5. Water standing against air where no river steps down, and water over air.
void water_pass(uint64_t seed, const RegionVolume& v, Value::Object& out) {
    uint64_t walls = 0, underground = 0, steps = 0, over_air = 0;
    Value::Array examples;
    for (std::size_t i = 0; i < v.cells.size(); ++i) {
        if (v.cells[i] != Block::Water) continue;
        const auto [x, y, z] = v.position(i);
        std::array<std::optional<Block>, 4> sides;
        bool any_air = false;
        for (std::size_t k = 0; k < 4; ++k) {
            sides[k] = v.at(x + kSides[k][0], y, z + kSides[k][1]);
            any_air = any_air || sides[k] == Block::Air;
        }
        bool wall = false;
        if (any_air) {
            const Column a = column_at(seed, x, z);
            for (std::size_t k = 0; k < 4 && !wall; ++k) {
                if (sides[k] != Block::Air) continue;
                const Column b = column_at(seed, x + kSides[k][0], z + kSides[k][1]);
                const bool river_step = b.height < b.water_level && b.has_water &&
                                        a.water_level > b.water_level && y >= b.water_level;
                wall = !river_step;
            }
        }
        if (wall) {
            ++walls;
            const bool below = y < column_at(seed, x, z).height - 1;
            if (below) ++underground;
            if (examples.size() < 4) {
                Value::Array texts;
                for (const auto& s : sides)
                    texts.push_back(Value(side_text(s)));
                examples.push_back(Value::Object{
                    {"at", xyz(x, y, z)}, {"sides", Value(std::move(texts))}, {"underground", Value(below)}});
            }
        } else if (any_air) {
            ++steps;
        }
        if (v.at(x, y - 1, z) == Block::Air) ++over_air;
    }
    out["water_wall_cells"] = Value(walls);
    out["water_wall_cells_underground"] = Value(underground);
    out["river_step_cells"] = Value(steps);
    out["water_over_air_cells"] = Value(over_air);
    out["water_wall_examples"] = Value(std::move(examples));
}

// The level of the highest support cell of every column, −61 where there is none.
std::vector<int32_t> height_map(const RegionVolume& v) {
    const auto s = static_cast<std::size_t>(v.side);
    std::vector<int32_t> h(s * s, world::kMinY - 1);
    for (std::size_t c = 0; c < s * s; ++c) {
        for (int32_t y = world::kMaxY; y >= world::kMinY; --y) {
            if (is_support_block(v.cells[c + s * s * static_cast<std::size_t>(y - world::kMinY)])) {
                h[c] = y;
                break;
            }
        }
    }
    return h;
}

void push_surface_example(uint64_t seed, Value::Array& list, std::string_view kind, int32_t x, int32_t z,
                          int32_t h, const std::array<int32_t, 4>& around) {
    if (list.size() > 7) return;
    const Column c = column_at(seed, x, z);
    list.push_back(Value::Object{
        {"around", Value::Array{Value(around[0]), Value(around[1]), Value(around[2]), Value(around[3])}},
        {"at", xyz(x, h, z)},
        {"kind", Value(kind)},
        {"lip", lip_of(c)},
        {"surface", Value(world::block_name(c.surface))},
        {"terrain_height", Value(c.height)},
        {"zone", Value(world::biome_slug(c.biome))}});
}

// 6. One-block pits and spikes, and height steps of 4 or more across and inside chunk borders.
void surface_pass(uint64_t seed, const RegionVolume& v, const std::vector<int32_t>& hm, Value::Object& out) {
    const int32_t s = v.side;
    const auto at = [&](int32_t dx, int32_t dz) { return hm[static_cast<std::size_t>(dx + s * dz)]; };
    uint64_t pits = 0, spikes = 0, border_pairs = 0, border_steps = 0, inner_pairs = 0, inner_steps = 0;
    Value::Array examples;
    const auto pair = [&](int32_t along, int32_t h, int32_t next) {
        const bool step = std::abs(next - h) > 3;
        if (base::floor_mod(along + 1, world::kChunkSize) == 0) {
            ++border_pairs;
            border_steps += step ? 1 : 0;
        } else {
            ++inner_pairs;
            inner_steps += step ? 1 : 0;
        }
    };
    for (int32_t dz = 1; dz <= s - 2; ++dz) {
        for (int32_t dx = 1; dx <= s - 2; ++dx) {
            const int32_t h = at(dx, dz);
            const std::array<int32_t, 4> around{at(dx + 1, dz), at(dx - 1, dz), at(dx, dz + 1),
                                                at(dx, dz - 1)};
            const int32_t x = v.origin_x + dx, z = v.origin_z + dz;
            if (h > 2) {
                if (std::all_of(around.begin(), around.end(), [&](int32_t a) { return a >= h + 2; })) {
                    if (pits % 7 == 0) push_surface_example(seed, examples, "pit", x, z, h, around);
                    ++pits;
                }
                if (h != 3 &&
                    std::all_of(around.begin(), around.end(), [&](int32_t a) { return a <= h - 2; })) {
                    if (spikes % 7 == 0) push_surface_example(seed, examples, "spike", x, z, h, around);
                    ++spikes;
                }
            }
            pair(x, h, around[0]);
            pair(z, h, around[2]);
        }
    }
    out["surface_pits_1x1"] = Value(pits);
    out["surface_spikes_1x1"] = Value(spikes);
    out["pit_spike_examples"] = Value(std::move(examples));
    out["steps_4m_per_1000_pairs"] =
        Value::Object{{"chunk_borders", Value(per_thousand(border_steps, border_pairs))},
                      {"inside_chunks", Value(per_thousand(inner_steps, inner_pairs))}};
}

// 7. Openings: columns whose top two ground blocks are missing, grouped into components; a small
// one with the ground all around at full height is a hole into a cave.
void opening_pass(uint64_t seed, const RegionVolume& v, const std::vector<int32_t>& hm, Value::Object& out) {
    const int32_t s = v.side;
    const auto cell = [&](int32_t dx, int32_t dz) { return static_cast<std::size_t>(dx + s * dz); };
    std::vector<uint8_t> opened(hm.size(), 0);
    std::vector<int32_t> ground_top(hm.size(), 0);
    for (int32_t dz = 0; dz < s; ++dz) {
        for (int32_t dx = 0; dx < s; ++dx) {
            const int32_t x = v.origin_x + dx, z = v.origin_z + dz;
            const Column c = column_at(seed, x, z);
            ground_top[cell(dx, dz)] = c.height - 1;
            opened[cell(dx, dz)] = c.height - 1 > world::kMinY && v.at(x, c.height - 1, z) == Block::Air &&
                                   v.at(x, c.height - 2, z) == Block::Air;
        }
    }
    uint64_t openings = 0, small = 0;
    Value::Array examples;
    for (const OpeningGroup& g : group_openings(s, opened, hm, ground_top)) {
        ++openings;
        if (g.size > 4 || !g.enclosed) continue;
        ++small;
        if (examples.size() >= 4) continue;
        const int32_t x0 = v.origin_x + g.dx, z0 = v.origin_z + g.dz;
        const Column c0 = column_at(seed, x0, z0);
        Value crack = nullptr;
        if (const auto sample = world::crevasse_at(seed, x0, z0, c0.biome);
            sample && std::isfinite(sample->rel_offset)) {
            crack = Value(static_cast<double>(sample->rel_offset));
        }
        examples.push_back(Value::Object{{"at", xyz(x0, c0.height - 1, z0)},
                                         {"cave_column", Value(has_cave_band(seed, x0, z0, c0))},
                                         {"columns", Value(g.size)},
                                         {"crack", std::move(crack)},
                                         {"lip", lip_of(c0)},
                                         {"soil", Value(c0.soil_depth)},
                                         {"zone", Value(world::biome_slug(c0.biome))}});
    }
    out["cave_openings"] = Value(openings);
    out["cave_openings_small_1_4_columns"] = Value(small);
    out["cave_openings_note"] =
        Value("small = 1-4 columns opened to a cave with the ground all around at full height (a hole)");
    out["small_opening_examples"] = Value(std::move(examples));
}

}  // namespace

bool is_support_block(Block b) {
    return world::is_solid(b) && b != Block::Leaves && b != Block::GoldLeaves;
}

std::vector<OpeningGroup> group_openings(int32_t side, std::span<const uint8_t> opened,
                                         std::span<const int32_t> hm, std::span<const int32_t> ground_top) {
    const auto cell = [&](int32_t dx, int32_t dz) { return static_cast<std::size_t>(dx + side * dz); };
    std::vector<uint8_t> visited(opened.size(), 0);
    std::vector<OpeningGroup> groups;
    std::vector<std::array<int32_t, 2>> stack;
    for (int32_t dz = 0; dz < side; ++dz) {
        for (int32_t dx = 0; dx < side; ++dx) {
            if (!opened[cell(dx, dz)] || visited[cell(dx, dz)]) continue;
            visited[cell(dx, dz)] = 1;
            stack.push_back({dx, dz});
            OpeningGroup g{dx, dz, 0, true};
            while (!stack.empty()) {
                const auto [px, pz] = stack.back();
                stack.pop_back();
                ++g.size;
                const int32_t top = ground_top[cell(px, pz)];
                for (const auto& [ox, oz] : kSides) {
                    const int32_t nx = px + ox, nz = pz + oz;
                    if (nx < 0 || nx >= side || nz < 0 || nz >= side) continue;
                    const std::size_t k = cell(nx, nz);
                    if (!opened[k] && hm[k] < top) g.enclosed = false;
                    if (opened[k] && !visited[k]) {
                        visited[k] = 1;
                        stack.push_back({nx, nz});
                    }
                }
            }
            groups.push_back(g);
        }
    }
    return groups;
}

Value scan_world_defects(uint64_t seed, int32_t cx0, int32_t cz0, int32_t n) {
    n = std::max(n, 1);
    RegionVolume v;
    v.origin_x = cx0 * world::kChunkSize;
    v.origin_z = cz0 * world::kChunkSize;
    v.side = world::kChunkSize * n;
    v.cells.assign(static_cast<std::size_t>(v.side) * static_cast<std::size_t>(v.side) * kLevels, Block::Air);

    Value::Object out;
    out["corner_chunk"] = Value::Array{Value(cx0), Value(cz0)};
    out["chunks"] = Value(int64_t{n} * n);
    {
        const std::vector<BorderSample> border = fill(seed, cx0, cz0, n, v);
        seam_check(v, border, out);
    }
    {
        std::vector<uint8_t> marks(v.cells.size(), 0);
        support_flood(v, marks);
        floating_pieces(seed, v, marks, out);
    }
    water_pass(seed, v, out);
    const std::vector<int32_t> hm = height_map(v);
    surface_pass(seed, v, hm, out);
    opening_pass(seed, v, hm, out);
    return Value(std::move(out));
}

}  // namespace mf::probe
