#pragma once
// The self-update's download: one "tovalin-update" thread fetches the payload beside the running
// executable into a partial file that survives restarts (resumed with range requests, up to five
// attempts with waits of 2, 4, 6 and 8 s), checks its SHA-256, unpacks it from zstd into the
// executable's "new" sibling while checking size and SHA-256, swaps it in and records the
// version. The thread publishes its stage, byte counts and speed in a shared record.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "launcher/update/update_manifest.h"

namespace mf::launcher {

struct Downloading {};
struct Verifying {};
struct Installing {};
// Finished: the executable that now holds the new version. `in_place` is false when the running
// executable could not be replaced and the new one was put beside the brand data instead.
struct Ready {
    std::filesystem::path path;
    bool in_place = true;
};
// Given up: the error with its causes, joined by ": ".
struct Failed {
    std::string text;
};
using UpdateStage = std::variant<Downloading, Verifying, Installing, Ready, Failed>;

// Written only by the update thread; Ready and Failed are final. Lock `mutex` to read.
struct UpdateProgress {
    std::mutex mutex;
    UpdateStage stage = Downloading{};
    uint64_t downloaded = 0;
    uint64_t total = 0;
    double speed = 0.0;  // bytes per second, smoothed; 0 until the first half second is measured
};

// The four values, copied under the lock.
struct ProgressView {
    UpdateStage stage;
    uint64_t downloaded = 0;
    uint64_t total = 0;
    double speed = 0.0;
};
ProgressView read_progress(UpdateProgress& progress);

// The running download as the launcher keeps it.
struct UpdateJob {
    Manifest manifest;
    std::shared_ptr<UpdateProgress> progress;
};

// What the download waits on and reads time from; tests put their own in place.
struct UpdateClock {
    std::function<double()> now;                          // seconds, steady
    std::function<void(double)> sleep;                    // between attempts
    std::function<void(std::string_view)> stage_entered;  // "Verifying", "Installing", "Ready", "Failed"
};
UpdateClock system_update_clock();

// Where the update goes: the running executable when it may be replaced, else a file of the
// brand data folder's "update" that the player can start.
struct UpdateTarget {
    std::filesystem::path exe;
    bool in_place = true;
};

// Starts the thread for the running executable (not joined). A thread that cannot start leaves
// the record at Downloading with 0 bytes.
UpdateJob start_update_download(Manifest manifest);
// The same for a given target and clock.
UpdateJob start_update_download(Manifest manifest, UpdateTarget target, UpdateClock clock);

// The thread body: the download, then the final stage (and the log line of a failure).
void update_download_thread(const Manifest& manifest, const UpdateTarget& target, UpdateProgress& progress,
                            const UpdateClock& clock);
// The work itself; returns the executable that holds the new version.
Result<std::filesystem::path> download_update(const Manifest& manifest, const UpdateTarget& target,
                                              UpdateProgress& progress, const UpdateClock& clock);

// The partial file's name for a version: "Tovalin-" + version + ".exe.zst.part".
std::string partial_file_name(std::string_view version);

// The smoothed speed after a measurement: the first one is taken as it is.
double next_speed(double old_speed, double measured);

}  // namespace mf::launcher
