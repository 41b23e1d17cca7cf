#pragma once
// The user's locale, as Windows' GetUserDefaultLocaleName would name it ("fr-FR").
#include <string>
#include <string_view>

namespace mf::platform {

// From LC_ALL, LC_MESSAGES, then LANG (the first set and non-empty, as the C library picks
// LC_MESSAGES); empty when unknown or "C"/"POSIX".
std::string system_locale_name();

// "fr_FR.UTF-8" -> "fr-FR", "sr_RS@latin" -> "sr-Latn-RS", "de" -> "de"; "" for "C", "POSIX",
// "C.UTF-8" and anything that is not a locale name.
std::string posix_locale_to_bcp47(std::string_view posix_name);

}  // namespace mf::platform
