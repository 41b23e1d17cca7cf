// Reading the catalogue document and the looks of its items.
#include "cosmetics/catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace mf::cosmetics {
namespace {

// A document of one item of that slot and look.
std::string one_item(std::string_view slot, std::string_view jeu) {
    return "{\"objets\": [{\"id\": \"x_item\", \"emplacement\": \"" + std::string(slot) +
           "\", \"jeu\": " + std::string(jeu) + "}]}";
}

TEST(CosmeticsCatalogue, LooksReadByTheirSlot) {
    const struct {
        const char* slot;
        const char* jeu;
        const char* fault;  // null: read; otherwise a fragment of the message
    } cases[] = {
        {"chapeau",
         R"({"os": "head", "parties": [{"anim": "fixe", "pivot": [0, 11, 0], "cubes": [[0,0,0,1,1,1,"#ffffff",0]]}]})",
         nullptr},
        {"chapeau",
         R"({"os": "head", "parties": [{"anim": "fixe", "pivot": [0, 0, 0], "cubes": [[0,0,0,1,1,1,"#ffffff"]]}]})",
         "length"},
        {"chapeau",
         R"({"os": "head", "parties": [{"anim": "fixe", "pivot": [0, 0, 0], "cubes": [[0,0,0,1,1,1,"#ffffff",0,1]]}]})",
         "length"},
        {"chapeau",
         R"({"os": "head", "parties": [{"anim": "fixe", "pivot": [0, 0, 0], "cubes": [{"x0": 0}]}]})",
         "Cube"},
        {"dos", R"({"os": "torso", "parties": [{"anim": "cape", "pivot": [0, 11], "cubes": []}]})", "length"},
        {"dos", R"({"parties": []})", "os"},
        {"aura", R"({"nombre": 10.5})", "floating point `10.5`, expected u32"},
        {"aura", R"({"nombre": -1})", "integer `-1`, expected u32"},
        {"aura", R"({"taille": 1, "nombre": 4})", nullptr},
        {"trainee", R"(["eclair", "", ["#ffffff"], 0.1])", nullptr},
        {"familier",
         R"({"modele": "fox", "echelle": 0.5, "repos": "idle", "marche": "walk", "course": "run"})", "vol"},
        {"familier",
         R"({"modele": "fox", "echelle": 0.5, "vol": false, "repos": "idle", "marche": "walk", "course": "run", "lueur": {"couleur": "#fff"}})",
         "nombre"},
        {"skin", R"({"masquer": ["right_item"]})", "modele"},
        {"skin", R"("cosm-skin-x")", "struct SkinLook"},
        {"emote", R"({"clip": "emote_wave", "boucles": 1.5})", "expected u32"},
        {"emote", R"({"clip": "emote_wave"})", "boucles"},
        {"cadre", "null", nullptr},
        {"titre", R"({"site": 3})", nullptr},
        {"Skin", "true", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " " + c.jeu);
        const auto items = catalogue_from_text(one_item(c.slot, c.jeu));
        if (!c.fault) {
            ASSERT_TRUE(items) << items.error().message();
            ASSERT_EQ(items->size(), 1u);
            EXPECT_EQ((*items)[0].emplacement, c.slot);
            continue;
        }
        ASSERT_FALSE(items);
        const std::string& message = items.error().message();
        EXPECT_EQ(message.rfind("cosmetic x_item: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
}

TEST(CosmeticsCatalogue, LooksKeepWhatTheDocumentSays) {
    // Empty effects read as zeros; a pet's glow may be left out or null; unknown keys are skipped.
    auto fx = catalogue_from_text(one_item("aura", "{}"));
    ASSERT_TRUE(fx);
    const Fx& f = (*fx)[0].fx;
    EXPECT_EQ((*fx)[0].look, LookKind::Aura);
    EXPECT_TRUE(f.type.empty() && f.motif.empty() && f.couleurs.empty());
    EXPECT_EQ(f.taille + f.duree + f.lueur + f.monte + f.largeur + f.rayon + f.vitesse, 0.0f);
    EXPECT_EQ(f.densite + f.nombre, 0u);
    EXPECT_FALSE(f.rayures || f.clignote);

    for (const char* glow : {"", R"(, "lueur": null)"}) {
        const auto pet = catalogue_from_text(one_item(
            "familier", std::string(R"({"modele": "fox", "echelle": 1, "vol": true, "repos": "hover",)"
                                    R"( "marche": "fly", "course": "fly", "bibliotheque": {"a": [1]})") +
                            glow + "}"));
        ASSERT_TRUE(pet) << pet.error().message();
        EXPECT_FALSE((*pet)[0].pet.lueur);
        EXPECT_TRUE((*pet)[0].pet.vol);
    }
    const auto skin = catalogue_from_text(one_item("skin", R"({"modele": "cosm-skin-x", "source": 1})"));
    ASSERT_TRUE(skin);
    EXPECT_TRUE((*skin)[0].skin.masquer.empty());
    EXPECT_EQ((*skin)[0].skin.modele, "cosm-skin-x");

    // The array form of an item; the array form of an effect may stop early.
    const auto arr = catalogue_from_text(R"({"objets": [["t_x", "trainee", ["ruban", "", [], 0, 0.7]]]})");
    ASSERT_TRUE(arr) << arr.error().message();
    EXPECT_EQ((*arr)[0].id, "t_x");
    EXPECT_EQ((*arr)[0].fx.type, "ruban");
    EXPECT_FLOAT_EQ((*arr)[0].fx.duree, 0.7f);
}

TEST(CosmeticsCatalogue, BrokenDocumentsAreRefusedWithTheirPlace) {
    const char* docs[] = {
        R"({"version": 1})",
        R"({"objets": [{"id": "a", "emplacement": "cadre"}]})",
        R"({"objets": [{"id": "a", "id": "b", "emplacement": "cadre", "jeu": null}]})",
        R"({"objets": []} x)",
        R"({"objets": [)",
    };
    for (const char* doc : docs) {
        SCOPED_TRACE(doc);
        const auto items = catalogue_from_text(doc);
        ASSERT_FALSE(items);
        const std::string& message = items.error().message();
        EXPECT_EQ(message.rfind("cosmetics catalogue: ", 0), 0u) << message;
        EXPECT_NE(message.find("line 1 column"), std::string::npos) << message;
    }
}

// A key given twice in a look is refused at its second place, at any depth and in every slot,
// while the same key in two sibling objects is fine.
TEST(CosmeticsCatalogue, LookWithADoubledKeyIsRefused) {
    const struct {
        const char* slot;
        const char* jeu;
        const char* fault;  // null: read
    } cases[] = {
        {"aura", R"({"taille": 1, "taille": 2})", "duplicate field `taille` at line 1 column 81"},
        {"dos",
         R"({"os": "torso", "parties": [{"anim": "cape", "anim": "fixe", "pivot": [0, 11, 0], "cubes": []}]})",
         "duplicate field `anim` at line 1 column 109"},
        {"cadre", R"({"a": 1, "b": {"a": 2}, "\u0061": 3})", "duplicate field `a` at line 1 column 92"},
        {"dos",
         R"({"os": "torso", "parties": [{"anim": "fixe", "pivot": [0, 0, 0], "cubes": []}, {"anim": "fixe", "pivot": [0, 0, 0], "cubes": []}]})",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jeu);
        const auto items = catalogue_from_text(one_item(c.slot, c.jeu));
        if (!c.fault) {
            EXPECT_TRUE(items) << items.error().message();
            continue;
        }
        ASSERT_FALSE(items);
        EXPECT_EQ(items.error().message(), std::string("cosmetics catalogue: ") + c.fault);
    }
}

TEST(CosmeticsCatalogue, TheDocumentHoldsTheHundredItemsAndTheirLooks) {
    const auto list = cosmetics_catalogue();
    ASSERT_EQ(list.size(), 100u);
    const struct {
        const char* slot;
        size_t count;
        LookKind kind;
    } slots[] = {{"skin", 25, LookKind::Skin},     {"chapeau", 20, LookKind::Attached},
                 {"trainee", 15, LookKind::Trail}, {"dos", 12, LookKind::Attached},
                 {"familier", 8, LookKind::Pet},   {"aura", 8, LookKind::Aura},
                 {"emote", 4, LookKind::Emote},    {"cadre", 4, LookKind::None},
                 {"titre", 4, LookKind::None}};
    size_t at = 0;
    for (const auto& s : slots) {
        for (size_t i = 0; i < s.count; ++i, ++at) {
            EXPECT_EQ(list[at].emplacement, s.slot) << list[at].id;
            EXPECT_EQ(list[at].look, s.kind) << list[at].id;
            if (s.kind == LookKind::Skin) EXPECT_EQ(list[at].skin.modele.rfind("cosm-skin-", 0), 0u);
            if (s.kind == LookKind::Attached) {
                EXPECT_EQ(list[at].attached.os, s.slot == std::string_view("chapeau") ? "head" : "torso");
                EXPECT_FALSE(list[at].attached.parties.empty()) << list[at].id;
            }
        }
    }

    const Attached& cap = find_cosmetic("hat_red_cap")->attached;
    ASSERT_EQ(cap.parties.size(), 1u);
    ASSERT_EQ(cap.parties[0].cubes.size(), 5u);
    const Cube& visor = cap.parties[0].cubes[3];
    EXPECT_EQ(visor.colour, "#a81f22");
    EXPECT_FLOAT_EQ(visor.z0, -8.5f);
    const VoxelPart& cape = find_cosmetic("back_red_cape")->attached.parties.at(0);
    EXPECT_EQ(cape.anim, "cape");
    EXPECT_FLOAT_EQ(cape.pivot[1], 11.0f);
    const auto& wings = find_cosmetic("back_dragon_wings")->attached.parties;
    ASSERT_EQ(wings.size(), 2u);
    EXPECT_EQ(wings[0].anim, "aile_d");
    EXPECT_EQ(wings[1].anim, "aile_g");
    EXPECT_FLOAT_EQ(wings[1].pivot[0], -0.6f);
    const Fx& fireflies = find_cosmetic("aura_fireflies")->fx;
    EXPECT_EQ(fireflies.nombre, 10u);
    EXPECT_FLOAT_EQ(fireflies.rayon, 0.85f);
    EXPECT_TRUE(fireflies.clignote);
    const PetLook& dragon = find_cosmetic("pet_fairy_dragon")->pet;
    ASSERT_TRUE(dragon.lueur);
    EXPECT_EQ(dragon.lueur->nombre, 6u);
    EXPECT_EQ(find_cosmetic("pet_fox_kit")->pet.modele, "fox");
    EXPECT_EQ(find_cosmetic("emote_wave")->emote.boucles, 2u);
    EXPECT_EQ(find_cosmetic("hat_red_cap"), &list[25]);  // the first of the hats, by address
}

}  // namespace
}  // namespace mf::cosmetics
