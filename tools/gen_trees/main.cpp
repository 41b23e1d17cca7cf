// Writes the two tree-shape tables the terrain fill stamps voxel trees from: the Legacy table
// (trunk and leaves) and the Grovemark table (with branches, roots and twigs), sixteen shapes
// each. Every shape fits its fixed header — footprint, trunk origin, height and voxel counts by
// type — and is grown deterministically: a trunk flooded along a skeleton of core and limbs,
// thin branches out into the crown, a leaf crown picked by score, twigs on its rim and roots at
// the foot.
//
//   gen_trees <output folder>   writes legacy_trees.bin and grovemark_trees.bin

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <queue>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/hash.h"

namespace {

enum Voxel : uint8_t { Empty = 0, Trunk = 1, Leaves = 2, Branch = 3, Root = 4, Twig = 5 };
enum class Family { Round, Oval, Cone, Sparse };

struct ShapeSpec {
    int size_x, size_z, top, origin_x, origin_z;
    uint32_t offset;
    std::array<int, 6> count;  // by voxel type 1..5 (index 0 unused)
    Family family;
};

using F = Family;
constexpr std::array<ShapeSpec, 16> kLegacy = {{
    {20, 16, 20, 10, 8, 0, {0, 144, 752, 0, 0, 0}, F::Round},
    {18, 15, 21, 9, 7, 2434, {0, 138, 678, 0, 0, 0}, F::Round},
    {18, 17, 16, 9, 8, 4608, {0, 136, 524, 0, 0, 0}, F::Round},
    {17, 16, 17, 9, 7, 6542, {0, 122, 469, 0, 0, 0}, F::Round},
    {15, 13, 16, 6, 6, 8270, {0, 123, 470, 0, 0, 0}, F::Round},
    {14, 12, 16, 6, 5, 9848, {0, 101, 418, 0, 0, 0}, F::Round},
    {13, 13, 24, 6, 6, 11224, {0, 48, 950, 0, 0, 0}, F::Oval},
    {12, 12, 25, 6, 6, 13560, {0, 47, 869, 0, 0, 0}, F::Oval},
    {12, 10, 18, 6, 4, 15682, {0, 27, 462, 0, 0, 0}, F::Oval},
    {11, 10, 19, 5, 4, 16902, {0, 23, 422, 0, 0, 0}, F::Oval},
    {12, 12, 24, 6, 6, 18014, {0, 146, 151, 0, 0, 0}, F::Sparse},
    {11, 11, 26, 5, 5, 18898, {0, 112, 168, 0, 0, 0}, F::Sparse},
    {15, 15, 26, 7, 7, 19702, {0, 60, 1241, 0, 0, 0}, F::Cone},
    {14, 14, 28, 6, 6, 22756, {0, 55, 1088, 0, 0, 0}, F::Cone},
    {9, 9, 19, 4, 4, 25436, {0, 28, 290, 0, 0, 0}, F::Cone},
    {9, 9, 20, 4, 4, 26236, {0, 26, 292, 0, 0, 0}, F::Cone},
}};
constexpr std::array<ShapeSpec, 16> kGrovemark = {{
    {16, 13, 18, 8, 7, 0, {0, 155, 344, 57, 14, 28}, F::Round},
    {11, 9, 12, 5, 4, 1614, {0, 42, 83, 36, 3, 18}, F::Round},
    {18, 17, 16, 9, 8, 2178, {0, 324, 337, 58, 11, 15}, F::Round},
    {12, 10, 13, 6, 5, 4282, {0, 47, 163, 71, 8, 9}, F::Round},
    {15, 16, 15, 7, 8, 5120, {0, 216, 457, 42, 14, 54}, F::Round},
    {10, 10, 11, 5, 5, 7168, {0, 53, 96, 45, 7, 35}, F::Round},
    {9, 8, 21, 5, 4, 7842, {0, 36, 85, 79, 2, 10}, F::Oval},
    {6, 6, 14, 3, 3, 8412, {0, 29, 28, 30, 4, 12}, F::Oval},
    {11, 9, 19, 5, 4, 8692, {0, 68, 141, 66, 3, 13}, F::Oval},
    {7, 6, 15, 3, 3, 9474, {0, 26, 31, 33, 4, 12}, F::Oval},
    {10, 8, 21, 5, 4, 9772, {0, 78, 48, 51, 9, 15}, F::Sparse},
    {8, 7, 15, 4, 4, 10336, {0, 40, 52, 20, 4, 24}, F::Sparse},
    {10, 10, 21, 5, 5, 10730, {0, 153, 145, 74, 8, 22}, F::Cone},
    {6, 6, 14, 3, 3, 11736, {0, 66, 48, 38, 5, 12}, F::Cone},
    {10, 10, 19, 5, 5, 12148, {0, 126, 172, 142, 12, 32}, F::Cone},
    {8, 8, 12, 4, 4, 13318, {0, 57, 40, 56, 8, 11}, F::Cone},
}};
constexpr std::size_t kLegacyBytes = 27180;
constexpr std::size_t kGrovemarkBytes = 13936;

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(Vec a) {
    return std::sqrt(dot(a, a));
}

struct Segment {
    Vec a, b;
    double ra = 1.0, rb = 1.0;
};

// Distance from p to the segment's surface, negative inside.
double segment_field(const Segment& s, Vec p) {
    const Vec ab = s.b - s.a;
    const double len2 = dot(ab, ab);
    const double t = len2 > 0 ? std::clamp(dot(p - s.a, ab) / len2, 0.0, 1.0) : 0.0;
    const double r = s.ra + (s.rb - s.ra) * t;
    return r - length(p - (s.a + ab * t));
}

class Shape {
public:
    Shape(const ShapeSpec& spec, uint64_t salt)
        : s_(spec),
          salt_(salt),
          grid_(static_cast<std::size_t>(spec.size_x * spec.size_z * spec.top), Empty) {}

