#include "launcher/service/records.h"

#include <gtest/gtest.h>

namespace mf::launcher {
namespace {

std::string error_of(const Result<std::optional<Profile>>& r) {
    return r ? std::string("read") : r.error().message();
}

TEST(AccountProfile, MissingAndNullFieldsTakeTheirEmptyValues) {
    const Profile bare{.id = "u1"};
    for (const char* text : {
             R"({"id":"u1"})",
             R"({"id":"u1","pseudo":null,"email":null,"avatar":null,"niveau":null,"xp":null,"xpNiveau":null,)"
             R"("xpSuivant":null,"gemmes":null,"parties":null,"victoires":null,"creeLe":null,"google":null,)"
             R"("cosmetiques":null})",
             R"({"id":"u1","cosmetiques":{}})",
             R"({"id":"u1","cosmetiques":{"possedes":null}})",
             R"(["u1"])",
             R"(  {"futur":{"a":[1,{"b":[[[]]]}]},"id":"u1"}  )",
         }) {
        auto p = read_profile(text);
        ASSERT_TRUE(p) << text << ": " << p.error().message();
        ASSERT_TRUE(*p) << text;
        EXPECT_EQ(**p, bare) << text;
    }
    auto none = read_profile("null");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

TEST(AccountProfile, EveryFieldReadsAndWritesBackInItsOrder) {
    // Keys in another order than the written one, slots unsorted, a future key.
    const std::string sent =
        R"({"cosmetiques":{"equipes":{"skin":"s2","aura":"a1"},"possedes":["a1","s2"]},"google":true,)"
        R"("victoires":3,"parties":9,"gemmes":-5,"xpSuivant":100,"xpNiveau":40,"xp":1040,"niveau":7,)"
        R"("avatar":"av","email":"e@x","pseudo":"Rin","id":"u9","creeLe":"2024-05-01","plus":1})";
    auto p = read_profile(sent);
    ASSERT_TRUE(p && *p) << p.error().message();
    const Profile& q = **p;
    EXPECT_EQ(q.pseudo, "Rin");
    EXPECT_EQ(q.niveau, 7u);
    EXPECT_EQ(q.xp, 1040u);
    EXPECT_EQ(q.xp_niveau, 40u);
    EXPECT_EQ(q.xp_suivant, 100u);
    EXPECT_EQ(q.gemmes, -5);
    EXPECT_EQ(q.parties, 9u);
    EXPECT_EQ(q.victoires, 3u);
    EXPECT_TRUE(q.google);
    std::string out;
    write_profile(q, out);
    EXPECT_EQ(out,
              R"({"id":"u9","pseudo":"Rin","email":"e@x","avatar":"av","niveau":7,"xp":1040,"xpNiveau":40,)"
              R"("xpSuivant":100,"gemmes":-5,"parties":9,"victoires":3,"creeLe":"2024-05-01","google":true,)"
              R"("cosmetiques":{"possedes":["a1","s2"],"equipes":{"aura":"a1","skin":"s2"}}})");
    auto again = read_profile(out);
    ASSERT_TRUE(again && *again);
    EXPECT_EQ(**again, q);

    std::string bare;
    write_profile(Profile{.id = "u1"}, bare);
    EXPECT_EQ(bare, R"({"id":"u1","pseudo":null,"email":null,"avatar":null,"niveau":0,"xp":0,"xpNiveau":0,)"
                    R"("xpSuivant":0,"gemmes":0,"parties":0,"victoires":0,"creeLe":null,"google":false,)"
                    R"("cosmetiques":{"possedes":[],"equipes":{}}})");
}

TEST(AccountProfile, ANullWornSlotIsAnEmptySlot) {
    auto p = read_profile(R"({"id":"u","cosmetiques":{"equipes":{"skin":"s","chapeau":null}}})");
    ASSERT_TRUE(p && *p);
    EXPECT_EQ((*p)->cosmetiques.equipes, (std::map<std::string, std::string>{{"skin", "s"}}));
}

TEST(AccountProfile, BrokenProfilesAreRefusedWhole) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {R"({"pseudo":"x"})", "missing field `id` at line 1 column 14"},
        {R"({"id":null})", "invalid type: null, expected a string at line 1 column 10"},
        {R"({"id":5})", "invalid type: integer `5`, expected a string at line 1 column 7"},
        {R"({"id":"u","niveau":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 29"},
        {R"({"id":"u","xp":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 17"},
        {R"({"id":"u","xp":10.0})", "invalid type: floating point `10.0`, expected u64 at line 1 column 19"},
        {R"({"id":"u","parties":2.0})",
         "invalid type: floating point `2.0`, expected u64 at line 1 column 23"},
        {R"({"id":"u","xp":"10"})", "invalid type: string \"10\", expected u64 at line 1 column 19"},
        {R"({"id":"u","google":"yes"})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 24"},
        {R"({"id":"u","cosmetiques":{"equipes":null}})",
         "invalid type: null, expected a map at line 1 column 39"},
        {R"({"id":"u","pseudo":"a","pseudo":"b"})", "duplicate field `pseudo` at line 1 column 31"},
        {R"([])", "invalid length 0, expected struct Profile with 14 elements at line 1 column 2"},
        {R"({"id":"u"} x)", "trailing characters at line 1 column 12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of(read_profile(c.text)), c.message) << c.text;
    // The worn slots cut off: the text ends there; a NUL byte there is no end but a wrong value.
    EXPECT_EQ(error_of(read_profile(R"({"id":"u","cosmetiques":{"equipes":)")),
              "EOF while parsing a value at line 1 column 35");
    using namespace std::string_view_literals;
    EXPECT_EQ(error_of(read_profile("{\"id\":\"u\",\"cosmetiques\":{\"equipes\":\0}}"sv)),
              "expected value at line 1 column 36");
    auto neg = read_profile(R"({"id":"u","gemmes":-3})");
    ASSERT_TRUE(neg && *neg);
    EXPECT_EQ((*neg)->gemmes, -3);
}

TEST(AccountNews, ItemsKeepTheirOrderAndNullsReadEmpty) {
    auto list = read_news_list(
        R"([{"id":null,"lien":null,"titre":"T"},{"id":"n2","date":"2025-03-14","texte":"x","image":"/i.png",)"
        R"("lien":"https://a"}, ["n3","d"]])");
    ASSERT_TRUE(list) << list.error().message();
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0], (News{"", "", "T", "", std::nullopt, std::nullopt}));
    EXPECT_EQ((*list)[1], (News{"n2", "2025-03-14", "", "x", "/i.png", "https://a"}));
    EXPECT_EQ((*list)[2], (News{"n3", "d", "", "", std::nullopt, std::nullopt}));
    auto empty = read_news_list(" [] ");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    auto object = read_news_list(R"({"id":"n"})");
    ASSERT_FALSE(object);
    EXPECT_EQ(object.error().message(), "invalid type: map, expected a sequence at line 1 column 0");
}

TEST(AccountReply, StatusIsRequiredAndTheArrayFormNeedsAllThree) {
    auto ok = read_reply(R"({"statut":"ok","jeton":"t","profil":{"id":"u"},"x":[1]})");
    ASSERT_TRUE(ok) << ok.error().message();
    EXPECT_EQ(ok->jeton, "t");
    ASSERT_TRUE(ok->profil);
    EXPECT_EQ(ok->profil->id, "u");
    auto waiting = read_reply(R"({"statut":"attente","jeton":null})");
    ASSERT_TRUE(waiting);
    EXPECT_FALSE(waiting->jeton);
    EXPECT_FALSE(waiting->profil);
    auto full = read_reply(R"(["ok","t",null])");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->jeton, "t");

    for (const auto& [text, message] : std::initializer_list<std::pair<const char*, const char*>>{
             {R"({"jeton":"t"})", "missing field `statut` at line 1 column 13"},
             {R"(["ok","t"])", "invalid length 2, expected struct Reply with 3 elements at line 1 column 10"},
             {R"({"statut":"ok","statut":"ok"})", "duplicate field `statut` at line 1 column 23"},
         }) {
        auto r = read_reply(text);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().message(), message);
    }
}

TEST(AccountErrorBody, OnlyAStringWordCounts) {
    EXPECT_EQ(read_error_word(R"({"erreur":"trop","autre":1})"), "trop");
    EXPECT_EQ(read_error_word(R"(["pseudo"])"), "pseudo");
    for (const char* none : {R"({"erreur":null})", "{}", "[]", R"({"erreur":"a","erreur":"b"})",
                             R"({"erreur":3})", "<html>500</html>", ""})
        EXPECT_FALSE(read_error_word(none)) << none;
}

}  // namespace
}  // namespace mf::launcher
