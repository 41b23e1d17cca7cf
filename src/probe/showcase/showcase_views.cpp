#include "probe/showcase/showcase_views.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdlib>

#include "base/num.h"
#include "probe/shared/view.h"
#include "world/gen/structures/settlements.h"
#include "world/hell/hell.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

// Below this a column counts as water: the sea's surface stands at 3.
constexpr int32_t kSea = 3;

int32_t column_at(const ColumnHeight& height, float x, float z) {
    return height(base::floor_to<int32_t>(x), base::floor_to<int32_t>(z));
}

// The angle of step k of n around the circle, in 32-bit floats.
float turn_step(int k, int n) {
    return float(k) / float(n) * base::kTwoPi;
}

Value float_or_null(float v) {
    return finite_or_null(double(v));
}

Value view_triple(const std::array<float, 3>& v) {
    return Value(Value::Array{float_or_null(v[0]), float_or_null(v[1]), float_or_null(v[2])});
}

bool rises_before(float a, float b) {
    return std::strong_order(b, a) < 0;
}

// A number of a JSON value read as a 64-bit float (unsigned, signed or float).
std::optional<double> landmark_number(const Value* v) {
    if (!v) return std::nullopt;
    if (const auto* u = std::get_if<uint64_t>(&v->data)) return double(*u);
    if (const auto* i = std::get_if<int64_t>(&v->data)) return double(*i);
    if (const auto* d = std::get_if<double>(&v->data)) return *d;
    return std::nullopt;
}

}  // namespace

ShowcaseWorld showcase_world_of(std::optional<std::string_view> setting) {
    if (setting == "islands") return ShowcaseWorld::Islands;
    if (setting == "flat") return ShowcaseWorld::Flat;
    if (setting == "hell") return ShowcaseWorld::Hell;
    return ShowcaseWorld::Default;
}

float hell_walkable_height(const world::HellColumn& c) {
    if (c.solid || c.ceiling <= c.floor) return float(c.ceiling);
    return float(std::max(c.floor, c.lava_level));
}

float showcase_ground_height(const world::World& world, ShowcaseWorld kind, uint64_t hell_seed, float x,
                             float z) {
    const int32_t ix = base::floor_to<int32_t>(x), iz = base::floor_to<int32_t>(z);
    if (kind == ShowcaseWorld::Hell) return hell_walkable_height(world::hell_column(hell_seed, ix, iz));
    return float(std::max(world::world_height_at(world, ix, iz), kSea));
}

float facing_time(float dx, float dz) {
    return 0.86012906f * dx > 0.5100765f * dz ? 1028.0f : 387.0f;
}

std::vector<CoastSpot> find_coast_spots(const ColumnHeight& height, float spawn_x, float spawn_z,
                                        int32_t span, uint64_t count) {
    std::vector<CoastSpot> kept;
    const int64_t s = span;
    for (int64_t dz = -s; dz <= s; dz += 31)
        for (int64_t dx = -s; dx <= s; dx += 31) {
            const float x = spawn_x + float(dx), z = spawn_z + float(dz);
            const int32_t h = column_at(height, x, z);
            if (h < 19) continue;
            int water = 0;
            for (int k = 0; k < 12; ++k) {
                const float a = turn_step(k, 12);
                if (column_at(height, x + 70.0f * std::cos(a), z + 70.0f * std::sin(a)) < kSea) ++water;
            }
            if (water >= 2 && water <= 8) kept.push_back({"", x, z, float(h - kSea), float(h)});
        }
    return pick_coast_spots(std::move(kept), count);
}

std::vector<CoastSpot> pick_coast_spots(std::vector<CoastSpot> kept, uint64_t count) {
    std::stable_sort(kept.begin(), kept.end(),
                     [](const CoastSpot& a, const CoastSpot& b) { return rises_before(a.rise, b.rise); });
    std::vector<CoastSpot> taken;
    for (const CoastSpot& spot : kept) {
        const bool apart = std::all_of(taken.begin(), taken.end(), [&](const CoastSpot& t) {
            const float ex = spot.x - t.x, ez = spot.z - t.z;
            return std::sqrt(ex * ex + ez * ez) > 380.0f;
        });
        if (!apart) continue;
        taken.push_back(spot);
        taken.back().name = fmt::format("coast{:02}", taken.size() - 1);
        if (taken.size() >= count) break;
    }
    return taken;
}

