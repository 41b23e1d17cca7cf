#include "relief_tools.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "audio/place_sounds.h"
#include "base/json.h"
#include "base/num.h"
#include "png_write.h"
#include "world/gen/maps/map_survey.h"
#include "world/gen/surveys/extreme_relief_stats.h"
#include "world/gen/waters/crevasse_falls.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/seeds/world_kind.h"
#include "world/water/crevasse.h"

namespace mf::tools {

using base::json::Value;

int run_map(uint64_t seed, int32_t x0, int32_t z0, int32_t tiles, const std::string& out) {
    world::register_world_kind(seed, world::WorldKind::Biomes);
    const int32_t tx0 = base::floor_div(x0, world::kMapTileBlocks);
    const int32_t tz0 = base::floor_div(z0, world::kMapTileBlocks);
    const int32_t side = tiles * world::kMapTilePixels;
    RgbImage image{side, side, std::vector<uint8_t>(static_cast<std::size_t>(side) * side * 3, 0)};
    world::MapSurveyState state(seed);
    int32_t missing = tiles * tiles;
    for (int32_t j = 0; j < tiles; ++j)
        for (int32_t i = 0; i < tiles; ++i)
            state.request_map_tile(tx0 + i, tz0 + j);
    while (missing > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        missing = 0;
        for (int32_t j = 0; j < tiles; ++j) {
            for (int32_t i = 0; i < tiles; ++i) {
                const world::SharedMapTile tile = state.map_tile_at(tx0 + i, tz0 + j);
                if (!tile) {
                    ++missing;
                    continue;
                }
                for (int32_t r = 0; r < world::kMapTilePixels; ++r) {
                    for (int32_t q = 0; q < world::kMapTilePixels; ++q) {
                        const auto& p = (*tile)[static_cast<std::size_t>(r * world::kMapTilePixels + q)];
                        const std::size_t at =
                            (static_cast<std::size_t>(j * world::kMapTilePixels + r) * side +
                             static_cast<std::size_t>(i * world::kMapTilePixels + q)) *
                            3;
                        image.pixels[at] = p[0];
                        image.pixels[at + 1] = p[1];
                        image.pixels[at + 2] = p[2];
                    }
                }
            }
        }
    }
    if (auto written = write_png(image, out); !written) {
        std::fprintf(stderr, "worldtool: %s\n", written.error().message().c_str());
        return 1;
    }
    std::printf("wrote %s (%d x %d tiles from tile %d %d)\n", out.c_str(), tiles, tiles, tx0, tz0);
    return 0;
}

int run_features(uint64_t seed, int32_t radius, bool stats) {
    world::register_world_kind(seed, world::WorldKind::Biomes);
    Value::Object root;
    Value::Array features;
    for (const world::ExtremeFeature& f : world::extreme_relief_layout(seed).features) {
        Value::Object o;
        o["kind"] = std::string(world::extreme_kind_info(f.kind).slug);
        o["forced"] = f.forced;
        o["x"] = static_cast<double>(f.centre_x);
        o["z"] = static_cast<double>(f.centre_z);
        o["radius_m"] = static_cast<int64_t>(std::lround(f.radius));
        o["dir_x"] = static_cast<double>(f.dir_x);
        o["dir_z"] = static_cast<double>(f.dir_z);
        o["pillars"] = f.pillars.size();
        o["falls"] = f.falls.size();
        o["arches"] = f.arches.size();
        o["floating_islands"] = f.floating_islands.size();
        if (stats) o["heights"] = world::extreme_relief_heights(seed, f);
        features.emplace_back(std::move(o));
    }
    root["features"] = std::move(features);
    Value::Array crevasses;
    const int32_t t = radius / 448 + 1;
    for (int32_t tz = -t; tz <= t; ++tz) {
        for (int32_t tx = -t; tx <= t; ++tx) {
            const auto tile = world::crevasse_tile(seed, tx, tz);
            if (!tile) continue;
            const world::Crevasse& c = tile->main;
            Value::Object o;
            o["x"] = static_cast<double>(c.centre_x);
            o["z"] = static_cast<double>(c.centre_z);
            o["dir_x"] = static_cast<double>(c.dir_x);
            o["dir_z"] = static_cast<double>(c.dir_z);
            o["great"] = c.great;
            o["length"] = static_cast<double>(c.length);
            o["half_width"] = static_cast<double>(c.half_width);
            o["floor"] = world::crevasse_floor(c, seed, c).first;
            crevasses.emplace_back(std::move(o));
        }
    }
    root["crevasses"] = std::move(crevasses);
    Value::Array crossings;
    for (const auto& [x, z] : world::crevasse_river_crossings(seed, 0, 0, radius))
        crossings.emplace_back(Value::Array{x, z});
    root["river_crossings"] = std::move(crossings);
    if (const auto fall = world::nearest_extreme_fall(seed, 0.0f, 0.0f)) {
        Value::Object o;
        o["x"] = static_cast<double>(fall->fall.start_x);
        o["z"] = static_cast<double>(fall->fall.start_z);
        o["distance"] = static_cast<double>(fall->distance);
        root["nearest_fall"] = std::move(o);
    }
    std::printf("%s\n", base::json::to_pretty(Value(std::move(root))).c_str());
    return 0;
}

int run_sounds(uint64_t seed, float x, float y, float z) {
    world::register_world_kind(seed, world::WorldKind::Biomes);
    audio::PlaceSounds sounds;
    sounds.request({seed, true, x, y, z});
    for (;;) {
        if (const auto reply = sounds.poll()) {
            for (const auto& [loop, volume] : *reply)
                std::printf("%.*s %.3f\n", static_cast<int>(loop.size()), loop.data(), volume);
            if (reply->empty()) std::printf("(no loops)\n");
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace mf::tools
