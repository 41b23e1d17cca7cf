#include "rendu/memoire.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <thread>

#include "lavapipe.h"
#include "rendu/contexte.h"

namespace {

using rendu::SEUIL_SOUS;
using rendu::TAILLE_BLOC;
using rendu_test::LavapipeTest;
using rendu_test::ScopedEnv;

constexpr uint64_t MiB = 1ull << 20;
constexpr uint64_t GiB = 1ull << 30;

// Puts the recorded device limits back after a test that injects its own.
struct LimitsGuard {
    rendu::DeviceMemoryLimits saved = rendu::device_memory_limits();
    ~LimitsGuard() { rendu::set_device_memory_limits(saved); }
};

// The settings are read at every call, so every variable is scoped to its case.
struct SettingsScope {
    ScopedEnv taille{"SELVANE_TAILLE_MAX_ALLOCATION", std::nullopt};
    ScopedEnv plafond{"SELVANE_PLAFOND_ALLOCATIONS", std::nullopt};
    ScopedEnv sous{"SELVANE_SOUS_ALLOCATION", std::nullopt};
    ScopedEnv epars{"SELVANE_EPARS", std::nullopt};
};

TEST(MemorySettings, CountsAcceptOnlyPositiveDecimals) {
    SettingsScope scope;
    const std::pair<std::optional<std::string>, std::optional<uint64_t>> cases[] = {
        {std::nullopt, std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"12abc", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"1 2", std::nullopt},
        {"++12", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {" 12 ", 12},
        {"+12", 12},
        {"\t12\n", 12},
        {"007", 7},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.value_or("<unset>"));
        ScopedEnv plafond("SELVANE_PLAFOND_ALLOCATIONS", value);
        EXPECT_EQ(rendu::allocation_cap(), expected);
    }
}

TEST(MemorySettings, SwitchesCompareUntrimmed) {
    SettingsScope scope;
    LimitsGuard guard;
    rendu::set_device_memory_limits({0, 0, true});
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, true}, {"0", false}, {" 0", true}, {"00", true}, {"1", true}, {"", true}, {"0 ", true},
    };
    for (const auto& [value, on] : cases) {
        SCOPED_TRACE(value.value_or("<unset>"));
        ScopedEnv sous("SELVANE_SOUS_ALLOCATION", value);
        ScopedEnv epars("SELVANE_EPARS", value);
        EXPECT_EQ(rendu::suballocation_enabled(), on);
        EXPECT_EQ(rendu::sparse_enabled(), on);
    }
    // A device that cannot bind sparse memory never gets it, whatever the variable says.
    rendu::set_device_memory_limits({0, 0, false});
    EXPECT_FALSE(rendu::sparse_enabled());
}

TEST(MemorySettings, LimitsCombineDeviceAndVariables) {
    SettingsScope scope;
    LimitsGuard guard;
    constexpr uint64_t unlimited = std::numeric_limits<uint64_t>::max();
    struct Case {
        uint64_t device_size;
        std::optional<std::string> taille;
        uint64_t max_size;
        uint64_t device_count;
        std::optional<std::string> plafond;
        std::optional<uint64_t> cap;
    };
    const Case cases[] = {
        {4 * GiB, "1048576", 1048576, 4096, "3", 3},
        {4 * GiB, std::nullopt, 4 * GiB, 4096, "5000", 4096},
        {0, std::nullopt, unlimited, 0, std::nullopt, std::nullopt},
        {0, "5000", 5000, 0, "500", 500},
        {1000, "5000", 1000, 4096, std::nullopt, 4096},
    };
    for (const auto& c : cases) {
        rendu::set_device_memory_limits({c.device_size, c.device_count, false});
        ScopedEnv taille("SELVANE_TAILLE_MAX_ALLOCATION", c.taille);
        ScopedEnv plafond("SELVANE_PLAFOND_ALLOCATIONS", c.plafond);
        EXPECT_EQ(rendu::max_allocation_size(), c.max_size);
        EXPECT_EQ(rendu::effective_allocation_cap(), c.cap);
    }
}

class Memoire : public LavapipeTest {
protected:
    void SetUp() override {
        LavapipeTest::SetUp();
        // Each test starts from a device with nothing allocated.
        ASSERT_EQ(rendu::memory_counters().live, 0u);
    }

