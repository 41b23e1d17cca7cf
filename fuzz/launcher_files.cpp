// Fuzz target of the small files the launcher reads from its data folder: any bytes as
// installed-version.txt, notes-vues.txt, session.key and session.bin, read as the launcher reads
// them at start (the installed version, the dismissed notes, the exposure check and the session).
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "launcher/pages/home.h"
#include "launcher/service/session.h"
#include "launcher/update/update_check.h"
#include "launcher/update/update_install.h"

namespace {

using mf::fuzz::broken;

constexpr const char* kName = "launcher_files";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mf::fuzz::quiet_log();
    static const mf::fuzz::Scratch scratch(kName);
    static const bool home =
        (::unsetenv("LOCALAPPDATA"), ::setenv("XDG_DATA_HOME", scratch.folder().c_str(), 1), true);
    (void)home;
    const std::string_view text = mf::fuzz::text_of(data, size);

    scratch.clear();
    const std::filesystem::path brand = scratch.folder() / "Tovalin";
    ::mkdir(brand.c_str(), 0700);
    for (const char* name : {"installed-version.txt", "notes-vues.txt", "session.key", "session.bin"}) {
        scratch.put("Tovalin/" + std::string(name), text);
        ::chmod((brand / name).c_str(), 0600);
    }
    if (const auto version = mf::launcher::read_installed_version(); version && version->size() > 256)
        broken(kName, "an installed version longer than its file may be");
    (void)mf::launcher::seen_notes_path();
    (void)mf::launcher::load_session();
    // Readable by others now: set aside, and nothing left to open.
    ::chmod((brand / "session.key").c_str(), 0644);
    if (!mf::launcher::set_aside_exposed_session()) broken(kName, "an exposed key is not set aside");
    if (mf::launcher::load_session()) broken(kName, "a set-aside session still opens");
    return 0;
}