    std::vector<uint8_t>& grid() { return grid_; }
    const ShapeSpec& spec() const { return s_; }

    bool inside(int x, int y, int z) const {
        return x >= 0 && x < s_.size_x && z >= 0 && z < s_.size_z && y >= 0 && y < s_.top;
    }
    std::size_t index(int x, int y, int z) const {
        return (static_cast<std::size_t>(z) * s_.size_x + x) * s_.top + y;
    }
    uint8_t& at(int x, int y, int z) { return grid_[index(x, y, z)]; }
    uint8_t at(int x, int y, int z) const { return grid_[index(x, y, z)]; }

    // A deterministic fraction in [0, 1) for a cell and a purpose.
    double noise(int x, int y, int z, uint64_t purpose) const {
        const uint64_t h = mf::base::splitmix64(
            salt_ ^ mf::base::splitmix64(purpose * 0x9e3779b97f4a7c15ull ^ (static_cast<uint64_t>(x) << 40) ^
                                         (static_cast<uint64_t>(y) << 20) ^ static_cast<uint64_t>(z)));
        return static_cast<double>(h >> 11) * 0x1.0p-53;
    }
    double draw(uint64_t purpose) const { return noise(-7, -7, -7, purpose); }

    Vec centre(int x, int y, int z) const { return {x + 0.5, y + 0.5, z + 0.5}; }
    Vec axis() const { return {s_.origin_x + 0.5, 0.0, s_.origin_z + 0.5}; }

    // Horizontal extent from the trunk axis to the centre of the last cell on each side.
    double reach_x(double dx) const { return (dx < 0 ? s_.origin_x : s_.size_x - 1 - s_.origin_x) + 0.5; }
    double reach_z(double dz) const { return (dz < 0 ? s_.origin_z : s_.size_z - 1 - s_.origin_z) + 0.5; }

