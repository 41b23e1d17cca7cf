// Files of the settings folder that cannot be read are never written over: a world save or a
// metadata file is set aside (or, when it cannot move, held from every save) before anything
// writes, and broken pointer files fall back to the world saved last.
#include <gtest/gtest.h>

#include <functional>

#include "game/game.h"
#include "game/new_game.h"
#include "save/read_json.h"
#include "save/session.h"
#include "save/world_save.h"
#include "save/worlds.h"
#include "support.h"
#include "world/stream/world.h"

namespace mf::save {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempFolder;
using test::write_text;

Saved small_world(uint64_t seed) {
    Saved s;
    s.seed = seed;
    s.player = test::sample_player();
    s.edits = {{{1, 2, 3}, world::Block::Stone}};
    return s;
}

// A save that cannot be read and cannot be moved aside stays exactly as it is: every save of
// the run refuses to replace it, until the player moves it away.
TEST(UnreadableSave, OneThatCannotMoveIsNeverWrittenOver) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a broken file whose every set-aside name is taken",
         [](const fs::path& path) {
             write_text(path, "{\"format\": 1, \"seed\": 8, \"time\": 0, \"pla");
             write_text(path.string() + ".broken", "");
             for (int n = 2; n <= 10000; ++n)
                 write_text(path.string() + ".broken." + std::to_string(n), "");
         }},
        {"a folder", [](const fs::path& path) { fs::create_directories(path / "inside"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        SaveStore store(dir.path(), std::nullopt);
        const fs::path path = save_path(dir.path(), "8");
        c.make(path);
        const bool folder = fs::is_directory(path);
        const std::string before = folder ? "" : read_text(path);

        std::optional<fs::path> aside;
        auto loaded = load_world_save(store, 8, &aside);
        ASSERT_FALSE(loaded);
        EXPECT_FALSE(aside);
        const std::string notice = held_notice("Castle of Anna", loaded.error());
        EXPECT_NE(notice.find("\"Castle of Anna\""), std::string::npos) << notice;
        EXPECT_NE(notice.find("could not be moved aside"), std::string::npos) << notice;

        // A copy of the store (the loader thread's) refuses too.
        SaveStore copy = store;
        for (SaveStore* s : {&store, &copy}) {
            auto saved = save_current_world(*s, small_world(8));
            ASSERT_FALSE(saved);
            EXPECT_NE(saved.error().chain().find("Save " + path.string()), std::string::npos)
                << saved.error().chain();
        }
        EXPECT_EQ(fs::is_directory(path), folder);
        if (!folder) EXPECT_EQ(read_text(path), before);
        EXPECT_FALSE(fs::exists(dir.path() / "current-world.json"));

        // Moved away by the player: the next save writes a fresh file.
        fs::rename(path, dir.path() / "moved");
        ASSERT_TRUE(save_current_world(store, small_world(8)));
        EXPECT_EQ((*load_world_save(store, 8))->edits, small_world(8).edits);
    }
}

// A metadata file that fails to read (the world's name and dates) is set aside by every path
// that would write a fresh one, before it writes; the set-aside copy keeps its bytes.
TEST(UnreadableMetadata, IsSetAsideBeforeAnyFreshOneIsWritten) {
    const std::string broken = R"({"name": "Castle of Anna", "created": 17)";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> write;
    };
    const Case cases[] = {
        {"the worlds list",
         [](const fs::path& d) {
             const auto list = list_saved_worlds(d);
             ASSERT_EQ(list.size(), 1u);
             ASSERT_TRUE(list[0].notice);
             EXPECT_NE(list[0].notice->find(meta_path(d, "42").string() + ".broken"), std::string::npos)
                 << *list[0].notice;
             EXPECT_NE(list[0].notice->find("EOF while parsing"), std::string::npos) << *list[0].notice;
             // A list read again has nothing more to say.
             EXPECT_FALSE(list_saved_worlds(d)[0].notice);
         }},
        {"renaming", [](const fs::path& d) { ASSERT_TRUE(rename_world(d, "42", "Castle of Anna")); }},
        {"saving the open world",
         [](const fs::path& d) {
             SaveStore store(d, std::nullopt);
             world::World w =
                 world::World::create(42, world::ForestGenerator::Models, world::WorldKind::Moon, 1, 1);
             game::Game g = game::new_game(w, false);
             WorldSession session(42);
             ASSERT_TRUE(save_open_world(store, w, g, session));
         }},
        {"reading it before the world opens",
         [](const fs::path& d) {
             const MetaRead read = read_world_meta_checked(d, "42");
             EXPECT_FALSE(read.meta);
             ASSERT_TRUE(read.error);
             EXPECT_EQ(read.set_aside, fs::path(meta_path(d, "42").string() + ".broken"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path d = dir.path();
        ASSERT_TRUE(save_current_world(*std::make_unique<SaveStore>(d, std::nullopt), small_world(42)));
        write_text(meta_path(d, "42"), broken);
        c.write(d);
        EXPECT_EQ(read_text(meta_path(d, "42").string() + ".broken"), broken);
    }
    // A file read whole is no failure and stays where it is.
    TempFolder dir;
    ASSERT_TRUE(write_world_meta(dir.path(), "5", WorldMeta{.name = "Fine"}));
    const MetaRead fine = read_world_meta_checked(dir.path(), "5");
    EXPECT_EQ(fine.meta->name, "Fine");
    EXPECT_FALSE(fine.error || fine.set_aside);
    EXPECT_FALSE(fs::exists(meta_path(dir.path(), "5").string() + ".broken"));
}

// With no pointer file naming a world (both broken or both missing), the world saved last opens
// rather than a new random one, and its key becomes current.
TEST(CurrentWorld, WithoutPointersTheNewestSaveOpens) {
    struct Case {
        const char* what;
        const char* world_pointer;  // null: missing
        const char* seed_pointer;
    };
    const Case cases[] = {
        {"both broken", "{\"oops", "-3\n"},
        {"both missing", nullptr, nullptr},
        {"the key of a deleted world and a broken seed", "\"99\"\n", "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const fs::path d = dir.path();
        SaveStore writer(d, std::nullopt);
        const auto now = fs::file_time_type::clock::now();
        const std::pair<const char*, int> saves[] = {{"42", -300}, {"43~2", -10}, {"44", -200}};
        for (const auto& [key, age] : saves) {
            writer.set_shared_bytes(key);
            ASSERT_TRUE(save_current_world(writer, small_world(*parse_decimal_u64(key))));
            fs::last_write_time(save_path(d, key), now + std::chrono::seconds(age));
        }
        // Not world saves: newer than all, but set aside or metadata.
        write_text(d / "wilderness-45.json.broken", "{}");
        ASSERT_TRUE(write_world_meta(d, "46", WorldMeta{.name = "No save"}));
        for (const char* name : {"current-world.json", "current-wilderness.json"})
            fs::remove(d / name);
        if (c.world_pointer) write_text(d / "current-world.json", c.world_pointer);
        if (c.seed_pointer) write_text(d / "current-wilderness.json", c.seed_pointer);

        SaveStore store(d, std::nullopt);
        auto found = find_current_world(store);
        ASSERT_TRUE(found) << found.error().chain();
        EXPECT_EQ(found->seed, 43u);
        EXPECT_EQ(found->newest_key, "43~2");
        EXPECT_EQ(store.current_key(), "43~2");
        EXPECT_EQ(store.seed_text(43), "43~2");
    }
    // A pointer that names a world says nothing about the newest.
    TempFolder dir;
    SaveStore store(dir.path(), std::nullopt);
    ASSERT_TRUE(save_current_world(store, small_world(7)));
    auto found = find_current_world(store);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->seed, 7u);
    EXPECT_FALSE(found->newest_key);
}

}  // namespace
}  // namespace mf::save
