#include "app/entry/watchdog_ui.h"

#include "app/window/i18n.h"
#include "diag/watchdog.h"
#include "platform/folders.h"
#include "save/settings.h"

namespace mf::app {

std::optional<int> hand_over_to_watchdog(int argc, char** argv) {
    // The watchdog's crash box speaks the interface language: the saved one, else the
    // environment's.
    diag::set_watchdog_ui({.prepare_language =
                               [] {
                                   auto folder = platform::settings_dir(std::nullopt);
                                   const auto saved =
                                       folder ? save::read_settings_language(*folder) : std::nullopt;
                                   set_language(saved ? std::string_view(*saved) : detect_language());
                               },
                           .translate = [](std::string_view key) { return translate(key); },
                           .ask_restart = nullptr});
    const diag::WatchdogOutcome outcome = diag::run_watchdog(argc, argv);
    if (outcome.exit) return static_cast<int>(outcome.code);
    return std::nullopt;
}

}  // namespace mf::app
