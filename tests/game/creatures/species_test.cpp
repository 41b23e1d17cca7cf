// The creature kinds' records: the built-in table, the roster converted from the legion archive,
// and the save keys read through them.
#include "game/creatures/species.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "base/panic.h"
#include "game/creatures/species_keys.h"
#include "game/creatures/species_traits.h"
#include "game/records/text.h"
#include "models/creatures/legion.h"

namespace mf::game {
namespace {

TEST(Species, BuiltInRowsAsTyped) {
    struct Case {
        uint16_t kind;
        const char* name;
        const char* key;
        float height, run;
        uint16_t health;
        uint8_t sound_class, family, temper;
        bool undead;
        size_t attacks;
        const char* death_line;
    };
    const Case cases[] = {
        {0, "Zombie", "zombie", 1.8f, 2.3f, 40, 0, 0, 0, true, 3, "Dragged down by a Zombie."},
        {9, "Grey Wolf", "wolf", 0.97f, 5.2f, 32, 2, 1, 0, false, 3, "Brought down by a Wolf."},
        {27, "Salmon", "salmon", 0.36f, 3.8f, 5, 8, 6, 2, false, 1, "Killed in the wilds."},
        {41, "Hyena", "hyena", 0.95f, 5.4f, 30, 2, 1, 0, false, 3, "Torn apart by Hyenas."},
        {60, "Woolly Mammoth", "mammoth", 3.6f, 4.0f, 160, 4, 1, 1, false, 3, "Trampled by a Mammoth."},
        {76, "Tovalin", "tovalin", 0.66f, 5.2f, 16, 4, 1, 2, false, 0, "Killed in the wilds."},
    };
    for (const Case& c : cases) {
        const SpeciesRecord& s = species_of(c.kind);
        EXPECT_EQ(s.name, c.name) << c.kind;
        EXPECT_EQ(s.key, c.key) << c.kind;
        EXPECT_EQ(s.height, c.height) << c.kind;
        EXPECT_EQ(s.run, c.run) << c.kind;
        EXPECT_EQ(s.health, c.health) << c.kind;
        EXPECT_EQ(s.sound_class, c.sound_class) << c.kind;
        EXPECT_EQ(s.family, c.family) << c.kind;
        EXPECT_EQ(s.temper, c.temper) << c.kind;
        EXPECT_EQ(s.undead, c.undead) << c.kind;
        EXPECT_EQ(s.attacks.size(), c.attacks) << c.kind;
        EXPECT_EQ(s.death_line, c.death_line) << c.kind;
    }
    EXPECT_EQ(species_of(45).attacks,
              (std::vector<std::string>{"pounce", "attack_claw", "maul", "bite_combo"}));
    EXPECT_EQ(builtin_species().size(), 77u);
}

models::Row row(const char* name, const char* family, const char* archetype) {
    models::Row r;
    r.id = "test-row";
    r.name = name;
    r.family = family;
    r.archetype = archetype;
    r.temper = "passive";
    r.walk = 1.0f;
    r.run = 3.0f;
    r.health = 10;
    return r;
}

TEST(Species, RosterRowDeathLineFamilyAndSound) {
    struct Case {
        const char* name;
        const char* family;
        const char* archetype;
        bool undead;
        const char* death_line;
        uint8_t family_code, sound_class;
    };
    const Case cases[] = {
        {"Ankheg", "arthropod", "construct", false, "Struck down by an Ankheg.", 2, 3},
        {"Ant", "arthropod", "swarm", false, "Overrun by an Ant.", 2, 3},
        {"Mandarin Fish", "fish", "grazer", false, "Dragged under by a Mandarin Fish.", 6, 8},
        {"Ogre", "biped", "giant", false, "Crushed by an Ogre.", 0, 1},
        {"Wraith", "specter", "spirit", true, "Taken by a Wraith.", 4, 0},
        {"Leech", "serpent", "parasite", false, "Drained by a Leech.", 7, 3},
        {"Lurker", "quadruped", "ambusher", false, "Ambushed by a Lurker.", 1, 2},
        {"owl", "bird", "hunter", false, "Killed by a owl.", 5, 7},  // lower-case vowel: "a"
        {"", "blob", "", false, "Killed by a .", 3, 6},
        {"Eel", "Fish", "x", false, "Killed by an Eel.", 3, 6},  // family texts are case-sensitive
    };
    for (const Case& c : cases) {
        models::Row r = row(c.name, c.family, c.archetype);
        r.undead = c.undead;
        const SpeciesRecord s = species_record_of(r);
        EXPECT_EQ(s.death_line, c.death_line) << c.name;
        EXPECT_EQ(s.family, c.family_code) << c.name;
        EXPECT_EQ(s.sound_class, c.sound_class) << c.name;
        EXPECT_EQ(s.undead, c.undead) << c.name;
    }
}

TEST(Species, RosterRowNumbers) {
    models::Row r = row("Boar", "quadruped", "brute");
    r.walk = 2.0f;
    r.run = 1.5f;
    r.health = 0;
    r.temper = "neutral";
    r.attacks = {"gore", "attack"};
    SpeciesRecord s = species_record_of(r);
    EXPECT_EQ(s.run, 2.0f);  // never below the walk
    EXPECT_EQ(s.health, 1);  // at least 1
    EXPECT_EQ(s.temper, 1);
    EXPECT_EQ(s.attacks, r.attacks);
    EXPECT_EQ(s.key, "test-row");
    r.run = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(species_record_of(r).run, 2.0f);
    r.temper = "hostile";
    EXPECT_EQ(species_record_of(r).temper, 0);
    r.temper = "shy";
    EXPECT_EQ(species_record_of(r).temper, 2);
}

TEST(Species, RosterKindsFollowTheLegionArchive) {
    const auto& rows = models::legion_species();
    const auto& roster = roster_species();
    ASSERT_EQ(roster.size(), rows.size());
    EXPECT_EQ(roster.size(), 1343u);
    for (size_t i : {size_t{0}, size_t{500}, rows.size() - 1}) {
        const uint16_t kind = static_cast<uint16_t>(kBuiltinSpecies + i);
        EXPECT_EQ(&species_of(kind), &roster[i]);
        EXPECT_EQ(species_of(kind).key, rows[i].id);
        EXPECT_EQ(species_of(kind).height, rows[i].height);
        EXPECT_EQ(species_key(kind), rows[i].id);
        EXPECT_EQ(species_from_key(rows[i].id), kind);
    }
    EXPECT_EQ(species_key(76), "tovalin");
    EXPECT_EQ(species_from_key("wolf"), 9);
    // Past the roster: no key, and the record is a broken invariant.
    const uint16_t past = static_cast<uint16_t>(kBuiltinSpecies + rows.size());
    EXPECT_EQ(species_key(past), "");
    EXPECT_FALSE(species_from_key("no-such-creature"));
    EXPECT_THROW(species_of(past), mf::Panic);
}

}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

TEST(BestiaryFilter, GroupAlienArchetypeAndWorldWords) {
    models::Row plain;
    plain.archetype = "pack hunter";
    plain.worlds = {"moon"};
    models::Row alien = plain;
    alien.alien = true;
    alien.archetype = "Swarm";
    models::Row undead_flag;
    undead_flag.archetype = "brute";
    undead_flag.undead = true;
    struct Case {
        const char* query;
        bool plain, alien, undead_flag;
    };
    const Case cases[] = {
        {"any", true, true, true},          {"random", true, true, true},
        {"legion", true, true, true},       {"alien", false, true, false},
        {"aliens", false, true, false},     {"alienx", false, false, false},
        {"packhunter", true, false, false}, {"pack hunter", false, false, false},
        {"moon", false, true, false},       {"swarm", false, false, false},
        {"Swarm", false, true, false},      {"undead", false, false, false},
        {"brute", false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roster_name_filter(c.query, plain), c.plain) << c.query;
        EXPECT_EQ(roster_name_filter(c.query, alien), c.alien) << c.query;
        EXPECT_EQ(roster_name_filter(c.query, undead_flag), c.undead_flag) << c.query;
    }
    EXPECT_EQ(bestiary_word(" Pack-Hunter 2!"), "packhunter2");
    EXPECT_EQ(bestiary_word("--"), "");
}

// A typed name finds its kind by key or name, then by the end of a name, then of a key; a group
// word picks one of its roster rows by the clock.
TEST(SpeciesFromText, KeysNamesEndingsAndGroupWords) {
    struct Case {
        const char* text;
        std::optional<uint16_t> kind;
    };
    const Case cases[] = {
        {"Skeleton-Archer", 4},
        {"skeleton_archer", 4},
        {"archer", 4},
        {"GREY WOLF", 9},
        {"wolf", 9},
        {"ld rabbit", 17},  // the end of "Wild Rabbit", not of its key
        {"ice wolf", species_from_key("ice_wolf")},
        {"", std::nullopt},
        {"--", std::nullopt},
        {"unicorn", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(species_from_text(c.text, 123), c.kind) << c.text;
    // A roster row's id finds its own kind.
    const uint16_t row_kind = kBuiltinSpecies + 40;
    EXPECT_EQ(species_from_text(species_of(row_kind).key, 5), row_kind);

    std::set<uint16_t> giants;
    for (uint64_t ns : {0ull, 1ull, 777ull, 123456789ull, 999999999ull}) {
        const auto kind = species_from_text("Giant", ns);
        ASSERT_TRUE(kind);
        ASSERT_GE(*kind, kBuiltinSpecies);
        EXPECT_EQ(models::legion_species()[*kind - kBuiltinSpecies].archetype, "giant");
        giants.insert(*kind);
    }
    EXPECT_GT(giants.size(), 1u) << "the clock picks among the giants";
}

}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

// Death lines: the kind's own translation first, then the default line's for a kind that has the
// default line, else the English line; a roster kind speaks its built line in English and its
// verb's translated line otherwise.
TEST(SpeciesTexts, DeathLinesFallBack) {
    set_translator([](std::string_view key) -> std::string {
        if (key == "creatures.default.death") return "Perdu dans la nature.";
        if (key == "creatures.wolf.death") return "Mangé par un loup.";
        if (key == "creatures.legion.death.killed") return "Tué par {name}.";
        return std::string(key);
    });
    EXPECT_EQ(creature_death_text("deer", "Killed in the wilds."), "Perdu dans la nature.");
    EXPECT_EQ(creature_death_text("zombie", "Dragged down by a Zombie."), "Dragged down by a Zombie.");
    EXPECT_EQ(kind_death_text(*builtin_kind_of_key("wolf"), "fr"), "Mangé par un loup.");
    EXPECT_FALSE(roster_death_line(3, "fr"));
    uint16_t roster = kBuiltinSpecies;
    while (death_verb(models::legion_species()[roster - kBuiltinSpecies].archetype,
                      species_of(roster).family) != "killed")
        ++roster;
    EXPECT_EQ(kind_death_text(roster, "en"), species_of(roster).death_line);
    EXPECT_EQ(kind_death_text(roster, "fr"), "Tué par " + species_name(roster) + ".");
    set_translator(nullptr);
    EXPECT_EQ(death_verb("giant", 0), "crushed");
    EXPECT_EQ(death_verb("other", 6), "dragged");
}

}  // namespace
}  // namespace mf::game