    void build() {
        plan();
        grow_trunk();
        if (s_.count[Branch] > 0) grow_branches();
        grow_leaves();
        if (s_.count[Twig] > 0) grow_twigs();
        if (s_.count[Root] > 0) grow_roots();
        touch_every_face();
    }

private:
    const ShapeSpec& s_;
    uint64_t salt_;
    std::vector<uint8_t> grid_;
    int trunk_top_ = 0;
    double crown_base_ = 0;
    std::vector<Segment> skeleton_;
    std::vector<Vec> tips_;

    void plan() {
        const int top = s_.top;
        double core = 0.55, base = 0.35, spread = 0.7;
        int limbs = 5;
        switch (s_.family) {
            case Family::Round:
                break;
            case Family::Oval:
                core = 0.8, base = 0.3, spread = 0.5, limbs = 3;
                break;
            case Family::Cone:
                core = 0.88, base = 0.15, spread = 0.5, limbs = 6;
                break;
            case Family::Sparse:
                core = 0.62, base = 0.6, spread = 0.9, limbs = 6;
                break;
        }
        trunk_top_ = std::clamp(static_cast<int>(std::lround(core * top)), 1, top - 2);
        trunk_top_ = std::min(trunk_top_, s_.count[Trunk] - 1);
        crown_base_ = base * top;
        const Vec a = axis();
        skeleton_.push_back({{a.x, 0.0, a.z}, {a.x, trunk_top_ + 0.5, a.z}, 1.3, 0.7});
        const double turn = draw(1) * 6.2831853;
        for (int i = 0; i < limbs; ++i) {
            const double angle = turn + i * 2.3999632 + (draw(10 + i) - 0.5) * 0.6;
            const double dx = std::cos(angle), dz = std::sin(angle);
            const double from =
                crown_base_ * 0.9 + (trunk_top_ - crown_base_ * 0.9) * (0.2 + 0.8 * draw(20 + i));
            double out = spread * (0.75 + 0.25 * draw(30 + i));
            // Boughs of a cone stay within its taper and droop a little.
            if (s_.family == Family::Cone) out *= std::clamp((top - from) / (top - crown_base_), 0.2, 1.0);
            Vec tip{a.x + dx * out * reach_x(dx), 0.0, a.z + dz * out * reach_z(dz)};
            const double rise =
                s_.family == Family::Cone ? -0.03 : (s_.family == Family::Sparse ? 0.35 : 0.25);
            tip.y = std::min(top - 1.5, from + 0.5 + rise * top * (0.6 + 0.4 * draw(40 + i)));
            tip.x = std::clamp(tip.x, 0.5, s_.size_x - 0.5);
            tip.z = std::clamp(tip.z, 0.5, s_.size_z - 0.5);
            skeleton_.push_back({{a.x, from, a.z}, tip, 0.85, 0.5});
            tips_.push_back(tip);
        }
        if (s_.family != Family::Cone) tips_.push_back({a.x, trunk_top_ + 0.5, a.z});
    }

    double trunk_field(int x, int y, int z) const {
        if (x == s_.origin_x && z == s_.origin_z && y <= trunk_top_) return 1000.0 - y;
        const Vec p = centre(x, y, z);
        double f = -1e9;
        for (const Segment& seg : skeleton_)
            f = std::max(f, segment_field(seg, p));
        // A wider foot: the trunk flares over its lowest levels.
        if (y <= 1) f += 0.35;
        return f + 0.05 * noise(x, y, z, 2);
    }

    // Grows the trunk as a connected flood from the foot, always taking the best cell next to it.
    void grow_trunk() {
        struct Cand {
            double f;
            int x, y, z;
            bool operator<(const Cand& o) const { return f < o.f; }
        };
        std::priority_queue<Cand> open;
        std::vector<uint8_t> queued(grid_.size(), 0);
        auto offer = [&](int x, int y, int z) {
            if (!inside(x, y, z) || queued[index(x, y, z)]) return;
            queued[index(x, y, z)] = 1;
            open.push({trunk_field(x, y, z), x, y, z});
        };
        offer(s_.origin_x, 0, s_.origin_z);
        int left = s_.count[Trunk];
        while (left > 0 && !open.empty()) {
            const Cand c = open.top();
            open.pop();
            at(c.x, c.y, c.z) = Trunk;
            --left;
            const int n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            for (const auto& d : n)
                offer(c.x + d[0], c.y + d[1], c.z + d[2]);
        }
    }

