#include "save/map.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "absl/container/flat_hash_set.h"
#include "base/num.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"

namespace mf::save {
namespace {

constexpr uint64_t kAll = ~uint64_t{0};

// The low 7 bits of v as a signed number, −64..63.
int32_t fold(int32_t v) {
    return ((v & 127) ^ 64) - 64;
}

}  // namespace

TileKey tile_key(uint64_t seed, int32_t tx, int32_t tz) {
    if (world::world_kind_of_seed(seed) == world::WorldKind::Biomes && !world::map_limit_enabled(seed))
        return {fold(tx), fold(tz)};
    return {tx, tz};
}

std::string encode_tile_bits(const TileBits& bits) {
    if (std::all_of(bits.begin(), bits.end(), [](uint64_t w) { return w == kAll; })) return "full";
    std::string out;
    out.reserve(1024);
    for (uint64_t w : bits)
        fmt::format_to(std::back_inserter(out), "{:016x}", w);
    return out;
}

TileBits decode_tile_bits(std::string_view text) {
    TileBits bits{};
    if (text == "full") {
        bits.fill(kAll);
        return bits;
    }
    for (size_t i = 0; i < 64 && i * 16 < text.size(); ++i) {
        std::string_view group = text.substr(i * 16, 16);
        if (!group.empty() && group.front() == '+') group.remove_prefix(1);
        uint64_t w = 0;
        const auto r = std::from_chars(group.data(), group.data() + group.size(), w, 16);
        bits[i] = r.ec == std::errc() && r.ptr == group.data() + group.size() && !group.empty() ? w : 0;
    }
    return bits;
}

float reveal_radius(float y, bool flying) {
    float r0 = 150.0f + 3.0f * std::max(y - 3.0f, 0.0f);
    if (flying) r0 = r0 * 1.35f + 60.0f;
    return std::clamp(r0, 120.0f, 640.0f);
}

void update_map_survey(MapState& state, float x, float y, float z, float radius) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    if (const auto& last = state.last_reveal) {
        const float dx = last->x - x;
        const float dz = last->z - z;
        if (dx * dx + dz * dz < 4.0f && std::fabs(last->radius - radius) < 4.0f) return;
    }
    state.last_reveal = LastReveal{x, z, radius};

    const float h = radius * 0.5f;
    const float h2 = h * h;
    const int64_t r = base::saturating_cast<int32_t>(std::ceil(h));
    const int64_t cx = base::floor_to<int32_t>(x * 0.5f);
    const int64_t cz = base::floor_to<int32_t>(z * 0.5f);

    absl::flat_hash_set<TileKey> changed;
    for (int64_t dz = -r; dz <= r; ++dz) {
        const float fdz = static_cast<float>(dz);
        if (fdz * fdz > h2) continue;
        const int64_t w = base::saturating_cast<int32_t>(std::sqrt(std::max(h2 - fdz * fdz, 0.0f)));
        const int64_t row = cz + dz;
        const int64_t tz = base::floor_div<int64_t>(row, 64);
        const size_t word = static_cast<size_t>(row - 64 * tz);
        for (int64_t col = cx - w; col <= cx + w;) {
            const int64_t tx = base::floor_div<int64_t>(col, 64);
            const int64_t end = std::min(64 * tx + 63, cx + w);
            const int64_t n = end - col + 1;
            const uint64_t mask = n >= 64 ? kAll : ((uint64_t{1} << n) - 1) << (col - 64 * tx);
            const TileKey key = tile_key(state.seed, static_cast<int32_t>(tx), static_cast<int32_t>(tz));
            auto [it, fresh] = state.tiles.try_emplace(key);
            if (fresh) it->second.fill(0);
            uint64_t& bits = it->second[word];
            if (mask & ~bits) {
                bits |= mask;
                changed.insert(key);
            }
            col = end + 1;
        }
    }
    for (const TileKey& key : changed) {
        ++state.revisions[key];
        request_map_tile(state, key.first, key.second);
    }
}

void request_map_tile(MapState& state, int32_t tx, int32_t tz) {
    state.survey.request_map_tile(tx, tz);
}

bool is_cell_explored(const MapState& state, int32_t cx, int32_t cz) {
    const int32_t tx = base::floor_div(cx, 64);
    const int32_t tz = base::floor_div(cz, 64);
    const auto it = state.tiles.find(tile_key(state.seed, tx, tz));
    if (it == state.tiles.end()) return false;
    return (it->second[static_cast<size_t>(cz - 64 * tz)] >> (cx - 64 * tx)) & 1;
}