    VkDeviceMemory allocate(uint64_t size, std::string_view origin) {
        VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        info.allocationSize = size;
        info.memoryTypeIndex = 0;
        auto m = rendu::allocate_device_memory(ctx(), info, origin);
        EXPECT_TRUE(m) << m.error().chain();
        if (m) held_.push_back(*m);
        return m.value_or(VK_NULL_HANDLE);
    }
    rendu::Result<VkDeviceMemory> try_allocate(uint64_t size, std::string_view origin) {
        VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        info.allocationSize = size;
        auto m = rendu::allocate_device_memory(ctx(), info, origin);
        if (m) held_.push_back(*m);
        return m;
    }
    void free(VkDeviceMemory m) {
        rendu::free_device_memory(ctx(), m);
        std::erase(held_, m);
    }
    void TearDown() override {
        if (ctx_) {
            for (auto m : held_)
                rendu::free_device_memory(ctx(), m);
        }
        LavapipeTest::TearDown();
    }

    SettingsScope settings_;
    LimitsGuard limits_;
    std::vector<VkDeviceMemory> held_;
};

TEST_F(Memoire, CountsAllocationsAndFrees) {
    const auto before = rendu::memory_counters();
    VkDeviceMemory a = allocate(3 * MiB, "A");
    allocate(MiB, "B");
    allocate(MiB, "A");
    auto c = rendu::memory_counters();
    EXPECT_EQ(c.live, 3u);
    EXPECT_EQ(c.live_bytes, 5 * MiB);
    EXPECT_EQ(c.total, before.total + 3);
    EXPECT_GE(c.peak, 3u);
    const auto by_origin = rendu::live_allocations_by_origin();
    ASSERT_EQ(by_origin.size(), 2u);
    EXPECT_EQ(by_origin[0].origin, "A");
    EXPECT_EQ(by_origin[0].allocations, 2u);
    EXPECT_EQ(by_origin[0].bytes, 4 * MiB);
    EXPECT_EQ(by_origin[1].origin, "B");

    free(a);
    rendu::free_device_memory(ctx(), VK_NULL_HANDLE);
    c = rendu::memory_counters();
    EXPECT_EQ(c.live, 2u);
    EXPECT_EQ(c.live_bytes, 2 * MiB);
    EXPECT_EQ(c.total, before.total + 3);
}

TEST_F(Memoire, RefusesAtTheCapAndNamesTheMainOrigins) {
    // Origins A (4), B (4), then four of one allocation each: the list keeps five, ties by text.
    for (int i = 0; i < 4; ++i)
        allocate(MiB, "B");
    for (int i = 0; i < 4; ++i)
        allocate(2 * MiB, "A");
    for (const char* o : {"F", "C", "E", "D"})
        allocate(4096, o);
    const std::string list =
        "A \u00D74 (8 Mio), B \u00D74 (4 Mio), C \u00D71 (0 Mio), D \u00D71 (0 Mio), E \u00D71 (0 Mio)";
    const std::string tail =
        " (maxMemoryAllocationCount ; VK_ERROR_TOO_MANY_OBJECTS) \u2014 demandée par G ; "
        "principales origines : " +
        list;
    const auto device = rendu::device_memory_limits();

    struct Case {
        uint64_t device_count;
        std::optional<std::string> plafond;
        std::string message;
    };
    const Case cases[] = {
        {device.max_allocation_count, "12",
         "allocation mémoire refusée : 12 allocations vivantes, plafond 12 (simulé par "
         "SELVANE_PLAFOND_ALLOCATIONS)" +
             tail},
        // The simulated cap is the larger one: the device's count holds, and the suffix still says
        // a simulated cap is set.
        {12, "5000",
         "allocation mémoire refusée : 12 allocations vivantes, plafond 12 (simulé par "
         "SELVANE_PLAFOND_ALLOCATIONS)" +
             tail},
        {10, std::nullopt, "allocation mémoire refusée : 12 allocations vivantes, plafond 10" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        rendu::set_device_memory_limits({device.max_allocation_size, c.device_count, device.sparse_usable});
        ScopedEnv plafond("SELVANE_PLAFOND_ALLOCATIONS", c.plafond);
        const auto before = rendu::memory_counters();
        auto refused = try_allocate(4096, "G");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().context(), c.message);
        EXPECT_EQ(refused.error().result(), VK_ERROR_TOO_MANY_OBJECTS);
        const auto after = rendu::memory_counters();
        EXPECT_EQ(after.live, before.live);
        EXPECT_EQ(after.total, before.total);
        EXPECT_EQ(after.live_bytes, before.live_bytes);
    }

    // One below the cap, allocation works again.
    rendu::set_device_memory_limits(device);
    ScopedEnv plafond("SELVANE_PLAFOND_ALLOCATIONS", "12");
    free(held_.front());
    EXPECT_TRUE(try_allocate(4096, "G"));
    EXPECT_FALSE(try_allocate(4096, "G"));
}

