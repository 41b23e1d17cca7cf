// The cosmetics scene's outfit text and part positions.
#include "probe/figures/cosmetics_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>

namespace mf::probe {
namespace {

TEST(CosmeticsOutfit, TrimmedCatalogueIdsTakeTheirSlotsAndTheRestIsSkipped) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {" hat_wizard ,not_an_item",
         R"(Equipped { skin: None, chapeau: Some("hat_wizard"), trainee: None, dos: None, familier: None, aura: None, emote: None })"},
        // A later piece for a slot wins; profile-only slots are never worn; empty pieces are nothing.
        {"hat_beanie,,hat_crown,\temote_wave",
         R"(Equipped { skin: None, chapeau: Some("hat_crown"), trainee: None, dos: None, familier: None, aura: None, emote: Some("emote_wave") })"},
        {"",
         R"(Equipped { skin: None, chapeau: None, trainee: None, dos: None, familier: None, aura: None, emote: None })"},
        {"HAT_WIZARD",
         R"(Equipped { skin: None, chapeau: None, trainee: None, dos: None, familier: None, aura: None, emote: None })"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cosmetics::equipped_text(outfit_from_text(c.text)), c.want) << c.text;
    // The default outfit fills all seven slots.
    const cosmetics::Equipped full = outfit_from_text(kDefaultOutfit);
    for (std::string_view slot : cosmetics::kWornSlots)
        EXPECT_TRUE(cosmetics::equipped_id(full, slot)) << slot;
    // Every profile-only item is skipped.
    for (const cosmetics::CatalogueItem& item : cosmetics::cosmetics_catalogue())
        if (item.look == cosmetics::LookKind::None)
            EXPECT_EQ(outfit_from_text(item.id), cosmetics::Equipped{}) << item.id;
}

TEST(CosmeticsOutfit, TheEnvironmentOutfitWhenSetToUtf8) {
    ::unsetenv("TOVALIN_COSMETICS");
    EXPECT_EQ(outfit_text(), kDefaultOutfit);
    ::setenv("TOVALIN_COSMETICS", " hat_wizard , x", 1);
    EXPECT_EQ(outfit_text(), " hat_wizard , x");
    ::setenv("TOVALIN_COSMETICS", "hat_\xff", 1);
    EXPECT_EQ(outfit_text(), kDefaultOutfit) << "not UTF-8";
    ::unsetenv("TOVALIN_COSMETICS");
}

TEST(CosmeticsOutfit, FirstInstancePositionsStopAtTheList) {
    std::vector<models::PosedPart> parts(3);
    for (size_t i = 0; i < parts.size(); ++i)
        parts[i].model = glm::translate(glm::mat4(1.0f), glm::vec3(float(i), 2, 3));
    const auto two = first_instance_positions(parts, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1], glm::vec3(1, 2, 3));
    EXPECT_EQ(first_instance_positions(parts, 12).size(), 3u);
}

}  // namespace
}  // namespace mf::probe
