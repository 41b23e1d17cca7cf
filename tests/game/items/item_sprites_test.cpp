// Item sprites: the document's rows become runs of equal pixels in linear colour; malformed
// members give empty or partial pictures; the embedded document pictures its 58 items.
#include "game/items/item_sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/records/items/slot.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

TEST(ItemSprites, RowsBecomeRunsOfEqualPixelsInLinearColour) {
    const std::string doc = R"({"size": 16, "items": {
        "Bone": {"rows": ["..aab.a", 7, "bb"], "palette": {"a": "#ff0000", "b": "##00FF80", "c": "#123456"}},
        "Coins": "not a picture",
        "Wool": {"rows": ["xy"], "palette": {"x": "#zz0000", "y": 12, "yy": "#000000"}},
        "NoSuchItem": {"rows": ["a"], "palette": {"a": "#ffffff"}}
    }})";
    const auto read = read_item_sprites(doc);
    ASSERT_TRUE(read) << read.error().message();
    const ItemSprites& s = *read;
    const float green_80 = std::pow((128.0f / 255.0f + 0.055f) / 1.055f, 2.4f);
    const glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f}, green{0.0f, 1.0f, green_80, 1.0f};
    const std::vector<SpriteRun> bone{
        {red, 2, 0, 2},
        {green, 4, 0, 1},
        {red, 6, 0, 1},    // dots are clear
        {green, 0, 2, 2},  // a row that is not text counts as empty
    };
    ASSERT_TRUE(s.contains(slot_from_name("Bone").value()));
    EXPECT_EQ(s.at(*slot_from_name("Bone")), bone);
    EXPECT_TRUE(s.at(*slot_from_name("Coins")).empty()) << "a member that is not a picture has no runs";
    // A colour with a digit that is not hexadecimal and a colour that is not text are skipped; a
    // later key with the same first character replaces the earlier colour.
    const std::vector<SpriteRun> wool{{glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 1, 0, 1}};
    EXPECT_EQ(s.at(*slot_from_name("Wool")), wool);
    EXPECT_EQ(s.size(), 3u);

    // Dark values are scaled straight; 0x0A is below the knee of the curve.
    const auto dark =
        read_item_sprites(R"({"items": {"Bone": {"rows": ["a"], "palette": {"a": "#0a0a0a"}}}})");
    ASSERT_TRUE(dark);
    EXPECT_NEAR(dark->at(*slot_from_name("Bone"))[0].colour.r, 10.0f / 255.0f / 12.92f, 1e-7f);
    EXPECT_FALSE(read_item_sprites("{\"items\": "));

    // "block:Name" takes that block's map colour; an unknown block is skipped like a bad digit.
    const auto lava = read_item_sprites(
        R"({"items": {"Bone": {"rows": ["ab"], "palette": {"a": "block:Lava", "b": "block:Lavva"}}}})");
    ASSERT_TRUE(lava);
    const uint32_t c = world::block_color(world::Block::Lava);
    const auto lin = [](uint32_t v) { return std::pow((float(v & 0xFFu) / 255.0f + 0.055f) / 1.055f, 2.4f); };
    const std::vector<SpriteRun> poured{{glm::vec4(lin(c), lin(c >> 8), lin(c >> 16), 1.0f), 0, 0, 1}};
    ASSERT_EQ(lava->at(*slot_from_name("Bone")).size(), 1u);
    const SpriteRun& run = lava->at(*slot_from_name("Bone"))[0];
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(run.colour[k], poured[0].colour[k], 1e-6f) << k;
}

TEST(ItemSprites, TheEmbeddedDocumentPicturesItsItems) {
    const char* names[] = {"RawMutton",      "CookedMutton",   "Wool",
                           "RawVenison",     "CookedVenison",  "Hide",
                           "RawPork",        "CookedPork",     "BoarTusk",
                           "RawBearMeat",    "CookedBearMeat", "Fur",
                           "RawRabbit",      "CookedRabbit",   "RabbitFoot",
                           "RottenFlesh",    "IronNugget",     "CopperNugget",
                           "Bone",           "Arrow",          "Coins",
                           "Scrap",          "GoblinDagger",   "Thread",
                           "SpiderEye",      "SlimeBall",      "CookedFish",
                           "Feather",        "RawPoultry",     "CookedPoultry",
                           "Charcoal",       "Rowboat",        "DamagedRowboat",
                           "IronIngot",      "WheatSeeds",     "Wheat",
                           "Bread",          "AmethystShard",  "Glowcap",
                           "Diamond",        "Sapling",        "Bucket",
                           "WaterBucket",    "LavaBucket",     "HullPlanking",
                           "Sailcloth",      "Sloop",          "Cog",
                           "Galleon",        "PowderShot",     "PistolCartridge",
                           "RifleCartridge", "ShotgunShell",   "HeavyCartridge",
                           "RocketShell",    "SignalFlare",    "SteamCell",
                           "EmberShard"};
    const ItemSprites& s = item_sprites();
    EXPECT_EQ(s.size(), std::size(names));
    for (const char* name : names) {
        const auto item = slot_from_name(name);
        ASSERT_TRUE(item) << name;
        const auto it = s.find(*item);
        ASSERT_NE(it, s.end()) << name;
        EXPECT_GE(it->second.size(), 8u) << name;
        for (const SpriteRun& r : it->second) {
            EXPECT_LE(r.x + r.length, 16) << name;
            EXPECT_LT(r.y, 16) << name;
            EXPECT_EQ(r.colour.a, 1.0f) << name;
        }
    }
}

}  // namespace
}  // namespace mf::game
