#include "launcher/update/update_check.h"

#include <fmt/core.h>

#include <cmath>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/switches.h"
#include "base/text.h"
#include "launcher/service/messages.h"
#include "launcher/service/session.h"
#include "launcher/update/version.h"
#include "platform/process.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

namespace fs = std::filesystem;

constexpr double kRestartDelay = 0.8;
constexpr uint64_t kMaxSeenNotesBytes = 4096;

// The version whose notes the player has dismissed; empty when there is no such file.
std::string seen_notes_version() {
    auto path = seen_notes_path();
    if (!path) return {};
    auto bytes = base::read_file_bytes(*path, kMaxSeenNotesBytes);
    if (!bytes) return {};
    return std::string(base::trim_blank({reinterpret_cast<const char*>(bytes->data()), bytes->size()}));
}

}  // namespace

std::optional<std::filesystem::path> seen_notes_path() {
    auto dir = brand_data_dir();
    if (!dir) return std::nullopt;
    return *dir / "notes-vues.txt";
}

Result<Manifest> verify_update_record(const Signed& record, const UpdateKey& key) {
    return verify_signed_manifest(record, key);
}

bool is_newer_version(std::string_view text) {
    return version_is_newer(text, kReleaseVersion);
}

void handle_version_reply(UpdateState& state, bool& offline, const ServiceResult<Version>& reply) {
    if (!reply) {
        if (std::holds_alternative<Unreachable>(reply.error()))
            offline = true;
        else
            base::log("Tovalin version check: {}", describe_service_error(reply.error()));
        return;
    }
    offline = false;
    const Version& v = *reply;
    if (!v.maj) {
        if (is_newer_version(v.version)) state.update_banner = v;
        return;
    }
    auto manifest = verify_update_record(*v.maj, state.key);
    if (!manifest) {
        base::log("Tovalin update manifest: {}", manifest.error().chain());
        if (is_newer_version(v.version)) state.update_banner = v;
        return;
    }
    if (manifest_is_newer(manifest->version, kReleaseVersion)) {
        if (base::switch_value(base::Switch::Update) == "0") {
            state.update_banner = v;
            return;
        }
        if (!state.update_job) {
            state.update_job =
                state.start_download ? state.start_download(*manifest) : start_update_download(*manifest);
        }
        state.update_manifest = std::move(*manifest);
        return;
    }
    if (manifest->version == kReleaseVersion && !manifest->notes.nouveautes.empty() &&
        seen_notes_version() != kReleaseVersion) {
        state.current_notes = std::move(*manifest);
    }
}

std::string megabytes_text(uint64_t bytes) {
    return fmt::format("{:.1f} MB", double(bytes) / 1048576.0);
}

StatusLine update_status_line(const ProgressView& view, const Manifest& manifest,
                              const std::optional<std::string>& restart_error) {
    StatusLine line;
    line.failed = restart_error.has_value();
    if (std::holds_alternative<Downloading>(view.stage)) {
        const double f = double(view.downloaded) / double(std::max<uint64_t>(view.total, 1));
        line.text = ui::translate("launcher.update.downloading") + fmt::format(" {:.0f}% · ", f * 100.0) +
                    megabytes_text(view.downloaded) + " / " + megabytes_text(view.total) +
                    fmt::format(" · {:.1f} MB/s", view.speed / 1048576.0);
        if (view.speed > 1.0 && view.total > view.downloaded) {
            const auto t = uint64_t(std::floor(double(view.total - view.downloaded) / view.speed));
            if (t != 0) {
                const std::string time = fmt::format("{}:{:02}", t / 60, t % 60);
                line.text += " · " + ui::tr_args("launcher.time_left", {{"time", time}});
            }
        }
    } else if (std::holds_alternative<Verifying>(view.stage)) {
        line.text = ui::translate("launcher.update.verifying");
    } else if (std::holds_alternative<Installing>(view.stage)) {
        line.text = ui::translate("launcher.update.installing");
    } else if (const auto* ready = std::get_if<Ready>(&view.stage)) {
        if (restart_error)
            line.text = *restart_error;
        else if (ready->in_place)
            line.text = ui::translate("launcher.update.restarting");
        else
            line.text = ui::tr_args("launcher.update.ready_elsewhere",
                                    {{"version", manifest.version}, {"path", ready->path.string()}});
    } else {
        line.text = ui::tr_args("launcher.update.failed", {{"error", std::get<Failed>(view.stage).text}});
        line.failed = true;
    }
    return line;
}

std::optional<std::pair<std::string, std::string>> pair_if_second_present(
    std::string_view a, const std::optional<std::string>& b) {
    if (!b || b->empty()) return std::nullopt;
    return std::pair<std::string, std::string>{std::string(a), *b};
}

std::vector<platform::EnvChange> update_environment_changes(
    const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<platform::EnvChange> out;
    out.reserve(changes.size());
    for (const auto& [name, value] : changes) {
        if (auto set = pair_if_second_present(name, value))
            out.push_back({std::move(set->first), std::move(set->second)});
        else
            out.push_back({name, std::nullopt});
    }
    return out;
}

Result<void> restart_into_update(const fs::path& path) {
    std::vector<std::string> args = platform::own_command_line();
    if (!args.empty()) args.erase(args.begin());  // the program name: spawn_process puts the new one
    // Only these two are changed: a variable the player set, even to nothing, passes on as it is.
    const std::vector<platform::EnvChange> env =
        update_environment_changes({{"TOVALIN_CHILD", std::nullopt}, {"TOVALIN_LOG_FILE", std::nullopt}});
    auto child = platform::spawn_process(path, args, env);
    if (!child)
        return fail(Error(child.error().innermost().message()).context("cannot start the updated game"));
    return {};  // the handle goes: the child is not waited for
}

bool update_restart_step(UpdateState& state, double now, const ProcessStarter& start) {
    if (!state.update_job || state.update_declined || state.restart_error) return false;
    const ProgressView view = read_progress(*state.update_job->progress);
    const auto* ready = std::get_if<Ready>(&view.stage);
    if (!ready || !ready->in_place) return false;
    if (!state.restart_at) state.restart_at = now + kRestartDelay;
    if (now < *state.restart_at) return false;
    auto started = start(ready->path);
    if (started) return true;
    state.restart_error = started.error().chain() + ". " + ui::translate("launcher.update.restart_again");
    return false;
}

}  // namespace mf::launcher
