#include "platform/locale.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_env.h"

namespace mf::platform {
namespace {

TEST(Locale, PosixNamesBecomeBcp47) {
    struct Case {
        const char* posix;
        const char* bcp47;
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", "fr-FR"},
        {"de_DE@euro", "de-DE"},
        {"pt_BR", "pt-BR"},
        {"nl_NL.utf8", "nl-NL"},
        {"en", "en"},
        {"es_419.UTF-8", "es-419"},
        {"sr_RS@latin", "sr-Latn-RS"},
        {"PL_pl", "pl-PL"},
        {"fil_PH", "fil-PH"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"", ""},
        {"/usr/share/locale", ""},
        {"en_US/../x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(posix_locale_to_bcp47(c.posix), c.bcp47) << c.posix;
}

TEST(Locale, SystemLocaleFollowsTheMessageVariables) {
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {"it_IT.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "it-IT"},
        {"", "fr_FR.UTF-8", "de_DE.UTF-8", "fr-FR"},
        {nullptr, nullptr, "de_DE.UTF-8", "de-DE"},
        {nullptr, "C", "de_DE.UTF-8", ""},  // the first set variable decides, even "C"
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        test::ScopedEnv lc_all("LC_ALL", c.lc_all);
        test::ScopedEnv lc_messages("LC_MESSAGES", c.lc_messages);
        test::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(system_locale_name(), c.expected);
    }
}

}  // namespace
}  // namespace mf::platform
