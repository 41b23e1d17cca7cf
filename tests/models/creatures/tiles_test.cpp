#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "models/helpers.h"
#include "modelgen.h"
#include "models/embedded_data.h"
#include "models/creatures/legion_tiles.h"

namespace mf::models {
namespace {

using test::Bytes;

// An "MFLT" archive holding the given payloads.
Bytes tile_archive(const std::vector<std::vector<uint8_t>>& payloads) {
    Bytes a;
    a.text("MFLT");
    a.u32(uint32_t(payloads.size()));
    uint32_t offset = 8 + 8 * uint32_t(payloads.size());
    for (const auto& p : payloads) {
        a.u32(offset);
        a.u32(uint32_t(p.size()));
        offset += uint32_t(p.size());
    }
    for (const auto& p : payloads)
        for (uint8_t b : p)
            a.b.push_back(std::byte(b));
    return a;
}

std::vector<uint8_t> solid_png(uint32_t edge, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> px(size_t(edge) * edge * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return modelgen::encode_png_rgba(px, edge, edge);
}

std::vector<uint8_t> rgb_png(uint8_t v) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 512;
    image.height = 512;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> px(512 * 512 * 3, v);
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// Waits (without a time limit that depends on speed) until the loader has queued `n` tiles.
void wait_ready(LegionTileState& s, size_t n) {
    while (s.ready_count() < n)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(TileArchive, ReadsTilesOnlyInsideTheArchive) {
    const Bytes archive =
        tile_archive({solid_png(512, 10, 20, 30, 40), {1, 2, 3}, solid_png(256, 1, 1, 1, 1), rgb_png(90)});
    const auto chain = read_legion_tile_from(archive.b, 0);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->size(), 1398100u);
    EXPECT_EQ((*chain)[chain->size() - 4], 10);  // a solid colour stays itself down the chain
    EXPECT_EQ((*chain)[chain->size() - 1], 40);
    EXPECT_FALSE(read_legion_tile_from(archive.b, 1));  // not a PNG
    EXPECT_FALSE(read_legion_tile_from(archive.b, 2));  // not 512 x 512
    const auto rgb = read_legion_tile_from(archive.b, 3);
    ASSERT_TRUE(rgb);
    for (size_t i = 3; i < rgb->size(); i += 4)
        ASSERT_EQ((*rgb)[i], 255) << i;
    EXPECT_FALSE(read_legion_tile_from(archive.b, 4));  // beyond the count
    EXPECT_FALSE(read_legion_tile_from(archive.b, 0xFFFFFFFFu));

    Bytes past = archive;  // tile 0's length pushed past the end
    past.b[12] = std::byte{0xFF};
    past.b[13] = std::byte{0xFF};
    EXPECT_FALSE(read_legion_tile_from(past.b, 0));
    Bytes wrap = archive;  // offset + length wrapping 32 bits
    for (int k = 8; k < 16; ++k)
        wrap.b[size_t(k)] = std::byte{0xFF};
    EXPECT_FALSE(read_legion_tile_from(wrap.b, 0));
    Bytes big_count;  // a count larger than the index present
    big_count.text("MFLT");
    big_count.u32(1000);
    EXPECT_FALSE(read_legion_tile_from(big_count.b, 500));
    EXPECT_FALSE(read_legion_tile_from(std::span<const std::byte>(archive.b.data(), 6), 0));
    EXPECT_FALSE(
        read_legion_tile_from(std::span<const std::byte>(archive.b.data(), archive.b.size() - 1), 3));
}

TEST(TileArchive, MipLevelsAverageInLinearLight) {
    std::vector<uint8_t> px(512 * 512 * 4);
    for (size_t p = 0; p < 512 * 512; ++p) {  // columns alternate 0 and 255
        const uint8_t v = (p % 2) ? 255 : 0;
        px[p * 4] = px[p * 4 + 1] = px[p * 4 + 2] = px[p * 4 + 3] = v;
    }
    const auto chain = build_tile_mip_chain(px);
    ASSERT_EQ(chain.size(), 1398100u);
    const size_t level1 = 512 * 512 * 4;
    EXPECT_EQ(chain[level1], 188);      // the sRGB encoding of half the light
    EXPECT_EQ(chain[level1 + 3], 128);  // 127.5 rounds away from zero
    EXPECT_EQ(chain[chain.size() - 4], 188);
}

TEST(TileArchive, EmbeddedTilesDecode) {
    for (uint32_t t : {0u, 1342u}) {
        const auto chain = read_legion_tile(t);
        ASSERT_TRUE(chain) << t;
        EXPECT_EQ(chain->size(), legion_tile_chain_bytes);
    }
    EXPECT_FALSE(read_legion_tile(1343));
}

TEST(TileArchive, EmbeddedRangesMatchTheWholeArchive) {
    const uint64_t size = embedded_legion_tiles_size();
    const auto whole = embedded_legion_tiles_range(0, size);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), size);
    // The archive as written: its magic, and a PNG signature at the start of every tile's payload.
    const auto byte_at = [&](uint64_t at) { return uint8_t((*whole)[at]); };
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(whole->data()), 4), "MFLT");
    uint32_t count = 0;
    std::memcpy(&count, whole->data() + 4, 4);
    ASSERT_EQ(count, 1343u);
    for (uint32_t t = 0; t < count; ++t) {
        uint32_t offset = 0;
        std::memcpy(&offset, whole->data() + 8 + 8 * size_t(t), 4);
        ASSERT_LT(uint64_t(offset) + 8, size) << t;
        ASSERT_EQ(byte_at(offset), 0x89) << t;
        ASSERT_EQ(byte_at(offset + 1), 'P') << t;
        ASSERT_EQ(byte_at(offset + 3), 'G') << t;
    }
    // Ranges inside the first piece, across the inflater's pieces and packed slices, and at the end.
    const std::pair<uint64_t, uint64_t> ranges[] = {
        {0, 8}, {5, 1}, {131071, 3}, {1000003, 2500001}, {size / 2, 7}, {size - 5, 5}, {size, 0}};
    for (const auto& [offset, length] : ranges) {
        const auto part = embedded_legion_tiles_range(offset, length);
        ASSERT_TRUE(part) << offset;
        ASSERT_EQ(part->size(), length) << offset;
        EXPECT_TRUE(std::equal(part->begin(), part->end(), whole->begin() + std::ptrdiff_t(offset))) << offset;
    }
    EXPECT_FALSE(embedded_legion_tiles_range(size - 5, 6));
    EXPECT_FALSE(embedded_legion_tiles_range(size + 1, 0));
}

