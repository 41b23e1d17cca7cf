#include "app/saves.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "save/store.h"
#include "save/world_save.h"

namespace mf::app {
namespace {

// A world chosen in the menus opens from its own save: its kind and forest, and a saved game to
// restore; a world without a save opens as the menus chose it.
TEST(Saves, AWorldChosenInTheMenusReadsItsOwnSave) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mf-saves-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    App app;
    app.settings_dir = folder;
    load_settings_at_start(app);

    save::SaveStore store(folder, std::nullopt);
    save::Saved saved;
    saved.seed = 4242;
    saved.terrain = world::WorldKind::Biomes;
    saved.forest = world::ForestGenerator::Legacy;
    ASSERT_TRUE(save::save_current_world(store, saved).has_value());

    WorldChoice chosen{
        .seed = 4242, .forest = world::ForestGenerator::Models, .kind = world::WorldKind::Islands};
    EXPECT_TRUE(load_saved_world(app, chosen));
    EXPECT_EQ(chosen.kind, world::WorldKind::Biomes);
    EXPECT_EQ(chosen.forest, world::ForestGenerator::Legacy);

    WorldChoice fresh{
        .seed = 777, .forest = world::ForestGenerator::Models, .kind = world::WorldKind::Islands};
    EXPECT_FALSE(load_saved_world(app, fresh));
    EXPECT_EQ(fresh.kind, world::WorldKind::Islands);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mf::app