Shot coast_top_view(const ColumnHeight& height, const CoastSpot& spot) {
    const float eye_y = spot.ground + 26.0f, sight = spot.ground + 23.0f;
    float best = -INFINITY, bc = 1.0f, bs = 0.0f;
    for (int k = 0; k < 24; ++k) {
        const float a = turn_step(k, 24), c = std::cos(a), s = std::sin(a);
        float blocked = 500.0f, sum = 0.0f, sum_sq = 0.0f;
        int water = 0;
        for (int i = 1; i <= 50; ++i) {
            const float d = 10.0f * float(i);
            const int32_t hi = column_at(height, spot.x + c * d, spot.z + s * d);
            const float hc = float(std::max(hi, kSea));
            // The sight line falls at 0.6 × tan 10°.
            if (blocked == 500.0f && hc > sight - 0.6f * 0.17632698f * d) blocked = d;
            if (hi < kSea) ++water;
            sum += hc;
            sum_sq += hc * hc;
        }
        const float w = float(water) / 50.0f, mean = sum / 50.0f;
        const float spread = std::sqrt(std::max(sum_sq / 50.0f - mean * mean, 0.0f));
        const float score = 2.0f * std::min(blocked / 500.0f, 1.0f) +
                            std::max(1.0f - 2.0f * std::abs(w - 0.45f), 0.0f) +
                            0.8f * std::min(spread / 14.0f, 1.0f);
        if (score > best) {
            best = score;
            bc = c;
            bs = s;
        }
    }
    Shot shot;
    shot.name = spot.name + "-top";
    shot.eye = {spot.x - 14.0f * bc, eye_y, spot.z - 14.0f * bs};
    // 100 m ahead and 11° down.
    shot.target = {shot.eye[0] + 98.162717f * bc, eye_y - 19.0809f, shot.eye[2] + 98.162717f * bs};
    shot.fov = 66.0f;
    shot.time = facing_time(bc, bs);
    return shot;
}

std::optional<Shot> coast_sea_view(const ColumnHeight& height,
                                   const std::function<bool(int32_t, int32_t, int32_t)>& solid,
                                   const CoastSpot& spot) {
    std::optional<std::array<float, 3>> taken;  // c, s, shore distance
    for (int l = 0; l < 24; ++l) {
        const float a = turn_step(l, 24), c = std::cos(a), s = std::sin(a);
        for (int step = 1; step <= 39; ++step) {
            const float d = 5.0f * float(step);
            if (column_at(height, spot.x + c * d, spot.z + s * d) >= kSea) continue;
            int open = 0;
            for (int i = 0; i < 10; ++i) {
                const float e = d + 14.0f * float(i);
                if (column_at(height, spot.x + c * e, spot.z + s * e) < kSea) ++open;
            }
            if (open >= 9 && (!taken || d < (*taken)[2])) taken = std::array<float, 3>{c, s, d};
            break;
        }
    }
    if (!taken) return std::nullopt;
    const auto [c, s, d] = *taken;
    const float far = d + 110.0f;
    Shot shot;
    shot.eye = {spot.x + c * far - 0.45f * s * far, 13.0f + 0.35f * spot.rise,
                spot.z + s * far + 0.45f * c * far};
    if (solid(base::floor_to<int32_t>(shot.eye[0]), base::floor_to<int32_t>(shot.eye[1]),
              base::floor_to<int32_t>(shot.eye[2])))
        return std::nullopt;
    shot.name = spot.name + "-sea";
    shot.target = {spot.x, 3.0f + 0.45f * spot.rise, spot.z};
    shot.fov = 62.0f;
    const float vx = shot.target[0] - shot.eye[0], vz = shot.target[2] - shot.eye[2];
    const float len = std::sqrt(vx * vx + vz * vz);
    shot.time = len > 0.0f ? facing_time(vx / len, vz / len) : 387.0f;
    return shot;
}

Value coast_entry(const CoastSpot& spot) {
    return Value(Value::Object{{"name", Value(spot.name)},
                               {"x", float_or_null(spot.x)},
                               {"z", float_or_null(spot.z)},
                               {"rise_m", float_or_null(spot.rise)}});
}

