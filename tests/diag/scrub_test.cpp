#include "diag/scrub.h"

#include <gtest/gtest.h>

namespace {

using mf::diag::scrub_personal_data;
using mf::diag::ScrubSources;

TEST(Scrub, HomeFoldersLongestFirstAndWithForwardSlashes) {
    ScrubSources s;
    s.homes = {"C:\\Users\\Ana", "C:\\", "C:\\Users\\Ana\\AppData\\Local"};
    EXPECT_EQ(scrub_personal_data("C:\\Users\\Ana\\AppData\\Local\\x.txt", s), "<home>\\x.txt");
    EXPECT_EQ(scrub_personal_data("see C:/Users/Ana/Documents", s), "see <home>/Documents");
    // A 3-byte value is never a home folder.
    EXPECT_EQ(scrub_personal_data("D:\\C:\\game", s), "D:\\C:\\game");

    ScrubSources linux_home;
    linux_home.homes = {"/home/ana"};
    EXPECT_EQ(scrub_personal_data("/home/ana/.local/share/Tovalin/logs/a.log and /home/anabel", linux_home),
              "<home>/.local/share/Tovalin/logs/a.log and <home>bel");
}

TEST(Scrub, NamesInAnyCaseOfAtLeastThreeCharacters) {
    ScrubSources s;
    s.names = {"Ana", "Bo"};
    EXPECT_EQ(scrub_personal_data("ANA ana Ana Banana Bo bob", s), "<user> <user> <user> B<user>na Bo bob");

    ScrubSources accented;
    accented.names = {"Élodie"};
    EXPECT_EQ(scrub_personal_data("user ÉLODIE and élodie", accented), "user <user> and <user>");

    // A character whose lower case is longer (U+0130) makes the pass fall back to exact matches.
    ScrubSources exact;
    exact.names = {"ana"};
    EXPECT_EQ(scrub_personal_data("\xC4\xB0 ana ANA", exact), "\xC4\xB0 <user> ANA");
}

TEST(Scrub, EmailWordsKeepTheirSeparators) {
    const ScrubSources none;
    struct Case {
        std::string_view in, out;
    };
    const Case cases[] = {
        {"mail ana.b@example.org, then", "mail <email>, then"},
        {"(ana@example.org)", "(<email>)"},
        {"x@localhost and y@ and @", "x@localhost and y@ and @"},
        {"\"a@b.c\";'d@e.f'", "\"<email>\";'<email>'"},
        {"tab\tz@q.io\nnext", "tab\t<email>\nnext"},
        {"a@b@c.d", "<email>"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrub_personal_data(c.in, none), c.out) << c.in;
}

TEST(Scrub, PassesRunInOrderOnTheSameText) {
    ScrubSources s;
    s.homes = {"/home/ana"};
    s.names = {"home", "ana"};
    // The name pass sees the home mask; no mask holds "@", so the e-mail pass leaves them alone.
    EXPECT_EQ(scrub_personal_data("/home/ana/x bob@mail.org", s), "<<user>>/x <email>");
}

TEST(Scrub, CurrentSourcesIncludeTheAccountAndHost) {
    const ScrubSources s = mf::diag::current_scrub_sources();
    EXPECT_FALSE(s.names.empty());
    EXPECT_FALSE(s.homes.empty());
}

}  // namespace