    // Thin branches from the wood of the crown outwards, grown one step at a time in turn.
    void grow_branches() {
        std::vector<std::array<int, 3>> wood;
        for (int z = 0; z < s_.size_z; ++z)
            for (int x = 0; x < s_.size_x; ++x)
                for (int y = static_cast<int>(crown_base_); y < s_.top; ++y)
                    if (at(x, y, z) == Trunk) wood.push_back({x, y, z});
        if (wood.empty()) wood.push_back({s_.origin_x, trunk_top_, s_.origin_z});
        int left = s_.count[Branch];
        const Vec a = axis();
        for (int round = 0; left > 0 && round < 64; ++round) {
            std::vector<std::vector<std::array<int, 3>>> paths;
            const int n = 6;
            for (int i = 0; i < n; ++i) {
                const uint64_t k = 100 + static_cast<uint64_t>(round * n + i) * 7;
                const auto& w = wood[static_cast<std::size_t>(draw(k) * wood.size()) % wood.size()];
                const Vec from = centre(w[0], w[1], w[2]);
                double dx = from.x - a.x, dz = from.z - a.z;
                const double angle = std::atan2(dz, dx) + (draw(k + 1) - 0.5) * 2.2;
                const double out = (dx == 0 && dz == 0) ? 1.0 : 1.0;
                dx = std::cos(angle) * out;
                dz = std::sin(angle) * out;
                const double len = 2.0 + 3.5 * draw(k + 2);
                const Vec to = from + Vec{dx * len, (0.2 + 0.9 * draw(k + 3)) * len * 0.6, dz * len};
                std::vector<std::array<int, 3>> path;
                for (double t = 0.0; t <= 1.0001; t += 0.1) {
                    const Vec p = from + (to - from) * t;
                    const int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y)),
                              z = static_cast<int>(std::floor(p.z));
                    if (!inside(x, y, z)) break;
                    if (!path.empty() && path.back() == std::array<int, 3>{x, y, z}) continue;
                    if (at(x, y, z) == Trunk) continue;
                    path.push_back({x, y, z});
                }
                paths.push_back(std::move(path));
            }
            for (std::size_t step = 0; left > 0; ++step) {
                bool any = false;
                for (const auto& path : paths) {
                    if (step >= path.size() || left == 0) continue;
                    any = true;
                    const auto& c = path[step];
                    if (at(c[0], c[1], c[2]) != Empty) continue;
                    at(c[0], c[1], c[2]) = Branch;
                    --left;
                    tips_.push_back(centre(c[0], c[1], c[2]));
                }
                if (!any) break;
            }
        }
        fill_remaining(Branch, left, [&](int x, int y, int z) {
            return y >= crown_base_ ? 1.0 - 0.1 * std::abs(y - trunk_top_) + noise(x, y, z, 5) : -1e9;
        });
    }

    double crown_score(int x, int y, int z) const {
        const Vec p = centre(x, y, z);
        const Vec a = axis();
        const double dx = p.x - a.x, dz = p.z - a.z;
        const double hx = dx / reach_x(dx), hz = dz / reach_z(dz);
        const double crown_top = s_.top - 0.5;
        double body = -1.0;
        switch (s_.family) {
            case Family::Round:
            case Family::Oval:
            case Family::Sparse: {
                const double cy = 0.5 * (crown_base_ + crown_top);
                const double ry = 0.5 * (crown_top - crown_base_) + 0.5;
                const double dy = (p.y - cy) / ry;
                body = 1.0 - std::sqrt(hx * hx + dy * dy + hz * hz);
                if (s_.family == Family::Sparse) body -= 0.35;
                break;
            }
            case Family::Cone: {
                if (p.y < crown_base_) break;
                const double k = (crown_top + 0.5 - p.y) / (crown_top + 0.5 - crown_base_);
                body = 1.0 - std::sqrt(hx * hx + hz * hz) / std::max(k, 0.08);
                // Tiers of boughs.
                body += 0.18 * std::cos((p.y - crown_base_) * 2.0943951);
                break;
            }
        }
        double blob = -1.0;
        const double rb = s_.family == Family::Sparse ? 2.6 : 2.2;
        for (const Vec& t : tips_) {
            Vec d = p - t;
            if (s_.family == Family::Sparse) d.y *= 1.8;  // flat leaf pads
            blob = std::max(blob, 1.0 - length(d) / rb);
        }
        return std::max(body, blob) + 0.3 * (noise(x, y, z, 3) - 0.5);
    }

    template <class Score>
    void fill_remaining(Voxel type, int& left, Score score) {
        if (left <= 0) return;
        struct Cand {
            double f;
            std::size_t i;
        };
        std::vector<Cand> cands;
        for (int z = 0; z < s_.size_z; ++z)
            for (int x = 0; x < s_.size_x; ++x)
                for (int y = 0; y < s_.top; ++y)
                    if (at(x, y, z) == Empty) cands.push_back({score(x, y, z), index(x, y, z)});
        std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.f > b.f; });
        for (const Cand& c : cands) {
            if (left == 0) break;
            grid_[c.i] = type;
            --left;
        }
    }

    void grow_leaves() {
        int left = s_.count[Leaves];
        fill_remaining(Leaves, left, [&](int x, int y, int z) {
            // Keep the foot clear for roots and the trunk visible below the crown.
            if (y < 1) return -1e9;
            return crown_score(x, y, z);
        });
    }

    bool touches(int x, int y, int z, uint8_t a, uint8_t b) const {
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!inside(x + dx, y + dy, z + dz)) continue;
                    const uint8_t v = at(x + dx, y + dy, z + dz);
                    if (v == a || v == b) return true;
                }
        return false;
    }

    // Twigs on the rim of the crown, where leaves and branches end.
    void grow_twigs() {
        int left = s_.count[Twig];
        const Vec a = axis();
        fill_remaining(Twig, left, [&](int x, int y, int z) {
            if (y < 1 || !touches(x, y, z, Leaves, Branch)) return -1e9;
            const Vec p = centre(x, y, z);
            const double dx = p.x - a.x, dz = p.z - a.z;
            const double out = std::sqrt(std::pow(dx / reach_x(dx), 2) + std::pow(dz / reach_z(dz), 2));
            return out + 0.4 * p.y / s_.top + 0.5 * noise(x, y, z, 4);
        });
    }

    // Roots at the foot, one to four columns out, along a few arms.
    void grow_roots() {
        int left = s_.count[Root];
        const int arms = std::max(2, (left + 2) / 3);
        const double turn = draw(3) * 6.2831853;
        std::vector<std::array<int, 2>> order;
        for (int r = 1; r <= 4; ++r)
            for (int i = 0; i < arms; ++i) {
                const double angle = turn + i * 6.2831853 / arms;
                const int x = s_.origin_x + static_cast<int>(std::lround(std::cos(angle) * r));
                const int z = s_.origin_z + static_cast<int>(std::lround(std::sin(angle) * r));
                order.push_back({x, z});
            }
        for (const auto& c : order) {
            if (left == 0) break;
            const int d = std::max(std::abs(c[0] - s_.origin_x), std::abs(c[1] - s_.origin_z));
            if (d < 1 || d > 4 || !inside(c[0], 0, c[1]) || at(c[0], 0, c[1]) != Empty) continue;
            at(c[0], 0, c[1]) = Root;
            --left;
        }
        fill_remaining(Root, left, [&](int x, int y, int z) {
            const int d = std::max(std::abs(x - s_.origin_x), std::abs(z - s_.origin_z));
            if (y != 0 || d < 1 || d > 4) return -1e9;
            return -d + noise(x, y, z, 6);
        });
    }

    // The shape spans its whole footprint and height: where no voxel reaches a face of the box,
    // the weakest leaf moves to the best free cell of that face.
    void touch_every_face() {
        for (int face = 0; face < 5; ++face) {
            auto on_face = [&](int x, int y, int z) {
                switch (face) {
                    case 0:
                        return x == 0;
                    case 1:
                        return x == s_.size_x - 1;
                    case 2:
                        return z == 0;
                    case 3:
                        return z == s_.size_z - 1;
                    default:
                        return y == s_.top - 1;
                }
            };
            auto on_any_face = [&](int x, int y, int z) {
                return x == 0 || x == s_.size_x - 1 || z == 0 || z == s_.size_z - 1 || y == s_.top - 1;
            };
            bool touched = false;
            double best = -1e18;
            std::array<int, 3> best_cell{-1, -1, -1};
            double worst = 1e18;
            std::array<int, 3> worst_leaf{-1, -1, -1};
            for (int z = 0; z < s_.size_z; ++z)
                for (int x = 0; x < s_.size_x; ++x)
                    for (int y = 1; y < s_.top; ++y) {
                        const uint8_t v = at(x, y, z);
                        if (on_face(x, y, z) && v != Empty) touched = true;
                        if (on_face(x, y, z) && v == Empty) {
                            // A cell next to the tree beats any loose one.
                            const double f =
                                crown_score(x, y, z) + (touches(x, y, z, Leaves, Trunk) ? 10.0 : 0.0);
                            if (f <= best) continue;
                            best = f;
                            best_cell = {x, y, z};
                        }
                        if (v == Leaves && !on_any_face(x, y, z) && crown_score(x, y, z) < worst) {
                            worst = crown_score(x, y, z);
                            worst_leaf = {x, y, z};
                        }
                    }
            if (touched || best_cell[0] < 0 || worst_leaf[0] < 0) continue;
            // Bridge from the face back to the tree so the moved leaves do not float.
            static constexpr int kInward[5][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}};
            std::array<int, 3> c = best_cell;
            std::vector<std::array<int, 3>> bridge;
            while (inside(c[0], c[1], c[2]) && at(c[0], c[1], c[2]) == Empty && c[1] >= 1) {
                bridge.push_back(c);
                c = {c[0] + kInward[face][0], c[1] + kInward[face][1], c[2] + kInward[face][2]};
            }
            for (const auto& b : bridge) {
                const auto weakest = weakest_leaf([&](int x, int y, int z) {
                    return on_any_face(x, y, z) || std::find(bridge.begin(), bridge.end(),
                                                             std::array<int, 3>{x, y, z}) != bridge.end();
                });
                if (weakest[0] < 0) break;
                at(weakest[0], weakest[1], weakest[2]) = Empty;
                at(b[0], b[1], b[2]) = Leaves;
            }
        }
    }

    template <class Keep>
    std::array<int, 3> weakest_leaf(Keep keep) const {
        double worst = 1e18;
        std::array<int, 3> cell{-1, -1, -1};
        for (int z = 0; z < s_.size_z; ++z)
            for (int x = 0; x < s_.size_x; ++x)
                for (int y = 1; y < s_.top; ++y)
                    if (at(x, y, z) == Leaves && !keep(x, y, z) && crown_score(x, y, z) < worst) {
                        worst = crown_score(x, y, z);
                        cell = {x, y, z};
                    }
        return cell;
    }
};

