#pragma once
// What the launcher does with the service's version reply: it accepts a signed manifest only
// against the built-in key, starts the download when the manifest is newer than the running
// build, keeps a banner when it may not update by itself, and keeps the running version's notes.
// Then, once the new executable is in place, it starts it and this process ends.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "launcher/service/service.h"
#include "launcher/update/update_download.h"
#include "launcher/update/update_manifest.h"
#include "platform/process.h"

namespace mf::launcher {

// The update side of the launcher's state, touched only by the main thread.
struct UpdateState {
    std::optional<Version> update_banner;      // for the home screen's new-version banner
    std::optional<Manifest> update_manifest;   // the last accepted manifest of a newer version
    std::optional<UpdateJob> update_job;       // the running download
    std::optional<Manifest> current_notes;     // the running version's notes, not yet seen
    std::optional<double> restart_at;          // when the updated executable is started
    std::optional<std::string> restart_error;  // why it could not be
    bool update_declined = false;              // the player chose to play on with this version
    // The key manifests are checked against, and how a download starts (tests put their own).
    UpdateKey key = kUpdateSigningKey;
    std::function<UpdateJob(Manifest)> start_download;
};

// "notes-vues.txt" in the brand data folder: the version whose notes the player dismissed.
std::optional<std::filesystem::path> seen_notes_path();

// The accepted manifest of a signed record, or why it was refused.
Result<Manifest> verify_update_record(const Signed& record, const UpdateKey& key);
// The loose comparison of a published version with the running one, for the banner.
bool is_newer_version(std::string_view text);

// One version reply (or the request's failure). `offline` is the launcher's flag.
void handle_version_reply(UpdateState& state, bool& offline, const ServiceResult<Version>& reply);

// The update's status line: the stage's text (with the progress while downloading) and whether it
// tells of a failure.
struct StatusLine {
    std::string text;
    bool failed = false;
};
StatusLine update_status_line(const ProgressView& view, const Manifest& manifest,
                              const std::optional<std::string>& restart_error);
// "12.3 MB": a byte count in MiB with one decimal.
std::string megabytes_text(uint64_t bytes);

// The pair (a, b) when b is present and not empty; nothing otherwise.
std::optional<std::pair<std::string, std::string>> pair_if_second_present(
    std::string_view a, const std::optional<std::string>& b);

// The changes to the inherited environment that an updated executable starts with, walked in
// name order: a name with a value is set to it, any other is removed.
std::vector<platform::EnvChange> update_environment_changes(
    const std::map<std::string, std::optional<std::string>>& changes);

// Starts the executable at `path` with this process's arguments and environment (less
// TOVALIN_CHILD and TOVALIN_LOG_FILE), not waited for.
Result<void> restart_into_update(const std::filesystem::path& path);
// Starts a program with arguments; replaced in tests.
using ProcessStarter = std::function<Result<void>(const std::filesystem::path& path)>;

// Once per frame where the player may be taken into the new version (nothing else running): a
// ready in-place update is started 0.8 s after it became ready. True when this process should
// now end. A failed start keeps the old executable running and says why in `restart_error`.
bool update_restart_step(UpdateState& state, double now, const ProcessStarter& start = restart_into_update);

}  // namespace mf::launcher
