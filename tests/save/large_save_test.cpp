// World saves of long-played worlds: the reader's cap stays above anything the writer finishes.
#include <gtest/gtest.h>

#include "save/read_json.h"
#include "save/world_save.h"
#include "save/worlds.h"
#include "support.h"

namespace mf::save {
namespace {

namespace fs = std::filesystem;

// `count` block edits spread over a wide area, with negative and large coordinates.
Saved edited_world(uint64_t seed, size_t count) {
    Saved s;
    s.seed = seed;
    s.player = test::sample_player();
    s.edits.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int32_t n = static_cast<int32_t>(i);
        s.edits.push_back({{n % 4096 - 2048, 1 + n % 250, n / 4096 - 200000},
                           i % 3 ? world::Block::Stone : world::Block::Air});
    }
    return s;
}

// A world past the old 64 MiB cap (about 820 000 edits) and one of 100 MB (1.3 million edits)
// save, load and keep every edit in order.
TEST(LargeSave, SavesPastTheOldCapLoadWhole) {
    struct Case {
        size_t edits;
        uint64_t at_least_bytes;
    };
    for (const Case c : {Case{850'000, uint64_t{64} << 20}, Case{1'300'000, 100'000'000}}) {
        SCOPED_TRACE(c.edits);
        test::TempFolder dir;
        SaveStore store(dir.path(), std::nullopt);
        const Saved saved = edited_world(9, c.edits);
        ASSERT_TRUE(save_current_world(store, saved));
        EXPECT_GT(fs::file_size(save_path(dir.path(), "9")), c.at_least_bytes);
        auto loaded = load_world_save(store, 9);
        ASSERT_TRUE(loaded) << loaded.error().chain();
        ASSERT_TRUE(*loaded);
        EXPECT_TRUE((*loaded)->edits == saved.edits);
        EXPECT_FALSE(fs::exists(save_path(dir.path(), "9").string() + ".broken"));
    }
}

// The writer never finishes a save the reader would refuse: past the cap it fails, the save that
// was there stays as it was and no temporary is left.
TEST(LargeSave, TheWriterStopsAtTheReadersCap) {
    test::TempFolder dir;
    const fs::path path = dir.path() / "wilderness-9.json";
    const Saved small = edited_world(9, 10);
    ASSERT_TRUE(write_world_file(path, small));
    const std::string before = test::read_text(path);

    const Saved big = edited_world(9, 2000);
    const std::string text = base::json::to_pretty(big) + "\n";
    struct Case {
        uint64_t cap;
        bool written;
    };
    for (const Case c : {Case{text.size() - 1, false}, Case{10'000, false}, Case{text.size(), true}}) {
        SCOPED_TRACE(c.cap);
        auto r = write_world_file(path, big, c.cap);
        EXPECT_EQ(r.has_value(), c.written) << (r ? "" : r.error().chain());
        EXPECT_EQ(test::read_text(path), c.written ? text : before);
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
            ++entries;
        EXPECT_EQ(entries, 1u);
        if (!r) {
            EXPECT_NE(r.error().chain().find("Save " + path.string()), std::string::npos)
                << r.error().chain();
            // Whatever the writer finishes, the reader with the same cap reads.
        } else {
            auto read = read_json_file<Saved>(path, true, c.cap);
            ASSERT_FALSE(read.error) << read.error->chain();
            EXPECT_TRUE(read.value->edits == big.edits);
        }
    }
}

}  // namespace
}  // namespace mf::save
