// Fuzz target of the settings reader: any bytes as settings.json, read at start-up
// (load_settings, which sets a broken file aside) and by the watchdog's crash box
// (read_settings_language). What reads must write a file that reads back the same.
#include "save/settings.h"

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "save/store.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "settings";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    static const mf::fuzz::Scratch scratch(kName);
    scratch.clear();
    scratch.put("settings.json", mf::fuzz::text_of(data, size));
    const mf::save::SaveStore store(scratch.folder(), std::nullopt);

    (void)mf::save::read_settings_language(store.folder);
    auto settings = mf::save::load_settings(store, "en");
    if (!settings) return 0;
    (void)mf::save::view_range(mf::save::apply_ranges(*settings));

    if (auto saved = mf::save::save_settings(store, *settings); !saved)
        broken(kName, "settings that read do not write", saved.error().chain());
    auto again = mf::save::load_settings(store, "en");
    if (!again) broken(kName, "written settings do not read", again.error().chain());
    if (*again != *settings) broken(kName, "written settings read back different");
    return 0;
}