TEST_F(Memoire, WritesOneLineEachTimeLiveBytesPassAGibibyte) {
    auto memory_lines = [&] { return watch_->lines_with("\"sujet\":\"memoire_vulkan\""); };
    VkDeviceMemory big = allocate(1100 * MiB, "gros");
    allocate(50 * MiB, "petit");
    auto lines = memory_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0],
        R"({"allocations":1,"derniere":"gros","mio":1100,"sujet":"memoire_vulkan","taille_mio":1100,"type":0})");
    // Below 1 GiB again, then past it once more.
    free(big);
    allocate(1000 * MiB, "retour");
    lines = memory_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[1],
        R"({"allocations":2,"derniere":"retour","mio":1050,"sujet":"memoire_vulkan","taille_mio":1000,"type":0})");
}

// ---- Shared blocks -------------------------------------------------------------------------

using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

TEST_F(Memoire, SlicesAreAlignedAndMergeBackInAnyOrder) {
    auto first = rendu::allocate_shared_slice(ctx(), 100, 16, 0, "t");
    ASSERT_TRUE(first) << first.error().chain();
    const uint64_t block = first->block;
    EXPECT_EQ(first->offset, 0u);
    const auto origins = rendu::live_allocations_by_origin();
    ASSERT_EQ(origins.size(), 1u);
    EXPECT_EQ(origins[0].origin, "bloc partagé (type 0)");
    EXPECT_EQ(origins[0].bytes, TAILLE_BLOC);
    rendu::release_shared_slice(ctx(), block, 0, 100);

    // Every order of release gives back the single whole range; the emptied block stays as the
    // reserve, so every round lands in the same block.
    std::array<int, 3> order{0, 1, 2};
    do {
        std::array<rendu::SharedSliceRef, 3> s;
        for (auto& r : s) {
            auto placed = rendu::allocate_shared_slice(ctx(), 100, 16, 0, "t");
            ASSERT_TRUE(placed);
            r = *placed;
        }
        EXPECT_EQ(s[0].block, block);
        EXPECT_EQ(s[0].memory, first->memory);
        EXPECT_EQ(s[0].offset, 0u);
        EXPECT_EQ(s[1].offset, 256u);
        EXPECT_EQ(s[2].offset, 512u);
        EXPECT_EQ(rendu::shared_block_free_ranges(block),
                  (Ranges{{100, 156}, {356, 156}, {612, TAILLE_BLOC - 612}}));
        for (int i : order)
            rendu::release_shared_slice(ctx(), block, s[i].offset, 100);
        EXPECT_EQ(rendu::shared_block_free_ranges(block), (Ranges{{0, TAILLE_BLOC}}));
        EXPECT_EQ(rendu::memory_counters().live, 1u);
    } while (std::next_permutation(order.begin(), order.end()));

    // A larger alignment wins over the minimum.
    auto a = rendu::allocate_shared_slice(ctx(), 10, 16, 0, "t");
    auto b = rendu::allocate_shared_slice(ctx(), 10, 4096, 0, "t");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->offset, 4096u);
    EXPECT_EQ(rendu::shared_block_free_ranges(block), (Ranges{{10, 4086}, {4106, TAILLE_BLOC - 4106}}));
}

