#include "design.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/hash.h"
#include "base/num.h"

namespace gen_towns {
namespace {

// ---- Seeded choices ----

struct Rng {
    uint64_t s;
    uint64_t next() {
        s += 0x9E3779B97F4A7C15ull;
        return mf::base::splitmix64(s);
    }
    // Inclusive.
    int range(int a, int b) { return a + static_cast<int>(next() % static_cast<uint64_t>(b - a + 1)); }
    bool chance(int percent) { return static_cast<int>(next() % 100) < percent; }
};

// ---- Palettes: a block is its palette index plus one, 0 is empty ----

using Palette = std::vector<std::string>;

const Palette kTownPalette = {"Grass", "Dirt",      "Sand",     "Brick",  "Planks", "Plaster",
                              "Tiles", "DarkStone", "Glass",    "Timber", "Gravel", "Water",
                              "Slate", "Limestone", "Andesite", "Leaves", "Moss"};
const Palette kStructurePalette = {"Grass",      "Dirt",   "Brick",    "Planks",  "Plaster",    "Tiles",
                                   "DarkStone",  "Glass",  "Moss",     "Timber",  "Gravel",     "Slate",
                                   "Limestone",  "Wicker", "Andesite", "Calcite", "MossyStone", "Mud",
                                   "CoarseDirt", "Leaves", "Driftwood"};

uint8_t id(const Palette& p, const char* name) {
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == name) return static_cast<uint8_t>(i + 1);
    }
    throw std::runtime_error(std::string("no palette entry ") + name);
}

// A box of voxels; writes outside it are dropped.
struct Volume {
    int w = 0, d = 0, y0 = 0, h = 0;
    std::vector<uint8_t> cells;

    Volume(int w_, int d_, int y0_, int h_) : w(w_), d(d_), y0(y0_), h(h_), cells(size_t(w_) * d_ * h_, 0) {}
    bool inside(int x, int y, int z) const {
        return x >= 0 && x < w && z >= 0 && z < d && y >= y0 && y < y0 + h;
    }
    size_t at(int x, int y, int z) const { return (size_t(z) * w + x) * h + (y - y0); }
    void set(int x, int y, int z, uint8_t b) {
        if (inside(x, y, z)) cells[at(x, y, z)] = b;
    }
    uint8_t get(int x, int y, int z) const { return inside(x, y, z) ? cells[at(x, y, z)] : 0; }
    void box(int x0, int y0_, int z0, int x1, int y1, int z1, uint8_t b) {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            for (int z = std::min(z0, z1); z <= std::max(z0, z1); ++z)
                for (int y = std::min(y0_, y1); y <= std::max(y0_, y1); ++y)
                    set(x, y, z, b);
    }
};

// ---- Archive writer ----

