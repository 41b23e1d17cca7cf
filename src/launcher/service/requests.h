#pragma once
// Background service requests. Each request runs one call_service exchange on its own detached
// "tovalin-api" thread and posts one ServiceMessage on the launcher's channel; the main thread only
// polls. Nothing is retried: the launcher asks again when it needs to. Signing out runs on the
// main thread and tells the service from a "tovalin-signout" thread.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "cosmetics/worn.h"
#include "diag/crash_record.h"
#include "diag/settings.h"
#include "launcher/service/records.h"
#include "launcher/service/service.h"
#include "launcher/service/session.h"
#include "launcher/update/update_check.h"
#include "launcher/update/update_manifest.h"

namespace mf::launcher {

struct ProfileReply {
    ServiceResult<Profile> result;
};
struct NewsReply {
    ServiceResult<std::vector<News>> result;
};
struct EquipReply {
    ServiceResult<Profile> result;
};
struct CrashReportSent {
    bool sent = false;
};
struct VersionReply {
    ServiceResult<Version> result;
};
struct CatalogueReply {
    ServiceResult<Catalogue> result;
};
using ServiceMessage =
    std::variant<ProfileReply, NewsReply, EquipReply, CrashReportSent, VersionReply, CatalogueReply>;

// Thread bodies: one exchange, one message posted (dropped when the launcher is gone).
void fetch_profile(base::Sender<ServiceMessage> tx, const std::string& token);
void fetch_news(base::Sender<ServiceMessage> tx, const std::string& language);
void equip_cosmetic(base::Sender<ServiceMessage> tx, const std::string& token, const std::string& slot,
                    const std::optional<std::string>& id);
void send_crash_report(base::Sender<ServiceMessage> tx, const std::string& report_json,
                       const std::optional<std::string>& token);
// GET /api/jeu/version, without a token.
void fetch_version(base::Sender<ServiceMessage> tx);
// GET /api/catalogue, with the token when one is held.
void request_catalogue(base::Sender<ServiceMessage> tx, const std::optional<std::string>& token);
// Tells the service the token is given up; the answer and any failure are ignored.
void sign_out(const std::string& token);

// The launcher's handle on the sending end: each request clones it into a new "tovalin-api"
// thread. A thread that cannot start is dropped without a trace.
class ServiceLink {
public:
    ServiceLink() = default;
    explicit ServiceLink(base::Sender<ServiceMessage> tx) : tx_(std::move(tx)) {}

    void profile(std::string token) const;
    void news(std::string language) const;
    void equip(std::string token, std::string slot, std::optional<std::string> id) const;
    void crash_report(std::string report_json, std::optional<std::string> token) const;
    void version() const;
    void catalogue(std::optional<std::string> token) const;

private:
    base::Sender<ServiceMessage> tx_;
};

// The account side of the launcher, written only by the main thread.
struct Account {
    std::optional<std::string> token;
    std::optional<Profile> profile;
    std::vector<News> news;
    std::optional<Catalogue> catalogue;
    // An equip request from the shop is on its way.
    bool busy = false;
    std::optional<bool> crash_report_sent;
    // The service could not be reached by the last request that tried.
    bool offline = false;
    // Signed out, with the reason the sign-in screen shows (none when the player chose it).
    bool signed_out = true;
    std::optional<std::string> sign_out_reason;
    // The stored session was set aside at the start, not being private to this user.
    std::optional<SessionExposure> exposed_session;
    // The launcher asked to show the sign-in screen instead of the home screen.
    bool show_sign_in = false;
};

// The channel, its handle and the account, as the shell keeps them.
struct AccountLink {
    Account account;
    base::Receiver<ServiceMessage> rx;
    ServiceLink link;
    // What the player wears: the account's profile sets it, the chat's "/wear" changes it, the
    // scene draws it; it outlives every world and is saved with none.
    cosmetics::Equipped worn;
    // The worn set as the account last made it: a change the player makes while signed in is sent.
    cosmetics::Equipped worn_known;
    // The crash report the previous run left, and the player's choices about sending it.
    std::optional<diag::Record> pending_crash;
    diag::Diagnostics diagnostics;
    bool crash_sending = false;
    // The self-update: the version reply's outcome and the running download.
    UpdateState update;
    // Starts a sign-out thread for a token; replaced in tests.
    void (*tell_service_signed_out)(const std::string& token) = nullptr;
};

// The launcher's start: opens the session of the last run (signed in with its stored profile when
// there is one), starts the first requests (a fresh profile with a token, the news in `language`)
// and sends the previous run's crash report when the player chose to always send. With
// TOVALIN_SKIP_LAUNCHER set to "1" none of this is done.
AccountLink start_account(const std::string& language);
// Removes what a past update left beside the executable and asks the service for the current
// version; its reply may start the self-update. Skipped like the rest with TOVALIN_SKIP_LAUNCHER.
void start_update_check(AccountLink& a);
// Starts sending the pending crash report, tied to the account only when the player allowed it
// and is signed in. Once the service took it, its file is deleted.
void submit_crash_report(AccountLink& a);
// Applies every message waiting, without blocking; then, signed in, asks the service to wear what
// the player put on or took off since (one equip request a changed slot).
void poll_account(AccountLink& a);
void send_worn_changes(AccountLink& a);
void apply_service_message(AccountLink& a, ServiceMessage&& message);
// A fresh profile while signed in: kept, written to the session file, worn cosmetics applied.
void adopt_profile(AccountLink& a, Profile profile);
// Signs out locally at once: the token is dropped and the session file deleted, the profile and
// worn cosmetics forgotten. Without a reason the service is told from a "tovalin-signout" thread.
void start_sign_out(AccountLink& a, std::optional<std::string> reason);

}  // namespace mf::launcher