bool fail(const std::string& what) {
    std::fprintf(stderr, "gen_trees: %s\n", what.c_str());
    return false;
}

// Checks a grown shape against its header and the rules the fill relies on.
bool check(const Shape& shape, const std::string& name) {
    const ShapeSpec& s = shape.spec();
    std::array<int, 6> count{};
    int min_x = 1 << 20, max_x = -1, min_z = 1 << 20, max_z = -1, max_y = -1;
    for (int z = 0; z < s.size_z; ++z)
        for (int x = 0; x < s.size_x; ++x)
            for (int y = 0; y < s.top; ++y) {
                const uint8_t v = shape.at(x, y, z);
                if (v == Empty) continue;
                ++count[v];
                min_x = std::min(min_x, x), max_x = std::max(max_x, x);
                min_z = std::min(min_z, z), max_z = std::max(max_z, z);
                max_y = std::max(max_y, y);
                const int d = std::max(std::abs(x - s.origin_x), std::abs(z - s.origin_z));
                if (v == Root && (y != 0 || d < 1 || d > 4))
                    return fail(name + ": root away from the foot ring");
            }
    for (int t = 1; t <= 5; ++t)
        if (count[t] != s.count[t]) return fail(name + ": wrong count of type " + std::to_string(t));
    if (min_x != 0 || max_x != s.size_x - 1 || min_z != 0 || max_z != s.size_z - 1 || max_y != s.top - 1)
        return fail(name + ": does not span its box");
    if (shape.at(s.origin_x, 0, s.origin_z) != Trunk || shape.at(s.origin_x, 1, s.origin_z) != Trunk)
        return fail(name + ": no trunk at the foot of the origin column");
    return true;
}

