// The spacecraft catalogue as the game reads it: the embedded types, the load-time shrinking of
// large types, the document's errors, the collider models, the lookup by a typed word and the
// display names.
#include "game/records/catalogues/craft_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "base/panic.h"
#include "embedded/craft_colliders.h"
#include "game/records/text.h"

namespace mf::game {
namespace {
namespace craft_catalog_cases {

// One catalogue element with a key replaced or dropped.
std::string element(const std::map<std::string, std::string>& change = {}) {
    std::map<std::string, std::string> keys = {
        {"id", "\"wasp\""},
        {"name", "\"Wasp fighter\""},
        {"class", "\"fighter\""},
        {"form", "\"dart\""},
        {"interior", "\"cockpit\""},
        {"length", "5.6"},
        {"beam", "4.09"},
        {"height", "2.2"},
        {"hull", "[0.5, 0.5, 0.5]"},
        {"accent", "[1, 0, 0]"},
        {"glow", "[0, 1, 1]"},
        {"seed", "805333"},
        {"engines", "3"},
        {"greeble", "0.61"},
        {"palette", "\"rust\""},
    };
    for (const auto& [k, v] : change) {
        if (v.empty())
            keys.erase(k);
        else
            keys[k] = v;
    }
    std::string out = "{";
    for (const auto& [k, v] : keys)
        out += (out.size() > 1 ? ", \"" : "\"") + k + "\": " + v;
    return out + "}";
}

std::string panic_of(const std::string& text) {
    try {
        parse_spacecraft_catalog(text);
    } catch (const Panic& p) {
        return p.what();
    }
    return "";
}

TEST(SpacecraftCatalog, TheEmbeddedTypesInTheirClassesAndTellingRows) {
    const auto& catalog = load_spacecraft_catalog();
    ASSERT_EQ(catalog.size(), 112u);
    const std::array<int, 16> per_class = {20, 2, 2, 8, 5, 2, 12, 4, 12, 12, 6, 5, 4, 6, 8, 4};
    std::array<int, 16> seen{};
    std::array<int, 4> interiors{};
    for (size_t i = 0; i < catalog.size(); ++i) {
        ++seen[static_cast<size_t>(catalog[i].craft_class)];
        ++interiors[static_cast<size_t>(catalog[i].interior)];
        if (i > 0) EXPECT_GE(catalog[i].craft_class, catalog[i - 1].craft_class) << "grouped by class";
        EXPECT_LE(catalog[i].length, 165.15f) << catalog[i].id;
        EXPECT_GE(catalog[i].greeble, 0.31f);
        EXPECT_LE(catalog[i].greeble, 0.99f);
    }
    EXPECT_EQ(seen, per_class);
    EXPECT_EQ(interiors, (std::array<int, 4>{24, 15, 55, 18}));
    struct Row {
        std::string_view id;
        HullForm form;
        glm::vec3 loaded;
        float document_length;
        uint32_t engines;
    };
    for (const Row r : {Row{"wasp", HullForm::Dart, {5.6f, 4.09f, 2.2f}, 5.6f, 3},
                        Row{"ferry", HullForm::Brick, {12.6f, 5.19f, 4.6f}, 12.6f, 4},
                        Row{"pathfinder", HullForm::Saucer, {37.25f, 34.19f, 9.97f}, 132.3f, 6},
                        Row{"dreadnought", HullForm::Claw, {89.69f, 38.31f, 17.72f}, 1190.2f, 3},
                        Row{"cathedral", HullForm::Orb, {127.83f, 96.34f, 104.59f}, 2886.6f, 3},
                        Row{"old-mother", HullForm::Wedge, {165.14f, 98.42f, 28.62f}, 5475.8f, 2}}) {
        const auto i = spacecraft_index_by_word(r.id);
        ASSERT_TRUE(i) << r.id;
        const CraftEntry& e = catalog[*i];
        EXPECT_EQ(e.form, r.form) << r.id;
        EXPECT_NEAR(e.length, r.loaded.x, 0.006f) << r.id;
        EXPECT_NEAR(e.beam, r.loaded.y, 0.006f) << r.id;
        EXPECT_NEAR(e.height, r.loaded.z, 0.006f) << r.id;
        EXPECT_FLOAT_EQ(e.catalogue_length, r.document_length) << r.id;
        EXPECT_EQ(e.engines, r.engines) << r.id;
    }
    EXPECT_EQ(catalog[*spacecraft_index_by_word("cathedral")].name, "Cathedral");
}

// Up to 16 m a type keeps its size; beyond it shrinks by a power of 0.4, beam and height alike.
TEST(SpacecraftCatalog, LongTypesShrinkAtLoad) {
    struct Case {
        const char* length;
        float loaded;
    };
    for (const Case c :
         {Case{"16", 16.0f}, Case{"16.1", 16.0401f}, Case{"5475.8", 165.14f}, Case{"3", 3.0f}}) {
        const auto got = parse_spacecraft_catalog("[" + element({{"length", c.length}, {"beam", "8"}}) + "]");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0].length, c.loaded, 0.006f) << c.length;
        EXPECT_NEAR(got[0].beam, 8.0f * c.loaded / std::stof(c.length), 1e-4f) << c.length;
        EXPECT_FLOAT_EQ(got[0].catalogue_length, std::stof(c.length));
    }
}

// What the reader takes, and what stops the program with "spacecraft catalog".
TEST(SpacecraftCatalog, DocumentErrorsStopTheProgram) {
    EXPECT_EQ(panic_of("[" + element({{"catalogue_length", ""}}) + "]"), "");
    EXPECT_EQ(panic_of("[" + element({{"colour_scheme", "{\"any\": [1, 2]}"}}) + "]"), "");
    EXPECT_EQ(panic_of("[" + element({{"class", "{\"bomber\": null}"}}) + "]"), "");
    EXPECT_EQ(panic_of("[[\"wasp\", \"Wasp fighter\", \"fighter\", \"dart\", \"cockpit\", 5.6, 4.09, 2.2, "
                       "[1, 1, 1], [1, 0, 0], [0, 1, 1], 7, 3, 0.61]]"),
              "");
    for (const std::string& bad :
         {"[" + element({{"greeble", ""}}) + "]", "[" + element({{"class", "\"Fighter\""}}) + "]",
          "[" + element({{"form", "\"sphere\""}}) + "]", "[" + element({{"seed", "2.5"}}) + "]",
          "[" + element({{"engines", "-1"}}) + "]", "[" + element({{"seed", "4294967296"}}) + "]",
          "[" + element({{"hull", "[1, 1]"}}) + "]", "[" + element() + "] x",
          "[{\"id\": \"a\", " + element().substr(1) + "]", std::string("{}")}) {
        const std::string message = panic_of(bad);
        EXPECT_EQ(message.rfind("spacecraft catalog: ", 0), 0u) << bad << " gave '" << message << "'";
    }
    EXPECT_NE(panic_of("[" + element({{"class", "\"Fighter\""}}) + "]").find("unknown variant"),
              std::string::npos);
    const auto one = parse_spacecraft_catalog("[" + element({{"catalogue_length", "99"}}) + "]");
    EXPECT_FLOAT_EQ(one[0].catalogue_length, 5.6f) << "the loader overwrites the document's length";
}

TEST(SpacecraftCatalog, ColliderModelsMatchByIdAndAnimatedModel) {
    const auto models = parse_craft_colliders(
        R"([{"ship": "wasp", "model": "craft-wasp", "min": [-1, 0, -3], "max": [1, 2, 3]},
            {"ship": "wasp", "model": "craft-wasp-2", "min": [0, 0, 0], "max": [1, 1, 1], "boxes": [[0, 0, 0, 1, 1, 1]]},
            {"ship": "ferry", "model": "craft-ferry", "min": [0, 0, 0], "max": [1, 1, 1], "boxes": [[0, 0, 0, 1, 1, 1]]}])");
    ASSERT_EQ(models.size(), 3u);
    EXPECT_TRUE(models[0].boxes.empty()) << "boxes may be left out";
    EXPECT_TRUE(parse_craft_colliders(R"([{"ship": "a", "model": "m", "min": [0, 0, 0], "max": [1, 1, 1],
                                           "boxes": [[0, 0, 0, 1, 1]]}])")
                    .empty());
    EXPECT_TRUE(parse_craft_colliders("[{\"ship\": \"a\", \"min\": [0, 0, 0], \"max\": [1, 1, 1]}]").empty());
    std::vector<CraftEntry> catalog(3);
    catalog[0].id = "wasp";
    catalog[1].id = "ferry";
    catalog[2].id = "gnat";
    // The first model of an id decides, even when its animated model is missing.
    const auto all = match_craft_colliders(catalog, models, [](std::string_view) { return true; });
    EXPECT_EQ(all, (std::vector<const CraftModel*>{&models[0], &models[2], nullptr}));
    const auto some =
        match_craft_colliders(catalog, models, [](std::string_view m) { return m != "craft-wasp"; });
    EXPECT_EQ(some, (std::vector<const CraftModel*>{nullptr, &models[2], nullptr}));
    // Every embedded type has its model but the 18 built from their hull form.
    static constexpr std::string_view kRecipeTypes[] = {
        "stinger", "harrier", "swift",       "raptor", "corsair", "pike",   "arrowhead", "scythe",  "firefly",
        "gnat",    "sutler",  "barge-queen", "stoat",  "marten",  "weasel", "tempest",   "monsoon", "squall"};
    const auto& embedded = load_craft_colliders();
    const auto& types = load_spacecraft_catalog();
    ASSERT_EQ(embedded.size(), 112u);
    size_t with = 0;
    for (size_t i = 0; i < types.size(); ++i) {
        const bool recipe = std::find(std::begin(kRecipeTypes), std::end(kRecipeTypes), types[i].id) !=
                            std::end(kRecipeTypes);
        if (recipe) {
            EXPECT_EQ(embedded[i], nullptr) << types[i].id;
            continue;
        }
        ASSERT_NE(embedded[i], nullptr) << types[i].id;
        ++with;
        EXPECT_EQ(embedded[i]->ship, types[i].id);
        EXPECT_EQ(embedded[i]->model, "craft-" + types[i].id);
    }
    EXPECT_EQ(with, 94u);
}

