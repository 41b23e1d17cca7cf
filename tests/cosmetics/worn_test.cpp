// The catalogue's items and the worn set: only a catalogue item of its own slot is ever worn.
#include "cosmetics/worn.h"

#include <gtest/gtest.h>

#include "cosmetics/catalogue.h"

namespace mf::cosmetics {
namespace {

TEST(CosmeticsCatalogue, ItemsAreFoundByTheirExactId) {
    const auto list = cosmetics_catalogue();
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0].id, "skin_sunny_scout");
    EXPECT_EQ(list[25].id, "hat_red_cap");
    EXPECT_EQ(list[99].id, "title_living_legend");
    EXPECT_EQ(cosmetics_catalogue().data(), list.data());  // built once
    EXPECT_EQ(find_cosmetic("hat_red_cap")->emplacement, "chapeau");
    EXPECT_FALSE(find_cosmetic("Hat_red_cap"));
    EXPECT_FALSE(find_cosmetic(" hat_red_cap"));
    EXPECT_EQ(find_cosmetic("frame_oak")->look, LookKind::None);
    EXPECT_EQ(find_cosmetic("title_explorer")->look, LookKind::None);
    EXPECT_EQ(find_cosmetic("emote_floss")->look, LookKind::Emote);
    EXPECT_EQ(look_kind_of_slot("Skin"), LookKind::None);
    EXPECT_EQ(look_kind_of_slot("dos"), LookKind::Attached);
}

TEST(WornSet, OnlyItemsOfTheirOwnSlotAreKept) {
    Equipped worn;
    cosmetic_slot_list(worn, {});
    EXPECT_EQ(equipped_text(worn),
              "Equipped { skin: None, chapeau: None, trainee: None, dos: None, familier: None, aura: None, "
              "emote: None }");
    Equipped set;
    set.dos = "hat_red_cap";
    set.chapeau = "hat_red_cap";
    set.aura = "aura_nowhere";
    cosmetic_slot_list(worn, set);
    const Equipped kept = worn;
    EXPECT_FALSE(kept.dos);
    EXPECT_FALSE(kept.aura);
    EXPECT_EQ(kept.chapeau, "hat_red_cap");
    EXPECT_EQ(worn_slot_texts(kept),
              (std::array<std::string, 7>{"skin=-", "chapeau=hat_red_cap", "trainee=-", "dos=-", "familier=-",
                                          "aura=-", "emote=-"}));
    EXPECT_EQ(
        equipped_text(kept),
        "Equipped { skin: None, chapeau: Some(\"hat_red_cap\"), trainee: None, dos: None, familier: None, "
        "aura: None, emote: None }");
    EXPECT_EQ(worn_look(worn, "chapeau")->id, "hat_red_cap");
    EXPECT_FALSE(worn_look(worn, "cadre"));
    EXPECT_FALSE(worn_look(worn, "Chapeau"));
    EXPECT_FALSE(worn_look(Equipped{}, "chapeau")) << "each set is its own";

    equipped_from_pairs(worn, {{"chapeau", "hat_beanie"}, {"cadre", "frame_oak"}, {"chapeau", "hat_crown"}});
    Equipped expected;
    expected.chapeau = "hat_crown";
    EXPECT_EQ(worn, expected);
    equipped_from_pairs(worn, {});
    EXPECT_EQ(worn, Equipped{});
}

}  // namespace
}  // namespace mf::cosmetics