TEST_F(Memoire, FullAndFragmentedBlocksOpenNewOnes) {
    // Four slices of the largest size fill a block exactly; a fifth opens the next block at 0.
    std::vector<rendu::SharedSliceRef> big;
    for (int i = 0; i < 5; ++i) {
        auto s = rendu::allocate_shared_slice(ctx(), SEUIL_SOUS, 256, 0, "grand");
        ASSERT_TRUE(s);
        big.push_back(*s);
    }
    const uint64_t n = big[0].block;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(big[i].block, n);
        EXPECT_EQ(big[i].offset, i * SEUIL_SOUS);
    }
    EXPECT_EQ(rendu::shared_block_free_ranges(n), Ranges{});
    EXPECT_EQ(big[4].block, n + 1);
    EXPECT_EQ(big[4].offset, 0u);
    EXPECT_EQ(rendu::memory_counters().live, 2u);

    // Block n left with 40 MiB free in two pieces: 64 MiB goes elsewhere, 20 MiB fits first.
    rendu::release_shared_slice(ctx(), n, 0, SEUIL_SOUS);
    auto left = rendu::allocate_shared_slice(ctx(), 44 * MiB, 256, 0, "x");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->block, n);
    rendu::release_shared_slice(ctx(), n, 3 * SEUIL_SOUS, SEUIL_SOUS);
    auto tail = rendu::allocate_shared_slice(ctx(), 44 * MiB, 256, 0, "x");
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->block, n);
    EXPECT_EQ(tail->offset, 3 * SEUIL_SOUS);
    EXPECT_EQ(rendu::shared_block_free_ranges(n), (Ranges{{44 * MiB, 20 * MiB}, {236 * MiB, 20 * MiB}}));
    auto wide = rendu::allocate_shared_slice(ctx(), SEUIL_SOUS, 256, 0, "x");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->block, n + 1);
    EXPECT_EQ(wide->offset, SEUIL_SOUS);
    auto narrow = rendu::allocate_shared_slice(ctx(), 20 * MiB, 256, 0, "x");
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->block, n);
    EXPECT_EQ(narrow->offset, 44 * MiB);
}

TEST_F(Memoire, KeepsOneEmptyBlockPerTypeAsReserve) {
    std::vector<rendu::SharedSliceRef> s;
    for (int i = 0; i < 5; ++i) {
        auto placed = rendu::allocate_shared_slice(ctx(), SEUIL_SOUS, 256, 0, "r");
        ASSERT_TRUE(placed);
        s.push_back(*placed);
    }
    const uint64_t n = s[0].block;
    ASSERT_EQ(s[4].block, n + 1);

    // Block n empties while no other block is empty: it stays allocated.
    for (int i = 0; i < 4; ++i)
        rendu::release_shared_slice(ctx(), n, s[i].offset, SEUIL_SOUS);
    EXPECT_EQ(rendu::memory_counters().live, 2u);
    EXPECT_EQ(rendu::shared_block_free_ranges(n), (Ranges{{0, TAILLE_BLOC}}));

    // Block n + 1 empties too: it is freed at once and its number is never reused.
    rendu::release_shared_slice(ctx(), n + 1, 0, SEUIL_SOUS);
    EXPECT_EQ(rendu::memory_counters().live, 1u);
    EXPECT_EQ(rendu::shared_block_free_ranges(n + 1), std::nullopt);
    EXPECT_TRUE(rendu::shared_block_free_ranges(n).has_value());

    // Unknown block numbers change nothing.
    const auto before = rendu::shared_blocks_json().dump();
    rendu::release_shared_slice(ctx(), 0, 0, SEUIL_SOUS);
    rendu::release_shared_slice(ctx(), n + 1, 0, SEUIL_SOUS);
    rendu::release_shared_slice(ctx(), n + 100, 0, SEUIL_SOUS);
    EXPECT_EQ(rendu::shared_blocks_json().dump(), before);
    EXPECT_EQ(rendu::memory_counters().live, 1u);

    // The reserve fills first; once it is full, the next block is n + 2.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(rendu::allocate_shared_slice(ctx(), SEUIL_SOUS, 256, 0, "r")->block, n);
    EXPECT_EQ(rendu::allocate_shared_slice(ctx(), SEUIL_SOUS, 256, 0, "r")->block, n + 2);
}