// Tile t decodes to a chain filled with t; tile 13 does not decode.
LegionTileState::Reader quick_reader() {
    return [](uint32_t t) -> std::optional<std::vector<uint8_t>> {
        if (t == 13) return std::nullopt;
        return std::vector<uint8_t>(legion_tile_chain_bytes, uint8_t(t));
    };
}

TEST(TileSlots, ClaimLoadTakeAndCommit) {
    LegionTileState s(quick_reader());
    EXPECT_FALSE(s.slot(5).resident);
    EXPECT_FALSE(s.slot(5).resident);  // loading: nothing more queued
    for (uint32_t t : {6u, 7u, 13u, 8u, 9u})
        EXPECT_FALSE(s.slot(t).resident);
    wait_ready(s, 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s.ready_count(), 6u);  // tile 5 was queued once

    const auto first = s.take_ready(4);
    ASSERT_EQ(first.size(), 4u);  // the four oldest, in request order
    EXPECT_EQ(first[0].tile, 5u);
    EXPECT_EQ(first[0].slot, 0u);
    EXPECT_EQ(first[1].chain[0], 6);
    EXPECT_EQ(first[3].tile, 13u);
    EXPECT_EQ(first[3].chain, std::vector<uint8_t>(legion_tile_chain_bytes, 0x80));  // undecodable: grey
    const auto second = s.take_ready(4);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].tile, 9u);
    EXPECT_EQ(second[1].slot, 5u);
    EXPECT_TRUE(s.take_ready(4).empty());

    EXPECT_FALSE(s.slot(5).resident);  // taken but not yet committed
    for (const auto& r : first)
        s.commit(r.slot, r.tile);
    EXPECT_EQ(s.slot(5).code, 512u);
    EXPECT_TRUE(s.slot(13).resident);
    EXPECT_EQ(s.slot(13).code, 515u);
    EXPECT_EQ(s.stats().resident, 4u);
    EXPECT_EQ(s.stats().loads, 4u);
    s.commit(4, 99);  // slot 4 holds tile 8: only its pending flag clears
    EXPECT_EQ(s.stats().loads, 4u);
    EXPECT_FALSE(s.slot(99).resident);

    EXPECT_FALSE(s.slot(1000).resident);
    EXPECT_EQ(s.table_size(), 1001u);
}

TEST(TileSlots, FullSlotsEvictTheOldestSlotNotAskedForRecently) {
    LegionTileState s(quick_reader());
    for (uint32_t t = 0; t < legion_tile_slots; ++t)
        s.slot(100 + t);
    EXPECT_FALSE(s.slot(400).resident);  // every slot pending: refused, not queued
    wait_ready(s, legion_tile_slots);
    for (const auto& r : s.take_ready(legion_tile_slots)) {
        ASSERT_EQ(r.slot, r.tile - 100);  // the first 96 tiles take slots in order
        s.commit(r.slot, r.tile);
    }
    // Frame 5: ask for slots 7 and 3; frame 6: slot 7 again; then on to frame 9, where slot 7 was
    // asked for exactly three frames ago and must not be taken.
    ASSERT_TRUE(s.slot(107).resident);
    ASSERT_TRUE(s.slot(103).resident);
    s.take_ready(0);
    ASSERT_TRUE(s.slot(107).resident);
    for (int f = 0; f < 3; ++f)
        s.take_ready(0);
    uint32_t evictions = 0;
    for (uint32_t k = 0; k < legion_tile_slots; ++k) {
        const uint32_t before = s.stats().resident;
        EXPECT_FALSE(s.slot(500 + k).resident);
        if (s.stats().resident < before) ++evictions;
    }
    // 95 claims evict one resident tile each; the 96th finds every slot pending or recent.
    EXPECT_EQ(evictions, legion_tile_slots - 1);
    EXPECT_TRUE(s.slot(107).resident);
    EXPECT_FALSE(s.slot(103).resident);
    EXPECT_FALSE(s.slot(100).resident);
    wait_ready(s, legion_tile_slots - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto claimed = s.take_ready(legion_tile_slots);
    ASSERT_EQ(claimed.size(), legion_tile_slots - 1);
    EXPECT_EQ(claimed[0].slot, 0u);  // oldest, lowest index first
    EXPECT_EQ(claimed[1].slot, 1u);
    EXPECT_EQ(claimed.back().slot, 3u);  // asked for at frame 5, after the never-asked ones
    for (const auto& r : claimed)
        EXPECT_NE(r.slot, 7u);
}

}  // namespace
}  // namespace mf::models