// The collider document: 94 models in catalogue order, 164 to 393 boxes each and 22,978 in all,
// each box inside its model's bounds; the wasp's bounds and first boxes as given.
TEST(SpacecraftCatalog, ColliderDocumentHoldsTheModelsBoxes) {
    const auto bytes = embedded::craft_colliders();
    const auto models =
        parse_craft_colliders(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ASSERT_EQ(models.size(), 94u);
    EXPECT_EQ(models[0].ship, "wasp");
    EXPECT_EQ(models[0].min, glm::vec3(-2.1875f, 0.0f, -3.0f));
    EXPECT_EQ(models[0].max, glm::vec3(2.1875f, 2.375f, 3.0f));
    ASSERT_GE(models[0].boxes.size(), 3u);
    EXPECT_EQ(models[0].boxes[0], (std::array<float, 6>{-0.5625f, 0.125f, 0.125f, 0.5625f, 1.4375f, 1.125f}));
    EXPECT_EQ(models[0].boxes[1], (std::array<float, 6>{-0.625f, 0.1875f, 1.125f, 0.625f, 1.375f, 2.0f}));
    EXPECT_EQ(models[0].boxes[2], (std::array<float, 6>{-0.5f, 0.1875f, -0.75f, 0.5f, 1.4375f, 0.125f}));
    size_t total = 0, fewest = SIZE_MAX, most = 0;
    const auto& types = load_spacecraft_catalog();
    size_t at = 0;
    for (const CraftModel& m : models) {
        total += m.boxes.size();
        fewest = std::min(fewest, m.boxes.size());
        most = std::max(most, m.boxes.size());
        while (at < types.size() && types[at].id != m.ship)
            ++at;
        EXPECT_LT(at, types.size()) << m.ship << " out of catalogue order";
        // Six units long from y = 0, symmetric in x but the hydra, whose deck reaches out to
        // starboard.
        EXPECT_EQ(m.min.y, 0.0f) << m.ship;
        EXPECT_EQ(m.min.z, -3.0f) << m.ship;
        EXPECT_EQ(m.max.z, 3.0f) << m.ship;
        if (m.ship == "hydra") {
            EXPECT_EQ(m.min.x, -1.1875f);
            EXPECT_EQ(m.max.x, 1.2281f);
        } else {
            EXPECT_EQ(m.min.x, -m.max.x) << m.ship;
        }
        bool ground = false;
        for (const auto& b : m.boxes) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_LT(b[size_t(k)], b[size_t(k) + 3]) << m.ship;
                EXPECT_GE(b[size_t(k)], m.min[k]) << m.ship;
                EXPECT_LE(b[size_t(k) + 3], m.max[k]) << m.ship;
            }
            ground |= b[1] == 0.0f;
        }
        // It stands on its belly: some solid box reaches the ground line.
        EXPECT_TRUE(ground) << m.ship;
    }
    EXPECT_EQ(total, 22978u);
    EXPECT_EQ(fewest, 164u);
    EXPECT_EQ(most, 393u);
}