std::optional<std::pair<Shot, Value>> relief_landmark_view(const ColumnHeight& height, const Value& landmark,
                                                           uint64_t index) {
    if (!landmark.as_object()) return std::nullopt;
    const auto lx = landmark_number(landmark.find("x")), lz = landmark_number(landmark.find("z")),
               lr = landmark_number(landmark.find("radius_m"));
    if (!lx || !lz || !lr) return std::nullopt;
    const Value* kind_value = landmark.find("kind");
    const std::string kind =
        kind_value && kind_value->as_string() ? *kind_value->as_string() : std::string("mark");
    const float x = float(*lx), z = float(*lz), r = float(*lr);
    const float h0 = float(column_at(height, x, z));
    float rim = h0;
    for (int k = 0; k < 16; ++k) {
        const float a = turn_step(k, 16);
        rim = std::max(rim, float(column_at(height, x + 0.5f * r * std::cos(a), z + 0.5f * r * std::sin(a))));
    }
    float best = -INFINITY, bc = 1.0f, bs = 0.0f, bx = x, bz = z, bh = 0.0f;
    for (int l = 0; l < 16; ++l) {
        const float a = turn_step(l, 16), c = std::cos(a), s = std::sin(a);
        const float px = x + 1.25f * r * c, pz = z + 1.25f * r * s;
        const float hp = float(std::max(column_at(height, px, pz), kSea));
        const float score = -0.02f * (hp - rim);
        if (score > best) {
            best = score;
            bc = c;
            bs = s;
            bx = px;
            bz = pz;
            bh = hp;
        }
    }
    Shot shot;
    shot.name = kind + std::to_string(index);
    shot.eye = {bx, std::max(rim, bh) + 22.0f, bz};
    shot.target = {x, (rim + h0) / 2.0f, z};
    shot.fov = 70.0f;
    shot.time = facing_time(-bc, -bs);
    Value entry(Value::Object{{"name", Value(shot.name)},
                              {"x", finite_or_null(*lx)},
                              {"z", finite_or_null(*lz)},
                              {"radius", float_or_null(r)}});
    return std::pair{std::move(shot), std::move(entry)};
}

std::vector<std::pair<Shot, Value>> relief_landmark_views(const ColumnHeight& height, const Value& survey) {
    std::vector<std::pair<Shot, Value>> out;
    const Value* marks = survey.as_object() ? survey.find("landmarks") : nullptr;
    const Value::Array* list = marks ? marks->as_array() : nullptr;
    if (!list) return out;
    for (size_t j = 0; j < list->size(); ++j)
        if (auto view = relief_landmark_view(height, (*list)[j], j)) out.push_back(std::move(*view));
    return out;
}

std::vector<Shot> hell_view_candidates(const HellColumns& column) {
    struct Candidate {
        float score;
        Shot shot;
    };
    std::vector<Candidate> found;
    for (int zi = -10; zi <= 10; ++zi)
        for (int xi = -10; xi <= 10; ++xi) {
            const int32_t x = 40 * xi, z = 40 * zi;
            const world::HellColumn here = column(x, z);
            if (here.solid || here.lava_column || here.ceiling - here.floor < 30 ||
                here.ceiling <= here.floor || here.lava_level > here.floor)
                continue;
            const float ex = float(x) + 0.5f, ey = float(here.floor + 5), ez = float(z) + 0.5f;
            const int32_t too_high = here.floor + 9;
            for (int k = 0; k < 8; ++k) {
                const float theta = float(k) * 0.125f * base::kTwoPi;
                const float c = std::cos(theta), s = std::sin(theta);
                bool bad = false;
                int falls = 0, lava = 0;
                float open = 0.0f;
                for (int step = 5; step <= 27 && !bad; ++step) {
                    const float d = 5.0f * float(step);
                    for (const float a : {-0.3f, 0.0f, 0.3f}) {
                        const float rx = c * std::cos(a) - s * std::sin(a),
                                    rz = s * std::cos(a) + c * std::sin(a);
                        const world::HellColumn col = column(base::floor_to<int32_t>(ex + rx * d),
                                                             base::floor_to<int32_t>(ez + rz * d));
                        if (a == 0.0f && d < 40.0f && (col.solid || col.floor > too_high)) {
                            bad = true;
                            break;
                        }
                        if (col.lava_column) ++falls;
                        if (!col.solid && col.ceiling > col.floor &&
                            (col.lava_column || col.lava_level > col.floor))
                            ++lava;
                        open += float(std::min(col.ceiling - col.floor, 80));
                    }
                }
                if (bad) continue;
                Candidate cand;
                cand.score = open / 69.0f / 80.0f + std::min(float(falls) / 69.0f * 6.0f, 1.0f) +
                             2.0f * std::min(float(lava) / 69.0f, 0.6f);
                cand.shot.name = fmt::format("hell{}_{}_{}", x, z, k);
                cand.shot.eye = {ex, ey, ez};
                cand.shot.target = {ex + 70.0f * c, float(here.floor - 3), ez + 70.0f * s};
                cand.shot.fov = 70.0f;
                cand.shot.time = 0.0f;
                found.push_back(std::move(cand));
            }
        }
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return rises_before(a.score, b.score); });
    std::vector<Shot> picked;
    for (Candidate& cand : found) {
        const bool apart = std::all_of(picked.begin(), picked.end(), [&](const Shot& p) {
            const float dx = cand.shot.eye[0] - p.eye[0], dy = cand.shot.eye[1] - p.eye[1],
                        dz = cand.shot.eye[2] - p.eye[2];
            return std::sqrt(dx * dx + dy * dy + dz * dz) > 160.0f;
        });
        if (!apart) continue;
        picked.push_back(std::move(cand.shot));
        if (picked.size() == 12) break;
    }
    return picked;
}

