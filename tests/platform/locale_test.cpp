#include "platform/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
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
        const auto set = [](const char* name, const char* v) {
            if (v)
                ::setenv(name, v, 1);
            else
                ::unsetenv(name);
        };
        set("LC_ALL", c.lc_all);
        set("LC_MESSAGES", c.lc_messages);
        set("LANG", c.lang);
        EXPECT_EQ(system_locale_name(), c.expected);
    }
    for (const auto& [name, value] : saved) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
}

}  // namespace
}  // namespace mf::platform