TEST(SpacecraftCatalog, TypedWordsFindATypeByIdNameOrClass) {
    const auto& catalog = load_spacecraft_catalog();
    struct Case {
        std::string_view word;
        std::optional<std::string_view> id;
    };
    for (const Case c : {Case{"  WASP ", "wasp"}, Case{"Wasp Fighter", "wasp"},
                         Case{"mothership", "leviathan"}, Case{"carrier", "hydra"},
                         Case{"ark of dawn", "ark-of-dawn"}, Case{"wasp-fighter", {}}, Case{"", {}}}) {
        const auto i = spacecraft_index_by_word(c.word);
        ASSERT_EQ(i.has_value(), c.id.has_value()) << c.word;
        if (i) EXPECT_EQ(catalog[*i].id, *c.id) << c.word;
    }
}

TEST(SpacecraftCatalog, DisplayNamesFromTheLanguageTables) {
    set_translator([](std::string_view key) -> std::string {
        if (key == "hud.craft.named.fighter") return "Chasseur {name}";
        if (key == "hud.craft.proper.ark_of_dawn") return "Arche de l'aube";
        return std::string(key);
    });
    const auto& catalog = load_spacecraft_catalog();
    auto name_of = [&](std::string_view word) {
        return craft_display_name(catalog[*spacecraft_index_by_word(word)]);
    };
    EXPECT_EQ(name_of("wasp"), "Chasseur Wasp");
    EXPECT_EQ(name_of("ark-of-dawn"), "Arche de l'aube");
    EXPECT_EQ(name_of("cathedral"), "Cathedral") << "one word and no proper key: the name itself";
    EXPECT_EQ(name_of("ferry"), "Ferry shuttle") << "no named key for shuttles";
    CraftEntry odd = catalog[0];
    odd.name = "Fighter";
    EXPECT_EQ(craft_display_name(odd), "Fighter") << "the class word alone leaves nothing for the name";
    set_translator(nullptr);
    EXPECT_EQ(name_of("wasp"), "Wasp fighter");
}

}  // namespace craft_catalog_cases
}  // namespace
}  // namespace mf::game
