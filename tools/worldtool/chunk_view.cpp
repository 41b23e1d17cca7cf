#include "chunk_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/files.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/decor/flora_placement.h"
#include "world/mesh/chunk_build.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::tools {
namespace {

using mf::world::Block;
using mf::world::Chunk;
using mf::world::MeshBuffers;

void append_object(std::string& out, const char* name, const MeshBuffers& mesh, std::size_t& first_vertex) {
    out += fmt::format("o {}\n", name);
    for (const auto& v : mesh.vertices) {
        out += fmt::format("v {} {} {}\nvn {} {} {}\nvt {} {}\n", v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v);
    }
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const std::size_t a = first_vertex + mesh.indices[i] + 1;
        const std::size_t b = first_vertex + mesh.indices[i + 1] + 1;
        const std::size_t c = first_vertex + mesh.indices[i + 2] + 1;
        out += fmt::format("f {0}/{0}/{0} {1}/{1}/{1} {2}/{2}/{2}\n", a, b, c);
    }
    first_vertex += mesh.vertices.size();
}

std::array<uint8_t, 3> rgb(uint32_t c) {
    return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
            static_cast<uint8_t>((c >> 16) & 0xFF)};
}

constexpr std::array<uint8_t, 3> kSky = {0xBF, 0xDF, 0xFF};
constexpr std::array<uint8_t, 3> kCaveAir = {0x1C, 0x18, 0x16};
constexpr std::array<uint8_t, 3> kStandingFlora = {0x30, 0xE0, 0x40};
constexpr std::array<uint8_t, 3> kHangingFlora = {0xF0, 0x40, 0xF0};

void put_block_pixel(RgbImage& image, int32_t col, int32_t row, int32_t s,
                     const std::array<uint8_t, 3>& color) {
    if (col < 0 || row < 0 || (col + 1) * s > image.width || (row + 1) * s > image.height) return;
    for (int32_t dy = 0; dy < s; ++dy) {
        for (int32_t dx = 0; dx < s; ++dx) {
            const std::size_t p = (static_cast<std::size_t>(row * s + dy) * image.width +
                                   static_cast<std::size_t>(col * s + dx)) *
                                  3;
            image.pixels[p] = color[0];
            image.pixels[p + 1] = color[1];
            image.pixels[p + 2] = color[2];
        }
    }
}

// Flora props standing in or hanging through the cut, drawn over the blocks.
int64_t draw_flora(const SliceRequest& request, int32_t z, int32_t y_max, RgbImage& image) {
    int64_t drawn = 0;
    const int32_t x0 = request.cx0 * world::kChunkSize;
    const int32_t x1 = x0 + request.count * world::kChunkSize;
    const int32_t cz = base::floor_div(z, 12);
    for (int32_t cx = base::floor_div(x0, 12); cx <= base::floor_div(x1 - 1, 12); ++cx) {
        for (const world::FloraProp& p : world::generate_flora_tile(request.seed, cx, cz)) {
            const int32_t px = base::floor_to<int32_t>(p.x);
            if (base::floor_to<int32_t>(p.z) != z || px < x0 || px >= x1) continue;
            ++drawn;
            const int32_t lo = p.hanging ? base::floor_to<int32_t>(p.y) : p.level;
            const int32_t hi = p.hanging ? p.level - 2 : p.level + p.height_blocks - 1;
            for (int32_t y = lo; y <= hi; ++y)
                put_block_pixel(image, px - x0, y_max - y, request.scale,
                                p.hanging ? kHangingFlora : kStandingFlora);
        }
    }
    return drawn;
}

}  // namespace

Result<MeshCounts> write_chunk_obj(uint64_t seed, world::ForestGenerator forest, int32_t cx, int32_t cz,
                                   const std::string& path) {
    const Chunk chunk = world::generate_chunk(seed, forest, cx, cz);
    const world::BuiltChunk built = world::build_chunk(seed, cx, cz, chunk);

    std::string text = fmt::format("# chunk ({}, {}) of seed {}\n", cx, cz, seed);
    std::size_t first = 0;
    append_object(text, "terrain", built.terrain, first);
    append_object(text, "water", built.water, first);
    append_object(text, "glass", built.glass, first);
    append_object(text, "decoration", built.decoration, first);
    auto written = base::write_file_atomic(
        path, [&text](base::json::Sink& sink) -> Result<void> { return sink.write(text); });
    if (!written) return std::unexpected(std::move(written.error()));
    return MeshCounts{built.terrain.indices.size() / 3, built.water.indices.size() / 3,
                      built.glass.indices.size() / 3, built.decoration.indices.size() / 3};
}

RgbImage draw_chunk_slice(const SliceRequest& request, SliceStats& stats) {
    std::vector<Chunk> chunks;
    chunks.reserve(static_cast<std::size_t>(request.count));
    for (int32_t i = 0; i < request.count; ++i)
        chunks.push_back(world::generate_chunk(request.seed, request.forest, request.cx0 + i, request.cz));

    const int32_t z = request.z.value_or(request.cz * world::kChunkSize + world::kChunkSize / 2);
    int32_t top = world::kMinY;
    for (const auto& c : chunks)
        top = std::max(top, c.top_y);
    stats.y_min = world::kMinY;
    stats.y_max = std::min(top + 4, world::kMaxY);

    const int32_t columns = request.count * world::kChunkSize;
    const int32_t levels = stats.y_max - stats.y_min + 1;
    const int32_t s = request.scale;
    RgbImage image;
    image.width = columns * s;
    image.height = levels * s;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);

    for (int32_t col = 0; col < columns; ++col) {
        const Chunk& chunk = chunks[static_cast<std::size_t>(col / world::kChunkSize)];
        const int32_t x = request.cx0 * world::kChunkSize + col;
        const int32_t surface = chunk.height_at(x, z).value_or(world::kMinY);
        for (int32_t y = stats.y_min; y <= stats.y_max; ++y) {
            const Block b = chunk.block_at({x, y, z});
            std::array<uint8_t, 3> color;
            if (b == Block::Air) {
                color = y >= surface ? kSky : kCaveAir;
                if (y < surface) ++stats.cave_air;
            } else {
                color = rgb(world::block_color(b));
                if (b == Block::Water)
                    ++stats.water;
                else if (b == Block::Leaves || b == Block::GoldLeaves)
                    ++stats.leaves;
                else if (world::is_solid(b))
                    ++stats.solid;
            }
            const int32_t row = (stats.y_max - y) * s;
            for (int32_t dy = 0; dy < s; ++dy) {
                for (int32_t dx = 0; dx < s; ++dx) {
                    const std::size_t p = (static_cast<std::size_t>(row + dy) * image.width +
                                           static_cast<std::size_t>(col * s + dx)) *
                                          3;
                    image.pixels[p] = color[0];
                    image.pixels[p + 1] = color[1];
                    image.pixels[p + 2] = color[2];
                }
            }
        }
    }
    if (world::world_kind_of_seed(request.seed) == world::WorldKind::Hell)
        stats.flora = draw_flora(request, z, stats.y_max, image);
    return image;
}

}  // namespace mf::tools