struct Out {
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); }
    void i16(int v) { u16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void f32(float f) {
        uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void text(const std::string& s) {
        u8(static_cast<uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }
};

struct DoorMark {
    int x, z, dx, dz;
};
struct ExitMark {
    int x, z, dx, dz, height;
};
struct GroundMark {
    int height;
    uint8_t block;  // palette index + 1
    int water;      // −32768: none
};

void header(Out& o, const Palette& p, int count) {
    o.b.insert(o.b.end(), {'T', 'V', 'S', '1'});
    o.u16(static_cast<uint32_t>(p.size()));
    for (const auto& n : p)
        o.text(n);
    o.u16(static_cast<uint32_t>(count));
}

void write_runs(Out& o, const Volume& v) {
    struct Run {
        int x, z, y, n;
        uint8_t b;
    };
    std::vector<Run> runs;
    for (int z = 0; z < v.d; ++z) {
        for (int x = 0; x < v.w; ++x) {
            int y = v.y0;
            while (y < v.y0 + v.h) {
                const uint8_t b = v.get(x, y, z);
                int e = y;
                while (e + 1 < v.y0 + v.h && v.get(x, e + 1, z) == b)
                    ++e;
                if (b != 0) runs.push_back({x, z, y, e - y + 1, b});
                y = e + 1;
            }
        }
    }
    o.u32(static_cast<uint32_t>(runs.size()));
    for (const Run& r : runs) {
        o.u16(r.x), o.u16(r.z), o.i16(r.y), o.u16(r.n), o.u8(r.b - 1u);
    }
}

void write_doors(Out& o, const std::vector<DoorMark>& doors) {
    if (doors.size() > 255) throw std::runtime_error("too many doors");
    o.u8(static_cast<uint32_t>(doors.size()));
    for (const auto& d : doors)
        o.u16(d.x), o.u16(d.z), o.u8(static_cast<uint8_t>(d.dx)), o.u8(static_cast<uint8_t>(d.dz));
}

// ---- Shared pieces ----

// A gabled house on the rectangle x0..x1 × z0..z1 standing on level g: Brick base course,
// Plaster between Timber posts, windows, a doorway at (door_x, door_z) and a roof of `roof`
// along the longer side.
struct HouseBlocks {
    uint8_t base, wall, post, glass, floor, roof, gable, chimney;
};

void house(Volume& v, int x0, int z0, int x1, int z1, int g, int wall_h, const HouseBlocks& k, int door_x,
           int door_z, bool chimney) {
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
            v.set(x, g - 1, z, k.floor);
    for (int x = x0; x <= x1; ++x) {
        for (int z = z0; z <= z1; ++z) {
            const bool rim = x == x0 || x == x1 || z == z0 || z == z1;
            if (!rim) continue;
            const bool corner = (x == x0 || x == x1) && (z == z0 || z == z1);
            const int along = (x == x0 || x == x1) ? z - z0 : x - x0;
            const bool post = corner || along % 3 == 0;
            for (int l = 0; l < wall_h; ++l) {
                uint8_t b = l == 0 ? k.base : (post || l == wall_h - 1) ? k.post : k.wall;
                if (!post && !corner && (l == 1 || l == 2) && along % 3 == 2 && wall_h >= 4) b = k.glass;
                if (x == door_x && z == door_z && l <= 2) b = 0;
                v.set(x, g + l, z, b);
            }
        }
    }
    const bool along_x = (x1 - x0) >= (z1 - z0);
    const int top = g + wall_h;
    if (along_x) {
        const int half = (z1 - z0 + 2) / 2;
        for (int z = z0 - 1; z <= z1 + 1; ++z) {
            const int s = std::min(z - (z0 - 1), (z1 + 1) - z);
            for (int x = x0 - 1; x <= x1 + 1; ++x)
                v.set(x, top + s - 1, z, k.roof);
            for (int y = top; y < top + s - 1; ++y)
                v.set(x0, y, z, k.gable), v.set(x1, y, z, k.gable);
        }
        (void)half;
    } else {
        for (int x = x0 - 1; x <= x1 + 1; ++x) {
            const int s = std::min(x - (x0 - 1), (x1 + 1) - x);
            for (int z = z0 - 1; z <= z1 + 1; ++z)
                v.set(x, top + s - 1, z, k.roof);
            for (int y = top; y < top + s - 1; ++y)
                v.set(x, y, z0, k.gable), v.set(x, y, z1, k.gable);
        }
    }
    if (chimney) {
        const int cx = x0 + 1;
        const int cz = z0 + 1;
        const int peak = top + (along_x ? (z1 - z0 + 2) / 2 : (x1 - x0 + 2) / 2);
        v.box(cx, g, cz, cx, peak, cz, k.chimney);
    }
}

// A square tower on x0..x0+s−1 × z0..z0+s−1 from level g, `height` levels, with battlements.
void square_tower(Volume& v, int x0, int z0, int s, int g, int height, uint8_t wall, uint8_t trim,
                  uint8_t top, Rng& rng, uint8_t moss = 0) {
    const int x1 = x0 + s - 1;
    const int z1 = z0 + s - 1;
    for (int x = x0; x <= x1; ++x) {
        for (int z = z0; z <= z1; ++z) {
            const bool rim = x == x0 || x == x1 || z == z0 || z == z1;
            v.set(x, g - 1, z, wall);
            if (!rim) {
                v.set(x, g + height - 1, z, top);
                continue;
            }
            for (int l = 0; l < height; ++l) {
                uint8_t b = (l == height - 1 || l % 6 == 5) ? trim : wall;
                if (moss != 0 && l < 3 && rng.chance(12)) b = moss;
                const bool mid = (x == (x0 + x1) / 2) || (z == (z0 + z1) / 2);
                if (mid && l > 3 && l % 6 == 2 && l < height - 2) b = 0;  // arrow slits
                v.set(x, g + l, z, b);
            }
            if ((x + z) % 2 == 0) v.set(x, g + height, z, trim);
        }
    }
}

// A stepped pyramid roof over a square.
void pyramid_roof(Volume& v, int x0, int z0, int s, int y, uint8_t roof) {
    for (int k = 0; 2 * k < s + 2; ++k) {
        v.box(x0 - 1 + k, y + k, z0 - 1 + k, x0 + s - k, y + k, z0 + s - k, roof);
    }
}

void tree(Volume& v, int x, int z, int g, uint8_t trunk, uint8_t leaves, int tall) {
    v.box(x, g, z, x, g + tall - 1, z, trunk);
    for (int dx = -2; dx <= 2; ++dx)
        for (int dz = -2; dz <= 2; ++dz)
            for (int dy = 0; dy < 3; ++dy) {
                if (std::abs(dx) + std::abs(dz) + dy > 3) continue;
                if (v.get(x + dx, g + tall - 1 + dy, z + dz) == 0)
                    v.set(x + dx, g + tall - 1 + dy, z + dz, leaves);
            }
}

// ---- Towns ----

constexpr int kTown = 256;
const std::array<const char*, 8> kTownNames = {"Aldermere", "Brackenford", "Coldharbour", "Dunmarrow",
                                               "Eastwick",  "Fallowmoor",  "Greywater",   "Hollins Cross"};

struct TownPlan {
    std::vector<GroundMark> ground;
    std::vector<uint8_t> street;  // 0 none, 1 lane, 2 main street, 3 square
    GroundMark& cell(int x, int z) { return ground[size_t(z) * kTown + x]; }
};

std::vector<uint8_t> design_town(int index) {
    const Palette& P = kTownPalette;
    const uint8_t grass = id(P, "Grass"), dirt = id(P, "Dirt"), brick = id(P, "Brick"),
                  planks = id(P, "Planks"), plaster = id(P, "Plaster"), tiles = id(P, "Tiles"),
                  dark = id(P, "DarkStone"), glass = id(P, "Glass"), timber = id(P, "Timber"),
                  gravel = id(P, "Gravel"), slate = id(P, "Slate"), lime = id(P, "Limestone"),
                  andesite = id(P, "Andesite"), leaves = id(P, "Leaves"), moss = id(P, "Moss"),
                  sand = id(P, "Sand");
    Rng rng{0x70E5'0000ull + static_cast<uint64_t>(index) * 0x1234567ull};
    TownPlan plan;
    plan.ground.assign(size_t(kTown) * kTown, GroundMark{0, grass, -32768});
    plan.street.assign(size_t(kTown) * kTown, 0);
    const int base = 9 + index % 3;
    // A gentle rise of up to three levels across the town.
    const int tilt_x = rng.range(-1, 1);
    const int tilt_z = tilt_x == 0 ? 1 : rng.range(-1, 1);
    auto ground_at = [&](int x, int z) {
        return base + std::clamp((tilt_x * (x - 128) + tilt_z * (z - 128)) / 86 + 1, 0, 3);
    };
    for (int z = 0; z < kTown; ++z)
        for (int x = 0; x < kTown; ++x)
            plan.cell(x, z).height = ground_at(x, z);

    Volume v(kTown, kTown, -4, 48);
    auto mark_street = [&](int x0, int z0, int x1, int z1, uint8_t kind, uint8_t block) {
        for (int z = std::max(0, std::min(z0, z1)); z <= std::min(kTown - 1, std::max(z0, z1)); ++z)
            for (int x = std::max(0, std::min(x0, x1)); x <= std::min(kTown - 1, std::max(x0, x1)); ++x) {
                uint8_t& s = plan.street[size_t(z) * kTown + x];
                if (kind >= s) {
                    s = kind;
                    plan.cell(x, z).block = block;
                }
            }
    };

    // Central square, flattened.
    const int sq = 20 + rng.range(0, 4);
    const int scx = 128 + rng.range(-6, 6);
    const int scz = 128 + rng.range(-6, 6);
    const int sq_level = ground_at(scx, scz);
    for (int z = scz - sq; z <= scz + sq; ++z)
        for (int x = scx - sq; x <= scx + sq; ++x)
            plan.cell(x, z).height = sq_level;
    mark_street(scx - sq, scz - sq, scx + sq, scz + sq, 3, lime);

    // Exits on three sides; the fourth keeps its wall whole.
    const int skip = index % 4;
    std::vector<ExitMark> exits;
    constexpr int kWall = 6;  // inset of the town wall
    for (int side = 0; side < 4; ++side) {
        if (side == skip) continue;
        const int p = 128 + rng.range(-12, 12);
        ExitMark e{};
        switch (side) {
            case 0:
                e = {p, 0, 0, -1, 0};
                mark_street(p - 2, 0, p + 2, scz, 2, andesite);
                break;
            case 1:
                e = {kTown - 1, p, 1, 0, 0};
                mark_street(scx, p - 2, kTown - 1, p + 2, 2, andesite);
                break;
            case 2:
                e = {p, kTown - 1, 0, 1, 0};
                mark_street(p - 2, scz, p + 2, kTown - 1, 2, andesite);
                break;
            default:
                e = {0, p, -1, 0, 0};
                mark_street(0, p - 2, scx, p + 2, 2, andesite);
                break;
        }
        e.height = plan.cell(e.x, e.z).height;
        exits.push_back(e);
    }
    // Lanes on a grid inside the wall.
    const int spacing = 40 + 4 * (index % 3);
    const int offset = rng.range(0, spacing - 1);
    for (int k = kWall + 4 + offset % spacing; k < kTown - kWall - 4; k += spacing) {
        mark_street(k - 1, kWall + 3, k + 1, kTown - kWall - 4, 1, gravel);
        mark_street(kWall + 3, k - 1, kTown - kWall - 4, k + 1, 1, gravel);
    }
    // A ring lane inside the wall.
    mark_street(kWall + 3, kWall + 3, kTown - kWall - 4, kWall + 5, 1, gravel);
    mark_street(kWall + 3, kTown - kWall - 6, kTown - kWall - 4, kTown - kWall - 4, 1, gravel);
    mark_street(kWall + 3, kWall + 3, kWall + 5, kTown - kWall - 4, 1, gravel);
    mark_street(kTown - kWall - 6, kWall + 3, kTown - kWall - 4, kTown - kWall - 4, 1, gravel);

    auto street = [&](int x, int z) {
        if (x < 0 || z < 0 || x >= kTown || z >= kTown) return uint8_t{0};
        return plan.street[size_t(z) * kTown + x];
    };
    std::vector<uint8_t> used(size_t(kTown) * kTown, 0);
    auto mark_used = [&](int x0, int z0, int x1, int z1) {
        for (int z = std::max(0, z0); z <= std::min(kTown - 1, z1); ++z)
            for (int x = std::max(0, x0); x <= std::min(kTown - 1, x1); ++x)
                used[size_t(z) * kTown + x] = 1;
    };
    auto free_rect = [&](int x0, int z0, int x1, int z1) {
        if (x0 < kWall + 3 || z0 < kWall + 3 || x1 > kTown - kWall - 4 || z1 > kTown - kWall - 4)
            return false;
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                if (street(x, z) != 0 || used[size_t(z) * kTown + x] != 0) return false;
        return true;
    };

    auto unused = [&](int x0, int z0, int x1, int z1) {
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                if (used[size_t(z) * kTown + x] != 0) return false;
        return true;
    };

    // Town wall with corner and side towers and gatehouses at the exits.
    const uint8_t wall_block = index % 2 == 0 ? brick : lime;
    for (int z = kWall; z < kTown - kWall; ++z) {
        for (int x = kWall; x < kTown - kWall; ++x) {
            const int ex = std::min(x - kWall, kTown - kWall - 1 - x);
            const int ez = std::min(z - kWall, kTown - kWall - 1 - z);
            if (std::min(ex, ez) > 1) continue;
            const int g = plan.cell(x, z).height;
            const bool gate = street(x, z) == 2;
            for (int l = 0; l < 7; ++l) {
                if (gate && l < 5) continue;
                v.set(x, g + l, z, l == 6 ? dark : wall_block);
            }
            if (std::min(ex, ez) == 0 && (x + z) % 2 == 0) v.set(x, g + 7, z, wall_block);
        }
    }
    mark_used(0, 0, kTown - 1, kWall + 2);
    mark_used(0, kTown - kWall - 3, kTown - 1, kTown - 1);
    mark_used(0, 0, kWall + 2, kTown - 1);
    mark_used(kTown - kWall - 3, 0, kTown - 1, kTown - 1);
    std::vector<DoorMark> doors;
    auto wall_tower = [&](int cx, int cz) {
        const int g = plan.cell(cx, cz).height;
        square_tower(v, cx - 4, cz - 4, 9, g, 12, wall_block, dark, planks, rng, moss);
        pyramid_roof(v, cx - 4, cz - 4, 9, g + 13, slate);
    };
    for (const int cx : {kWall + 1, kTown - kWall - 2})
        for (const int cz : {kWall + 1, kTown - kWall - 2})
            wall_tower(cx, cz);
    for (const ExitMark& e : exits) {
        // Gatehouse towers either side of the road.
        const int px = e.dx != 0 ? (e.dx > 0 ? kTown - kWall - 1 : kWall) : e.x;
        const int pz = e.dz != 0 ? (e.dz > 0 ? kTown - kWall - 1 : kWall) : e.z;
        const int ax = e.dz != 0 ? 1 : 0;
        const int az = e.dx != 0 ? 1 : 0;
        for (const int s : {-5, 5}) {
            const int tx = px + ax * s;
            const int tz = pz + az * s;
            const int g = plan.cell(tx, tz).height;
            square_tower(v, tx - 2, tz - 2, 5, g, 10, wall_block, dark, planks, rng, moss);
        }
        const int g = plan.cell(px, pz).height;
        for (int k = -3; k <= 3; ++k)
            v.box(px + ax * k, g + 5, pz + az * k, px + ax * k, g + 6, pz + az * k, dark);
    }

    // The square: a fountain, a church tower and trees at its corners.
    for (int dz = -3; dz <= 3; ++dz)
        for (int dx = -3; dx <= 3; ++dx) {
            const bool rim = std::max(std::abs(dx), std::abs(dz)) == 3;
            if (rim)
                v.set(scx + dx, sq_level, scz + dz, lime);
            else {
                plan.cell(scx + dx, scz + dz).height = sq_level - 1;
                plan.cell(scx + dx, scz + dz).water = sq_level;
                plan.cell(scx + dx, scz + dz).block = sand;
            }
        }
    v.box(scx, sq_level - 1, scz, scx, sq_level + 2, scz, lime);
    for (const int sx : {-1, 1})
        for (const int sz : {-1, 1})
            tree(v, scx + sx * (sq - 3), scz + sz * (sq - 3), sq_level, timber, leaves, 4);
    // Church on the lot north of the square, when there is room.
    {
        const int cx0 = scx - 6, cz0 = scz - sq - 26, cx1 = scx + 6, cz1 = scz - sq - 3;
        if (free_rect(cx0 - 1, cz0 - 1, cx1 + 1, cz1 + 1)) {
            const int g = sq_level;
            for (int z = cz0 - 1; z <= cz1 + 1; ++z)
                for (int x = cx0 - 1; x <= cx1 + 1; ++x)
                    plan.cell(x, z).height = g;
            HouseBlocks k{lime, lime, lime, glass, lime, slate, lime, lime};
            house(v, cx0, cz0 + 8, cx1, cz1, g, 8, k, scx, cz1, false);
            square_tower(v, scx - 4, cz0, 9, g, 22, lime, dark, planks, rng);
            pyramid_roof(v, scx - 4, cz0, 9, g + 23, slate);
            doors.push_back({scx, cz1, 0, 1});
            mark_used(cx0 - 1, cz0 - 1, cx1 + 1, cz1 + 1);
        }
    }

    // Houses along the streets: every street edge column offers a lot behind it.
    struct Lot {
        int x0, z0, x1, z1, door_x, door_z, dx, dz;
    };
    std::vector<Lot> lots;
    for (int z = kWall + 3; z < kTown - kWall - 3; ++z) {
        for (int x = kWall + 3; x < kTown - kWall - 3; ++x) {
            if (street(x, z) != 0) continue;
            for (int dir = 0; dir < 4; ++dir) {
                static constexpr int ddx[4] = {0, 1, 0, -1};
                static constexpr int ddz[4] = {-1, 0, 1, 0};
                // The street lies at (x + dx, z + dz); the house grows away from it.
                if (street(x + ddx[dir], z + ddz[dir]) == 0) continue;
                if ((x * 7 + z * 13 + dir) % 3 != 0) continue;
                const int along = rng.range(7, 11);
                const int deep = rng.range(7, 9);
                int x0, z0, x1, z1;
                if (ddx[dir] == 0) {
                    x0 = x - along / 2, x1 = x0 + along - 1;
                    z0 = ddz[dir] < 0 ? z : z - deep + 1;
                    z1 = z0 + deep - 1;
                } else {
                    z0 = z - along / 2, z1 = z0 + along - 1;
                    x0 = ddx[dir] < 0 ? x : x - deep + 1;
                    x1 = x0 + deep - 1;
                }
                // Room for the roof's overhang and a gap to the neighbours.
                if (!free_rect(x0, z0, x1, z1) || !unused(x0 - 1, z0 - 1, x1 + 1, z1 + 1)) continue;
                lots.push_back({x0, z0, x1, z1, x, z, ddx[dir], ddz[dir]});
                mark_used(x0 - 1, z0 - 1, x1 + 1, z1 + 1);
                break;
            }
        }
    }
    // Between 53 and 89 doors in all: spare lots become orchards.
    const size_t keep = std::min<size_t>(lots.size(), static_cast<size_t>(rng.range(60, 86)) - doors.size());
    std::vector<size_t> order(lots.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[rng.next() % i]);
    std::vector<bool> built(lots.size(), false);
    for (size_t i = 0; i < keep; ++i)
        built[order[i]] = true;
    // The player arrives indoors: in the built house whose door is nearest the square's centre.
    struct Spawn {
        int x = 0, level = 0, z = 0;
        long dist = -1;
    } spawn;
    for (size_t i = 0; i < lots.size(); ++i) {
        const Lot& L = lots[i];
        const int g = plan.cell(L.door_x, L.door_z).height;
        if (built[i]) {
            const long dx = L.door_x - scx, dz = L.door_z - scz;
            if (spawn.dist < 0 || dx * dx + dz * dz < spawn.dist) {
                // The middle of the room, beside the line through the doorway and clear of the
                // chimney in the corner at (x0 + 1, z0 + 1).
                int x = (L.x0 + L.x1) / 2, z = (L.z0 + L.z1) / 2;
                if (L.dz != 0 && x == L.door_x) ++x;
                if (L.dx != 0 && z == L.door_z) ++z;
                spawn = {x, g, z, dx * dx + dz * dz};
            }
        }
        for (int z = L.z0 - 1; z <= L.z1 + 1; ++z)
            for (int x = L.x0 - 1; x <= L.x1 + 1; ++x)
                plan.cell(x, z).height = g;
        if (!built[i]) {
            for (int z = L.z0; z <= L.z1; ++z)
                for (int x = L.x0; x <= L.x1; ++x)
                    plan.cell(x, z).block = (x + z) % 4 == 0 ? dirt : grass;
            tree(v, (L.x0 + L.x1) / 2, (L.z0 + L.z1) / 2, g, timber, leaves, rng.range(3, 5));
            continue;
        }
        const HouseBlocks k{brick,   plaster, timber, glass, planks, rng.chance(65) ? tiles : slate,
                            plaster, brick};
        house(v, L.x0, L.z0, L.x1, L.z1, g, rng.range(4, 6), k, L.door_x, L.door_z, rng.chance(60));
        doors.push_back({L.door_x, L.door_z, L.dx, L.dz});
    }
    if (doors.size() < 53 || doors.size() > 89) {
        throw std::runtime_error("town " + std::to_string(index) + " has " + std::to_string(doors.size()) +
                                 " doors, outside 53..89");
    }
    // Gardens: a few trees in the yards behind the houses.
    for (int n = 0; n < 160; ++n) {
        const int x = rng.range(kWall + 4, kTown - kWall - 5);
        const int z = rng.range(kWall + 4, kTown - kWall - 5);
        if (free_rect(x - 2, z - 2, x + 2, z + 2)) {
            tree(v, x, z, plan.cell(x, z).height, timber, leaves, rng.range(3, 5));
            mark_used(x - 2, z - 2, x + 2, z + 2);
        }
    }

    Out o;
    header(o, P, 1);
    o.u8(0);
    o.text(kTownNames[static_cast<size_t>(index)]);
    o.u8(0);
    o.u16(kTown), o.u16(kTown);
    o.i16(v.y0), o.u16(static_cast<uint32_t>(v.h));
    for (const GroundMark& g : plan.ground)
        o.i16(g.height), o.u8(g.block - 1u), o.i16(g.water);
    write_runs(o, v);
    write_doors(o, doors);
    static constexpr std::array<float, 4> kHeadings = {0.0f, mf::base::kHalfPi, -mf::base::kHalfPi,
                                                       mf::base::kPi};
    if (spawn.dist < 0) throw std::runtime_error("town " + std::to_string(index) + " has no house");
    o.f32(static_cast<float>(spawn.x) + 0.5f);
    o.f32(static_cast<float>(spawn.level));
    o.f32(static_cast<float>(spawn.z) + 0.5f);
    o.f32(kHeadings[static_cast<size_t>(index) % 4]);
    o.u8(static_cast<uint32_t>(exits.size()));
    for (const ExitMark& e : exits)
        o.i16(e.x), o.i16(e.z), o.u8(static_cast<uint8_t>(e.dx)), o.u8(static_cast<uint8_t>(e.dz)),
            o.i16(e.height);
    return o.b;
}

// ---- Structures: levels relative to the site's ground (0 is the first free level) ----

struct Structure {
    Volume v;
    int fx, fz, fw, fd;  // footprint in template columns
    std::vector<DoorMark> doors;
};

struct S {
    const Palette& P = kStructurePalette;
    uint8_t grass = id(P, "Grass"), dirt = id(P, "Dirt"), brick = id(P, "Brick"), planks = id(P, "Planks"),
            plaster = id(P, "Plaster"), tiles = id(P, "Tiles"), dark = id(P, "DarkStone"),
            glass = id(P, "Glass"), moss = id(P, "Moss"), timber = id(P, "Timber"), gravel = id(P, "Gravel"),
            slate = id(P, "Slate"), lime = id(P, "Limestone"), wicker = id(P, "Wicker"),
            andesite = id(P, "Andesite"), calcite = id(P, "Calcite"), mossy = id(P, "MossyStone"),
            mud = id(P, "Mud"), coarse = id(P, "CoarseDirt"), leaves = id(P, "Leaves"),
            drift = id(P, "Driftwood");
};
const S kS;

// A structure of footprint fw × fd with a one-column margin.
Structure blank(int fw, int fd) {
    return Structure{Volume(fw + 2, fd + 2, -3, 40), 1, 1, fw, fd, {}};
}

// Variant b of a design weathers: some blocks turn to moss or fall.
void weather(Structure& s, Rng& rng, int percent) {
    for (uint8_t& c : s.v.cells) {
        if (c == 0 || c == kS.dirt || c == kS.grass) continue;
        const int r = static_cast<int>(rng.next() % 100);
        if (r < percent / 3)
            c = 0;
        else if (r < percent && (c == kS.brick || c == kS.andesite || c == kS.lime))
            c = kS.mossy;
    }
}

Structure tower(Rng& rng, bool b) {
    const int s = rng.range(9, 13);
    Structure st = blank(s + 2, s + 2);
    const uint8_t wall = b ? kS.andesite : (rng.chance(50) ? kS.brick : kS.lime);
    const int height = rng.range(16, 26);
    st.v.box(1, -1, 1, s + 2, -1, s + 2, kS.gravel);
    square_tower(st.v, 2, 2, s, 0, height, wall, kS.dark, kS.planks, rng, kS.moss);
    if (rng.chance(50)) pyramid_roof(st.v, 2, 2, s, height + 1, kS.slate);
    const int mid = 2 + s / 2;
    st.v.box(mid, 0, 2, mid, 2, 2, 0);
    st.doors.push_back({mid, 2, 0, -1});
    return st;
}

Structure witch_hut(Rng& rng, bool b) {
    const int fw = rng.range(13, 19), fd = rng.range(11, 17);
    Structure st = blank(fw, fd);
    Volume& v = st.v;
    const uint8_t wall = b ? kS.mud : kS.wicker;
    const int hx0 = 3, hz0 = 3, hx1 = hx0 + 6, hz1 = hz0 + 5;
    HouseBlocks k{kS.mud, wall, kS.timber, kS.glass, kS.planks, b ? kS.moss : kS.leaves, wall, kS.mud};
    house(v, hx0, hz0, hx1, hz1, 0, 3, k, hx0 + 3, hz1, true);
    st.doors.push_back({hx0 + 3, hz1, 0, 1});
    // Fenced garden of herbs.
    for (int x = 1; x <= fw; ++x)
        for (int z = 1; z <= fd; ++z) {
            const bool rim = x == 1 || x == fw || z == 1 || z == fd;
            if (rim && (x + z) % 2 == 0 && !(z == fd && std::abs(x - (hx0 + 3)) <= 1))
                v.set(x, 0, z, kS.timber);
            if (!rim && x > hx1 + 2 && z % 2 == 0) v.set(x, -1, z, kS.coarse);
            if (!rim && x > hx1 + 2 && z % 2 == 0 && rng.chance(30)) v.set(x, 0, z, kS.leaves);
        }
    v.box(fw - 2, -1, fd - 2, fw - 1, 0, fd - 1, kS.dark);  // cauldron hearth
    return st;
}

Structure farm(Rng& rng, bool b) {
    const int fw = rng.range(20, 39), fd = rng.range(16, 40);
    Structure st = blank(fw, fd);
    Volume& v = st.v;
    HouseBlocks k{kS.brick, kS.plaster, kS.timber, kS.glass, kS.planks, kS.tiles, kS.plaster, kS.brick};
    house(v, 2, 2, 10, 8, 0, 4, k, 6, 8, true);
    st.doors.push_back({6, 8, 0, 1});
    HouseBlocks barn{kS.planks, kS.planks, kS.timber, kS.planks, kS.dirt, kS.slate, kS.planks, kS.planks};
    if (fw >= 24) {
        house(v, 13, 2, std::min(fw - 1, 21), 9, 0, 5, barn, 17, 9, false);
        st.doors.push_back({17, 9, 0, 1});
    }
    for (int z = 12; z < fd; ++z)
        for (int x = 2; x < fw; ++x)
            v.set(x, -1, z, (x % 3 == 0) ? kS.coarse : kS.dirt);
    for (int x = 1; x <= fw; ++x)
        v.set(x, 0, fd, kS.timber), v.set(x, 0, 11, x % 4 == 0 ? kS.timber : 0);
    if (b) weather(st, rng, 30);
    return st;
}

Structure ruin(Rng& rng, bool b) {
    const int fw = rng.range(9, 30), fd = rng.range(7, 30);
    Structure st = blank(fw, fd);
    Volume& v = st.v;
    const uint8_t stone = rng.chance(50) ? kS.andesite : kS.lime;
    const int high = rng.range(3, 8);
    for (int x = 1; x <= fw; ++x)
        for (int z = 1; z <= fd; ++z) {
            const bool rim = x == 1 || x == fw || z == 1 || z == fd;
            const bool inner = fw > 16 && (x == fw / 2) && z > 2;
            if (!rim && !inner) {
                if (rng.chance(15)) v.set(x, 0, z, kS.gravel);
                continue;
            }
            const int top = rng.chance(20) ? 0 : rng.range(1, high);
            for (int y = 0; y < top; ++y)
                v.set(x, y, z, rng.chance(25) ? kS.mossy : stone);
        }
    if (b) weather(st, rng, 40);
    return st;
}

Structure camp(Rng& rng, bool b) {
    const int r = rng.range(8, 14);
    Structure st = blank(2 * r + 1, 2 * r + 1);
    Volume& v = st.v;
    const int c = r + 1;
    const uint8_t post = b ? kS.drift : kS.timber;
    for (int x = 1; x <= 2 * r + 1; ++x)
        for (int z = 1; z <= 2 * r + 1; ++z) {
            const double d = std::hypot(x - c, z - c);
            if (std::abs(d - r) < 0.6 && !(z > c && std::abs(x - c) <= 1))
                v.box(x, 0, z, x, rng.range(2, 3), z, post);
        }
    // Tents of wicker, a hearth in the middle and crates.
    const int tents = rng.range(2, 4);
    for (int t = 0; t < tents; ++t) {
        const double a = 6.2831853 * t / tents + 0.4;
        const int tx = c + static_cast<int>(std::lround(std::cos(a) * (r - 4)));
        const int tz = c + static_cast<int>(std::lround(std::sin(a) * (r - 4)));
        for (int k = 0; k < 3; ++k)
            v.box(tx - 2 + k, k, tz - 1, tx + 2 - k, k, tz + 1, kS.wicker);
    }
    v.box(c - 1, -1, c - 1, c + 1, -1, c + 1, kS.dark);
    v.set(c, 0, c, kS.gravel);
    v.box(c + 3, 0, c - 3, c + 4, 1, c - 3, kS.planks);
    st.doors.push_back({c, 2 * r + 1, 0, 1});
    return st;
}

Structure other_site(Rng& rng, int design, bool b) {
    switch (design % 6) {
        case 0: {  // oratory
            Structure st = blank(rng.range(11, 15), rng.range(15, 21));
            HouseBlocks k{kS.lime, kS.lime, kS.lime, kS.glass, kS.lime, kS.slate, kS.lime, kS.lime};
            const int x1 = st.fw, z1 = st.fd;
            house(st.v, 2, 2, x1 - 1, z1 - 1, 0, 6, k, (x1 + 1) / 2, z1 - 1, false);
            st.doors.push_back({(x1 + 1) / 2, z1 - 1, 0, 1});
            if (b) weather(st, rng, 25);
            return st;
        }
        case 1: {  // walled cemetery
            Structure st = blank(rng.range(15, 25), rng.range(13, 21));
            for (int x = 1; x <= st.fw; ++x)
                for (int z = 1; z <= st.fd; ++z) {
                    const bool rim = x == 1 || x == st.fw || z == 1 || z == st.fd;
                    if (rim && !(z == st.fd && std::abs(x - (st.fw + 1) / 2) <= 1))
                        st.v.box(x, 0, z, x, 1, z, kS.andesite);
                    else if (!rim && x % 3 == 0 && z % 3 == 0)
                        st.v.set(x, 0, z, kS.calcite);
                }
            if (b) weather(st, rng, 30);
            return st;
        }
        case 2: {  // standing stones
            const int r = rng.range(5, 9);
            Structure st = blank(2 * r + 3, 2 * r + 3);
            const int c = r + 2;
            const int n = rng.range(7, 12);
            for (int i = 0; i < n; ++i) {
                const double a = 6.2831853 * i / n;
                const int x = c + static_cast<int>(std::lround(std::cos(a) * r));
                const int z = c + static_cast<int>(std::lround(std::sin(a) * r));
                st.v.box(x, 0, z, x, rng.range(2, 4), z, b ? kS.mossy : kS.calcite);
            }
            st.v.box(c, 0, c, c + 1, 0, c, kS.andesite);
            return st;
        }
        case 3: {  // mine entrance with its spoil heap
            Structure st = blank(rng.range(13, 19), rng.range(11, 15));
            Volume& v = st.v;
            for (int k = 0; k < 5; ++k)
                v.box(2 + k, 0, 2 + k, st.fw - 1 - k, 0, st.fd - 1 - k, kS.gravel),
                    v.box(2 + k, k, 2 + k, st.fw - 1 - k, k, st.fd - 1 - k, kS.gravel);
            const int mx = st.fw / 2 + 1;
            v.box(mx - 2, 0, st.fd, mx + 2, 3, st.fd, kS.timber);
            v.box(mx - 1, -2, st.fd, mx + 1, 2, st.fd, 0);
            v.box(mx - 1, -1, st.fd - 3, mx + 1, -1, st.fd, kS.planks);
            return st;
        }
        case 4: {  // toll post by a road
            Structure st = blank(rng.range(17, 25), 9);
            Volume& v = st.v;
            v.box(1, -1, 4, st.fw, -1, 6, kS.gravel);
            HouseBlocks k{kS.brick,   kS.plaster, kS.timber, kS.glass, kS.planks, b ? kS.slate : kS.tiles,
                          kS.plaster, kS.brick};
            house(v, 2, 1, 6, 3, 0, 4, k, 4, 3, true);
            st.doors.push_back({4, 3, 0, 1});
            v.box(8, 0, 7, 8, 2, 7, kS.timber);
            v.box(8, 2, 4, 8, 2, 7, kS.timber);
            return st;
        }
        default: {  // signal tower of timber
            Structure st = blank(9, 9);
            Volume& v = st.v;
            const int h = rng.range(12, 18);
            for (const int x : {2, 8})
                for (const int z : {2, 8})
                    v.box(x, 0, z, x, h, z, kS.timber);
            v.box(2, h, 2, 8, h, 8, kS.planks);
            v.box(4, h + 1, 4, 6, h + 1, 6, kS.brick);
            v.set(5, h + 2, 5, kS.dark);
            for (int y = 3; y < h; y += 4)
                v.box(2, y, 2, 8, y, 2, kS.timber), v.box(2, y, 8, 8, y, 8, kS.timber);
            return st;
        }
    }
}

void write_structure(Out& o, const std::string& name, uint8_t category, const Structure& s) {
    o.u8(1);
    o.text(name);
    o.u8(category);
    o.u16(static_cast<uint32_t>(s.v.w)), o.u16(static_cast<uint32_t>(s.v.d));
    o.i16(s.v.y0), o.u16(static_cast<uint32_t>(s.v.h));
    write_runs(o, s.v);
    write_doors(o, s.doors);
    o.i16(s.fx), o.i16(s.fz), o.u16(static_cast<uint32_t>(s.fw)), o.u16(static_cast<uint32_t>(s.fd));
}

}  // namespace

std::vector<uint8_t> town_archive(int index) {
    return design_town(index);
}

std::vector<uint8_t> structure_archive() {
    // Designs per category, each written as two variants.
    static constexpr std::array<int, 6> kDesigns = {6, 10, 16, 50, 20, 12};
    static constexpr std::array<const char*, 6> kKinds = {"tower", "witch-hut",   "farm",
                                                          "ruin",  "bandit-camp", "site"};
    Out o;
    header(o, kStructurePalette, 228);
    int written = 0;
    for (int cat = 1; cat <= 6; ++cat) {
        for (int d = 0; d < kDesigns[static_cast<size_t>(cat - 1)]; ++d) {
            for (int variant = 0; variant < 2; ++variant) {
                // Both variants share the design's seed, so they differ only where b says.
                Rng rng{0x5EED'0000ull + static_cast<uint64_t>(cat) * 1000 + static_cast<uint64_t>(d)};
                const bool b = variant == 1;
                Structure s = cat == 1   ? tower(rng, b)
                              : cat == 2 ? witch_hut(rng, b)
                              : cat == 3 ? farm(rng, b)
                              : cat == 4 ? ruin(rng, b)
                              : cat == 5 ? camp(rng, b)
                                         : other_site(rng, d, b);
                const std::string name = std::string(kKinds[static_cast<size_t>(cat - 1)]) + "-" +
                                         std::to_string(d + 1) + (b ? "b" : "a");
                write_structure(o, name, static_cast<uint8_t>(cat), s);
                ++written;
            }
        }
    }
    if (written != 228) throw std::runtime_error("structure count is not 228");
    return o.b;
}

}  // namespace gen_towns