namespace {

struct LandmarkKind {
    std::string_view name;
    std::string_view icon;
};
constexpr std::array<LandmarkKind, 8> kLandmarks = {{{"Titan Tablelands", "peak"},
                                                     {"The Abyss", "cave"},
                                                     {"The Cataract", "water"},
                                                     {"Needle Forest", "peak"},
                                                     {"Great Rift", "cave"},
                                                     {"Caldera", "peak"},
                                                     {"Sky Arches", "star"},
                                                     {"Cascade Terraces", "water"}}};

}  // namespace

std::string_view landmark_english_name(uint8_t kind) {
    return kind < kLandmarks.size() ? kLandmarks[kind].name : std::string_view();
}

std::string_view landmark_icon(uint8_t kind) {
    return kind < kLandmarks.size() ? kLandmarks[kind].icon : std::string_view();
}

std::vector<std::string> discover_landmarks(MapState& state, float x, float, float z, float radius,
                                            LandmarkNamer name_of) {
    std::vector<std::string> found;
    if (const auto& last = state.landmark_check) {
        const float dx = x - last->first;
        const float dz = z - last->second;
        if (dx * dx + dz * dz < 576.0f) return found;
    }
    state.landmark_check = {x, z};
    if (world::world_kind_of_seed(state.seed) != world::WorldKind::Biomes) return found;
    // Worlds without extreme relief (structures off) have no landmarks.
    if (!world::extreme_relief_allowed(state.seed)) return found;
    for (const world::ExtremeFeature& f : world::extreme_relief_layout(state.seed).features) {
        const float fdx = f.centre_x - x;
        const float fdz = f.centre_z - z;
        if (!(2.0f * f.radius + 2.2f * radius > std::sqrt(fdx * fdx + fdz * fdz))) continue;
        const auto kind = static_cast<uint8_t>(f.kind);
        std::string display = name_of ? name_of(kind) : std::string(landmark_english_name(kind));
        const std::string_view english = landmark_english_name(kind);
        const std::string_view icon = landmark_icon(kind);
        const bool known = std::any_of(state.markers.begin(), state.markers.end(), [&](const Marker& m) {
            const float mx = m.x - f.centre_x;
            const float mz = m.z - f.centre_z;
            return f.radius * 0.5f > std::sqrt(mx * mx + mz * mz) &&
                   (m.label == display || m.label == english || m.icon == icon);
        });
        if (known) continue;
        // The landmark's survey must not hold back the player's own next reveal.
        const std::optional<LastReveal> player_reveal = state.last_reveal;
        update_map_survey(state, f.centre_x, 0.0f, f.centre_z, 0.8f * f.radius);
        state.last_reveal = player_reveal;
        state.markers.push_back({f.centre_x, f.centre_z, std::string(icon), display});
        found.push_back(std::move(display));
    }
    return found;
}

bool tile_bits_any(const TileBits& bits) {
    return std::any_of(bits.begin(), bits.end(), [](uint64_t w) { return w != 0; });
}

MapSave map_state_snapshot(const MapState& state) {
    MapSave save;
    for (const auto& [key, bits] : state.tiles) {
        if (!tile_bits_any(bits)) continue;
        save.tiles.push_back({key.first, key.second, encode_tile_bits(bits)});
    }
    std::sort(save.tiles.begin(), save.tiles.end(),
              [](const TileSave& a, const TileSave& b) { return std::tie(a.z, a.x) < std::tie(b.z, b.x); });
    save.markers = state.markers;
    save.route = state.route;
    return save;
}

void map_state_restore(MapState& state, const MapSave& save) {
    state.tiles.clear();
    state.revisions.clear();
    state.last_reveal.reset();
    state.landmark_check.reset();
    for (const TileSave& tile : save.tiles) {
        const TileKey key{tile.x, tile.z};
        state.tiles.insert_or_assign(key, decode_tile_bits(tile.bits));
        state.revisions[key] = 1;
    }
    state.markers = save.markers;
    state.route.reset();
    if (save.route && std::isfinite((*save.route)[0]) && std::isfinite((*save.route)[1]))
        state.route = save.route;
}

}  // namespace mf::save