// At teardown the reserve goes too; a block still holding a slice stays.
TEST_F(Memoire, SpareBlocksAreReleasedOnRequest) {
    auto kept = rendu::allocate_shared_slice(ctx(), SEUIL_SOUS, 256, 0, "kept");
    ASSERT_TRUE(kept);
    std::vector<rendu::SharedSliceRef> s;
    for (int i = 0; i < 4; ++i) {
        auto placed = rendu::allocate_shared_slice(ctx(), SEUIL_SOUS, 256, 0, "spare");
        ASSERT_TRUE(placed);
        s.push_back(*placed);
    }
    const uint64_t spare = s.back().block;
    ASSERT_NE(spare, kept->block);
    for (const auto& slice : s)
        rendu::release_shared_slice(ctx(), slice.block, slice.offset, SEUIL_SOUS);
    ASSERT_EQ(rendu::memory_counters().live, 2u) << "one block in use, one in reserve";

    rendu::release_spare_shared_blocks(ctx());
    EXPECT_EQ(rendu::memory_counters().live, 1u);
    EXPECT_EQ(rendu::shared_block_free_ranges(spare), std::nullopt);
    EXPECT_TRUE(rendu::shared_block_free_ranges(kept->block).has_value());

    rendu::release_shared_slice(ctx(), kept->block, kept->offset, SEUIL_SOUS);
    rendu::release_spare_shared_blocks(ctx());
    EXPECT_EQ(rendu::memory_counters().live, 0u);
}

// Any thread may allocate and free; the counters and the registry end where they started.
TEST_F(Memoire, ThreadsAllocateAndFreeConcurrently) {
    const auto before = rendu::memory_counters();
    auto work = [&](int t) {
        for (int i = 0; i < 40; ++i) {
            VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
            info.allocationSize = 4096;
            auto m = rendu::allocate_device_memory(ctx(), info, "fil " + std::to_string(t));
            auto s = rendu::allocate_shared_slice(ctx(), 1000 + i, 256, 0, "fil");
            ASSERT_TRUE(m && s);
            rendu::release_shared_slice(ctx(), s->block, s->offset, 1000 + i);
            rendu::free_device_memory(ctx(), *m);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, t);
    for (auto& th : threads)
        th.join();
    const auto after = rendu::memory_counters();
    // Only the reserve block may remain.
    EXPECT_LE(after.live, before.live + 1);
    EXPECT_EQ(after.total - before.total, 160u + after.live);
    EXPECT_EQ(rendu::shared_blocks_json()["tranches"].as_u64(), 0u);
    for (const auto& o : rendu::live_allocations_by_origin())
        EXPECT_EQ(o.origin, "bloc partagé (type 0)");
}

// ---- Statistics ----------------------------------------------------------------------------

std::vector<std::string> keys(const rendu::Json& o) {
    std::vector<std::string> out;
    for (const auto& [k, v] : o.as_object())
        out.push_back(k);
    return out;
}

TEST_F(Memoire, StatisticsReportOriginsTypesAndBlocks) {
    for (int i = 0; i < 30; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "o%02d", i);
        allocate(MiB, name);
    }
    allocate(2 * MiB, "o29");
    auto s1 = rendu::allocate_shared_slice(ctx(), MiB, 256, 0, "tranche");
    auto s2 = rendu::allocate_shared_slice(ctx(), 3 * MiB, 256, 0, "tranche");
    ASSERT_TRUE(s1 && s2);

    auto stats = rendu::memory_stats_json();
    EXPECT_EQ(keys(stats),
              (std::vector<std::string>{"epars", "octets_vivants", "origines", "par_type", "pic", "plafond",
                                        "plafond_simule", "sous_allocation", "taille_max_allocation_mio",
                                        "tas", "total_depuis_demarrage", "vivantes"}));
    EXPECT_EQ(stats["vivantes"].as_u64(), 32u);
    EXPECT_EQ(stats["octets_vivants"].as_u64(), 32 * MiB + TAILLE_BLOC);
    EXPECT_GE(stats["pic"].as_u64(), 32u);
    const auto& origins = stats["origines"].as_array();
    ASSERT_EQ(origins.size(), 25u);
    EXPECT_EQ(origins[0].dump(), R"({"allocations":2,"mio":3,"origine":"o29"})");
    EXPECT_EQ(origins[1].dump(), R"j({"allocations":1,"mio":256,"origine":"bloc partagé (type 0)"})j");
    EXPECT_EQ(origins[2]["origine"].as_string(), "o00");
    EXPECT_EQ(origins[24]["origine"].as_string(), "o22");
    EXPECT_EQ(stats["par_type"].dump(), R"({"0":{"allocations":32,"mio":288}})");
    EXPECT_EQ(
        stats["sous_allocation"].dump(),
        R"({"blocs":1,"mio_blocs":256,"mio_libres":252,"origines":[{"mio":4,"origine":"tranche","tranches":2}],"tranches":2})");
    EXPECT_EQ(stats["plafond"].as_u64(), rendu::device_memory_limits().max_allocation_count);
    EXPECT_TRUE(stats["plafond_simule"].is_null());

    // The emptied block is kept as reserve and counts whole as free.
    rendu::release_shared_slice(ctx(), s1->block, s1->offset, MiB);
    rendu::release_shared_slice(ctx(), s2->block, s2->offset, 3 * MiB);
    EXPECT_EQ(rendu::shared_blocks_json().dump(),
              R"({"blocs":1,"mio_blocs":256,"mio_libres":256,"origines":[],"tranches":0})");

    // Thirty origins of slices: the summary keeps fifteen, most slices first, ties by text.
    for (int i = 0; i < 30; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "s%02d", i);
        ASSERT_TRUE(rendu::allocate_shared_slice(ctx(), 4096, 256, 0, name));
    }
    ASSERT_TRUE(rendu::allocate_shared_slice(ctx(), 4096, 256, 0, "s17"));
    const auto shared = rendu::shared_blocks_json();
    ASSERT_EQ(shared["origines"].as_array().size(), 15u);
    EXPECT_EQ(shared["origines"].as_array()[0]["origine"].as_string(), "s17");
    EXPECT_EQ(shared["origines"].as_array()[1]["origine"].as_string(), "s00");
    EXPECT_EQ(shared["tranches"].as_u64(), 31u);
}