void put_u16(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v & 0xff);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

bool build_table(const std::array<ShapeSpec, 16>& specs, uint64_t salt, std::size_t expected,
                 const std::string& name, std::vector<uint8_t>& out) {
    out.assign(144, 0);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const ShapeSpec& s = specs[i];
        Shape shape(s, mf::base::splitmix64(salt + i));
        shape.build();
        const std::string label = name + " shape " + std::to_string(i);
        if (!check(shape, label)) return false;
        const uint32_t offset = static_cast<uint32_t>(out.size() - 144);
        if (offset != s.offset) return fail(label + ": data does not start at its offset");
        const std::size_t h = i * 9;
        put_u16(out, h, offset & 0xffff);
        put_u16(out, h + 2, offset >> 16);
        out[h + 4] = static_cast<uint8_t>(s.size_x);
        out[h + 5] = static_cast<uint8_t>(s.size_z);
        out[h + 6] = static_cast<uint8_t>(s.top);
        out[h + 7] = static_cast<uint8_t>(s.origin_x);
        out[h + 8] = static_cast<uint8_t>(s.origin_z);
        const std::size_t columns = static_cast<std::size_t>(s.size_x * s.size_z);
        const std::size_t runs = out.size();
        out.resize(runs + (columns + 1) * 2);
        std::vector<uint8_t> voxels;
        for (int lz = 0; lz < s.size_z; ++lz)
            for (int lx = 0; lx < s.size_x; ++lx) {
                put_u16(out, runs + static_cast<std::size_t>(lz * s.size_x + lx) * 2,
                        static_cast<uint32_t>(voxels.size()));
                for (int y = 0; y < s.top; ++y) {
                    const uint8_t v = shape.at(lx, y, lz);
                    if (v == Empty) continue;
                    voxels.push_back(static_cast<uint8_t>(y));
                    voxels.push_back(v);
                }
            }
        put_u16(out, runs + columns * 2, static_cast<uint32_t>(voxels.size()));
        out.insert(out.end(), voxels.begin(), voxels.end());
    }
    if (out.size() != expected) return fail(name + ": table has the wrong size");
    return true;
}

// A build output: written unsynced through the one safe writer.
bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    auto written = mf::base::write_file_atomic(path, mf::base::raw_bytes(bytes), false);
    if (!written) return fail(written.error().chain());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_trees <output folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    mf::base::sweep_dead_temporaries(dir);
    std::vector<uint8_t> legacy, grovemark;
    if (!build_table(kLegacy, 0x1e6acc7ee5ull, kLegacyBytes, "legacy", legacy)) return 1;
    if (!build_table(kGrovemark, 0x970e3a2cull, kGrovemarkBytes, "grovemark", grovemark)) return 1;
    if (!write_file(dir / "legacy_trees.bin", legacy) || !write_file(dir / "grovemark_trees.bin", grovemark))
        return 1;
    return 0;
}
