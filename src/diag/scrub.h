#pragma once
// Masks the player's folders, account and machine names and e-mail addresses in texts that leave
// the machine or land in the log header.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mf::diag {

// Home folders become "<home>", user and machine names "<user>" (any letter case), e-mail-like
// words "<email>". The values come from the environment (USERPROFILE, HOME, LOCALAPPDATA,
// APPDATA; USERNAME, USER, COMPUTERNAME, HOSTNAME, LOGNAME) and, because Linux rarely exports
// the host name, from the password database and gethostname as well. Never fails.
std::string scrub_personal_data(std::string_view text);

// The folders and names to mask, in the order they are tried.
struct ScrubSources {
    std::vector<std::string> homes;
    std::vector<std::string> names;
};

// What scrub_personal_data masks on this machine right now.
ScrubSources current_scrub_sources();

// The same passes with the given folders and names.
std::string scrub_personal_data(std::string_view text, const ScrubSources& sources);

}  // namespace mf::diag
