#include "diag/memory.h"

#include <gtest/gtest.h>

#include "diag/alloc.h"

namespace {

using namespace mf::diag;

MemorySnapshot sample_snapshot() {
    MemorySnapshot s;
    s.working_set = 812ull << 20;
    s.peak_working_set = 900ull << 20;
    s.commit = 950ull << 20;
    s.total_phys = 16384ull << 20;
    s.avail_phys = (4000ull << 20) + 12345;
    s.heap_live = 640ull << 20;
    s.heap_peak = 700ull << 20;
    s.gpu_allocations = 1432;
    s.gpu_live = 512ull << 20;
    return s;
}

TEST(MemorySnapshotJson, SortedKeysAndNullsForWhatIsNotKnown) {
    set_heap_counting(false);
    MemorySnapshot s = sample_snapshot();
    s.gauges = {{"meshes", 7}, {"chunks", 3}};
    EXPECT_EQ(
        memory_snapshot_json(s),
        "{\"commit_mib\":950,\"gauges\":{\"chunks\":3,\"meshes\":7},\"heap_mib\":null,\"heap_peak_mib\":null,"
        "\"peak_working_set_mib\":900,\"system_free_mib\":4000,\"vk_allocations\":1432,\"vk_mib\":512,"
        "\"vram_budget_mib\":null,\"vram_from_driver\":null,\"vram_usage_mib\":null,\"working_set_mib\":"
        "812}");

    set_heap_counting(true);
    s.gauges.clear();
    s.vram = VramSample{1800ull << 20, 6144ull << 20, 0, 0, 0, true};
    EXPECT_EQ(memory_snapshot_json(s),
              "{\"commit_mib\":950,\"gauges\":{},\"heap_mib\":640,\"heap_peak_mib\":700,"
              "\"peak_working_set_mib\":900,\"system_free_mib\":4000,\"vk_allocations\":1432,\"vk_mib\":512,"
              "\"vram_budget_mib\":6144,\"vram_from_driver\":true,\"vram_usage_mib\":1800,\"working_set_"
              "mib\":812}");
    set_heap_counting(false);
}

TEST(MemorySummary, OneLineWithTheOptionalVramPart) {
    MemorySnapshot s = sample_snapshot();
    s.gauges = {{"chunks", 120}, {"mesh_mib", 42}};
    EXPECT_EQ(memory_summary_text(s),
              "[memory] working set 812 MiB (peak 900), commit 950 MiB, heap 640 MiB, system free 4000 MiB"
              " | Vulkan 1432 allocations, 512 MiB | chunks 120 mesh_mib 42");
    s.gauges.clear();
    s.vram = VramSample{1800ull << 20, 6144ull << 20, 0, 0, 0, false};
    EXPECT_EQ(memory_summary_text(s),
              "[memory] working set 812 MiB (peak 900), commit 950 MiB, heap 640 MiB, system free 4000 MiB"
              " | VRAM 1800 / 6144 MiB (own count) | Vulkan 1432 allocations, 512 MiB |");
}

TEST(MemoryRows, TwoOrThreeRowsInEnglish) {
    set_heap_counting(true);
    MemorySnapshot s = sample_snapshot();
    auto rows = memory_rows(s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (MemoryRow{"debug.memory", "812 MiB · commit 950 MiB · heap 640 MiB"}));
    EXPECT_EQ(rows[1], (MemoryRow{"debug.mem.vram", "512 MiB · 1432 allocations"}));

    s.vram = VramSample{1800ull << 20, 6144ull << 20, 0, 0, 0, true};
    s.gauges = {{"chunks", 10}, {"chunks_pending", 2}};
    rows = memory_rows(s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].second, "1800 MiB / 6144 MiB · 1432 allocations");

    // Gauges arrive already converted: 3,145,727 bytes of meshes list as 2.
    set_gauge(Gauge::MeshMib, 3'145'727);
    set_gauge(Gauge::Particles, 55);
    s.gauges = collect_gauges();
    rows = memory_rows(s);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (MemoryRow{"debug.mem.caches", "mesh MiB 2 · particles 55"}));
    clear_gauge(Gauge::MeshMib);
    clear_gauge(Gauge::Particles);

    set_heap_counting(false);
    rows = memory_rows(sample_snapshot());
    EXPECT_EQ(rows[0].second, "812 MiB · commit 950 MiB · heap n/a");
}

// The streaming gauges never make a line, wherever they sit; each other gauge gives its translated
// label and its value, in list order.
TEST(GaugeLines, StreamingGaugesSkippedOthersTranslatedInOrder) {
    const std::vector<std::pair<std::string_view, uint64_t>> gauges{
        {"chunks", 10}, {"debris", 7}, {"chunks_pending", 2}, {"meshes", 18446744073709551615ull}};
    EXPECT_EQ(gauge_lines(gauges), (std::vector<std::string>{"debris 7", "meshes 18446744073709551615"}));
    const Translate upper = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    EXPECT_EQ(gauge_lines({{"textures", 0}}, upper), (std::vector<std::string>{"<debug.gauge.textures> 0"}));
    EXPECT_TRUE(gauge_lines({{"chunks", 1}, {"chunks_pending", 1}}).empty());
}

TEST(MemorySnapshot, LiveGpuBytesOnlyFromANonNegativeInteger) {
    const struct {
        std::string_view stats;
        uint64_t live;
    } cases[] = {
        {R"({"allocations": 3, "octets_vivants": 123456})", 123456},
        {R"({"octets_vivants":0})", 0},
        {R"({"octets_vivants": -5})", 0},
        {R"({"octets_vivants": 1.5})", 0},
        {R"({"octets_vivants": 1e3})", 0},
        {R"({"octets_vivants": "12"})", 0},
        {R"({"types": {"octets_vivants": 99}})", 0},
        {R"({"note": "octets_vivants", "octets_vivants": 7})", 7},
        {R"([1, 2])", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gpu_live_bytes_from_stats(c.stats), c.live) << c.stats;
}

TEST(MemorySnapshot, TakesTheProcessFiguresAndTheLatestVramSample) {
    set_gpu_memory_source(
        {[]() -> uint64_t { return 17; }, []() -> std::string { return R"({"octets_vivants": 2097152})"; }});
    publish_vram_sample(VramSample{1, 2, 3, 4, 5, true});
    const MemorySnapshot s = memory_snapshot();
    EXPECT_GT(s.working_set, 0u);
    EXPECT_GE(s.peak_working_set, s.working_set);
    EXPECT_GT(s.total_phys, 0u);
    EXPECT_GT(s.heap_live, 0u);
    EXPECT_GE(s.heap_peak, s.heap_live);
    EXPECT_EQ(s.gpu_allocations, 17u);
    EXPECT_EQ(s.gpu_live, 2097152u);
    ASSERT_TRUE(s.vram.has_value());
    EXPECT_EQ(*s.vram, (VramSample{1, 2, 3, 4, 5, true}));
    set_gpu_memory_source({});
}

}  // namespace