TEST(MemoryStats, CapsAndSizeLimitFigures) {
    SettingsScope scope;
    LimitsGuard guard;
    struct Case {
        rendu::DeviceMemoryLimits limits;
        std::optional<std::string> plafond;
        std::string plafond_json, simule_json, taille_json;
    };
    const Case cases[] = {
        {{0, 0, false}, std::nullopt, "null", "null", "null"},
        {{4 * GiB, 4096, false}, "500", "500", "500", "4096"},
        {{4 * GiB, 4096, false}, std::nullopt, "4096", "null", "4096"},
    };
    for (const auto& c : cases) {
        rendu::set_device_memory_limits(c.limits);
        ScopedEnv plafond("SELVANE_PLAFOND_ALLOCATIONS", c.plafond);
        const auto stats = rendu::memory_stats_json();
        EXPECT_EQ(stats["plafond"].dump(), c.plafond_json);
        EXPECT_EQ(stats["plafond_simule"].dump(), c.simule_json);
        EXPECT_EQ(stats["taille_max_allocation_mio"].dump(), c.taille_json);
        EXPECT_FALSE(stats["epars"].as_bool());
    }
}

// The statistics of a process that never made a context, checked in a child process of this
// test program (this one has allocated already).
TEST(MemoryStats, FreshProcessReportsNothing) {
    if (std::getenv("RENDU_STATS_FRESH")) {
        EXPECT_EQ(
            rendu::memory_stats_json().dump(),
            R"({"epars":false,"octets_vivants":0,"origines":[],"par_type":{},"pic":0,"plafond":null,)"
            R"("plafond_simule":null,"sous_allocation":{"blocs":0,"tranches":0},"taille_max_allocation_mio":null,)"
            R"("tas":[],"total_depuis_demarrage":0,"vivantes":0})");
        return;
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    const std::string command = std::string(
                                    "env -u SELVANE_PLAFOND_ALLOCATIONS -u SELVANE_TAILLE_MAX_ALLOCATION "
                                    "RENDU_STATS_FRESH=1 '") +
                                self + "' --gtest_filter=MemoryStats.FreshProcessReportsNothing 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buf[512];
    while (size_t got = fread(buf, 1, sizeof buf, child))
        output.append(buf, got);
    const int status = pclose(child);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

// A context held by a static made before the memory registries' first use is torn down at exit
// after them: it still frees its blocks through them. (Under the sanitizer build a registry
// destroyed first shows as a use after free.)
TEST(MemoireAtExit, AContextHeldByAStaticFreesItsBlocksAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::unique_ptr<rendu::Contexte> held;
            auto made = rendu::create_vulkan_context(true, {}, {});
            if (!made) std::_Exit(2);
            held = std::move(*made);
            auto slice = rendu::allocate_shared_slice(*held, 100, 16, 0, "t");
            if (!slice) std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
