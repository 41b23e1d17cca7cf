#include "platform/locale.h"

#include <cctype>

#include "base/switches.h"

namespace mf::platform {
namespace {

bool all_of(std::string_view s, int (*pred)(int)) {
    for (unsigned char c : s)
        if (!pred(c)) return false;
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The script subtag Windows puts in the name for the glibc modifiers that name a script.
std::string_view script_of_modifier(std::string_view modifier) {
    if (modifier == "latin") return "Latn";
    if (modifier == "cyrillic") return "Cyrl";
    if (modifier == "devanagari") return "Deva";
    return {};
}

}  // namespace

std::string posix_locale_to_bcp47(std::string_view name) {
    // language[_territory][.codeset][@modifier]
    std::string_view modifier;
    if (auto at = name.find('@'); at != std::string_view::npos) {
        modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    if (auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    std::string_view language = name;
    std::string_view territory;
    if (auto us = name.find('_'); us != std::string_view::npos) {
        language = name.substr(0, us);
        territory = name.substr(us + 1);
    }
    if (language.size() < 2 || language.size() > 3 || !all_of(language, std::isalpha)) return {};
    if (!territory.empty() && (territory.size() > 3 || !all_of(territory, std::isalnum))) return {};

    std::string out = lower(language);
    if (auto script = script_of_modifier(modifier); !script.empty()) {
        out += '-';
        out += script;
    }
    if (!territory.empty()) {
        out += '-';
        out += upper(territory);
    }
    return out;
}

std::string system_locale_name() {
    // The order the C library uses for LC_MESSAGES. The process locale itself is not touched:
    // setlocale would change it for every thread.
    for (const base::Switch var : {base::Switch::LcAll, base::Switch::LcMessages, base::Switch::Lang}) {
        auto value = base::switch_now(var);
        if (value && !value->empty()) return posix_locale_to_bcp47(*value);
    }
    return {};
}

}  // namespace mf::platform