std::vector<float> parse_number_list(std::string_view text) {
    std::vector<float> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        std::string piece(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        const auto first = piece.find_first_not_of(" \t\r\n\f\v");
        const auto last = piece.find_last_not_of(" \t\r\n\f\v");
        piece = first == std::string::npos ? std::string() : piece.substr(first, last - first + 1);
        if (!piece.empty()) {
            char* end = nullptr;
            const float v = std::strtof(piece.c_str(), &end);
            // Decimal text only: no hexadecimal floats, and the whole piece must read.
            const bool hex = piece.find_first_of("xX") != std::string::npos;
            if (end == piece.c_str() + piece.size() && !hex) out.push_back(v);
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

std::vector<float> sample_profile_heights(const std::function<float(float x, float z)>& ground, float x0,
                                          float z0, float x1, float z1, float n) {
    // The sample count is a typed number; a hundred thousand heights is more than any profile needs.
    const float capped = std::min(std::max(n, 2.0f), 100000.0f);
    const uint32_t count = std::isnan(n) ? 2u : uint32_t(capped);
    std::vector<float> out;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const float t = float(i) / float(count - 1);
        out.push_back(ground(x0 + (x1 - x0) * t, z0 + (z1 - z0) * t));
    }
    return out;
}

std::optional<std::array<int32_t, 2>> survey_town(uint64_t world_seed, std::array<float, 3> spawn) {
    const int32_t sx = base::saturating_cast<int32_t>(spawn[0]),
                  sz = base::saturating_cast<int32_t>(spawn[2]);
    if (world::settlements_enabled(world_seed)) {
        const auto centre = world::settlement_centre(world_seed);
        if (centre && std::abs(int64_t(centre->first) - sx) <= 199 &&
            std::abs(int64_t(centre->second) - sz) <= 199)
            return std::array<int32_t, 2>{centre->first, centre->second};
        return std::nullopt;
    }
    const auto site = world::settlement_site_in_cell(world_seed, base::floor_div<int32_t>(sx, 128),
                                                     base::floor_div<int32_t>(sz, 128));
    if (!site) return std::nullopt;
    return std::array<int32_t, 2>{site->first, site->second};
}

Value showcase_survey(const SurveyInputs& in) {
    Value::Object o;
    o.emplace("seed", Value(in.probe_seed));
    o.emplace("spawn", view_triple(in.spawn));
    const auto town = survey_town(in.world_seed, in.spawn);
    o.emplace("town", town ? Value(Value::Array{Value((*town)[0]), Value((*town)[1])}) : Value(nullptr));
    const auto square = world::settlement_info(in.probe_seed);
    o.emplace("town_square", square ? Value(Value::Array{Value((*square)[0]), Value((*square)[1]),
                                                         Value((*square)[2]), Value((*square)[3])})
                                    : Value(nullptr));
    o.emplace("spawn_ground", float_or_null(in.ground(in.spawn[0], in.spawn[2])));
    if (town) {
        Value::Array grid;
        for (int j = -12; j <= 12; ++j)
            for (int i = -12; i <= 12; ++i) {
                const float h = in.ground(float((*town)[0] + 8 * i), float((*town)[1] + 8 * j));
                grid.push_back(Value(base::saturating_cast<int64_t>(h)));
            }
        o.emplace("town_grid_8m", Value(std::move(grid)));
    }
    if (in.profile) {
        const std::vector<float> p = parse_number_list(*in.profile);
        if (p.size() == 5) {
            Value::Array heights;
            for (float h : sample_profile_heights(in.ground, p[0], p[1], p[2], p[3], p[4]))
                heights.push_back(float_or_null(h));
            o.emplace("profile", Value(std::move(heights)));
        }
    }
    return Value(std::move(o));
}

}  // namespace mf::probe
