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
    cosmetic_slot_list({});
    EXPECT_EQ(equipped_text(current_equipped()),
              "Equipped { skin: None, chapeau: None, trainee: None, dos: None, familier: None, aura: None, "
              "emote: None }");
    Equipped set;
    set.dos = "hat_red_cap";
    set.chapeau = "hat_red_cap";
    set.aura = "aura_nowhere";
    cosmetic_slot_list(set);
    const Equipped kept = current_equipped();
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
    EXPECT_EQ(worn_look("chapeau")->id, "hat_red_cap");
    EXPECT_FALSE(worn_look("cadre"));
    EXPECT_FALSE(worn_look("Chapeau"));

    equipped_from_pairs({{"chapeau", "hat_beanie"}, {"cadre", "frame_oak"}, {"chapeau", "hat_crown"}});
    Equipped expected;
    expected.chapeau = "hat_crown";
    EXPECT_EQ(current_equipped(), expected);
    equipped_from_pairs({});
    EXPECT_EQ(current_equipped(), Equipped{});
}

TEST(WornSet, TheEmoteRequestIsTakenOnce) {
    EXPECT_FALSE(take_emote_request());
    raise_emote_request();
    EXPECT_TRUE(take_emote_request());
    EXPECT_FALSE(take_emote_request());
    // The emote key asks only when an emote is worn, and leaves nothing pending otherwise.
    const struct {
        const char* emote;
        bool raised;
    } cases[] = {{nullptr, false}, {"emote_dab", true}, {"hat_red_cap", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emote ? c.emote : "none");
        Equipped set;
        if (c.emote) set.emote = c.emote;
        cosmetic_slot_list(set);
        EXPECT_EQ(request_worn_emote(), c.raised);
        EXPECT_EQ(take_emote_request(), c.raised);
    }
    cosmetic_slot_list({});
}

}  // namespace
}  // namespace mf::cosmetics
