#include "launcher/service/requests.h"

#include "base/log.h"
#include "base/switches.h"
#include "base/thread.h"
#include "cosmetics/worn.h"
#include "diag/crash_body.h"
#include "launcher/service/messages.h"
#include "launcher/service/session.h"
#include "launcher/update/update_install.h"
#include "platform/process.h"

namespace mf::launcher {
namespace {

template <class F>
void start_detached(const char* name, F body) {
    auto handle = spawn_named(name, std::move(body));
    if (handle) handle->detach();
}

std::string equip_body(const std::string& slot, const std::optional<std::string>& id) {
    std::string out;
    base::json::Writer w(out, false);
    w.begin_object();
    w.key("emplacement");
    w.string(slot);
    w.key("id");
    if (id)
        w.string(*id);
    else
        w.null();
    w.end_object();
    return out;
}

void wear(AccountLink& a, const Profile* profile) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (profile) {
        for (const auto& [slot, id] : profile->cosmetiques.equipes)
            pairs.emplace_back(slot, id);
    }
    cosmetics::equipped_from_pairs(a.worn, pairs);
    a.worn_known = a.worn;
}

void start_sign_out_thread(const std::string& token) {
    start_detached("tovalin-signout", [token] { sign_out(token); });
}

// What the launcher does with a profile or an equip reply (`equip`): the profile, taken while
// signed in, else the failure.
void take_profile_reply(AccountLink& a, ServiceResult<Profile>& result, bool equip) {
    if (result) {
        a.account.offline = false;
        if (a.account.token) adopt_profile(a, std::move(*result));
        return;
    }
    const ServiceError& error = result.error();
    if (std::holds_alternative<Expired>(error)) {
        start_sign_out(a, describe_service_error(error));
    } else if (const auto* u = std::get_if<Unreachable>(&error)) {
        a.account.offline = true;
        base::log("Tovalin: {}", u->text);
    } else {
        base::log("Tovalin: {}", describe_service_error(error));
        // A refused change is undone: the account's profile says what is worn.
        if (equip && a.account.profile) wear(a, &*a.account.profile);
    }
}

// A reply that fills a list of the account (the news, the catalogue): taken when it came, else
// logged, and an unreachable service marks the account offline.
template <class T, class Into>
void take_listing(AccountLink& a, ServiceResult<T>& result, Into& into) {
    if (result) {
        a.account.offline = false;
        into = std::move(*result);
    } else if (const auto* u = std::get_if<Unreachable>(&result.error())) {
        a.account.offline = true;
        base::log("Tovalin: {}", u->text);
    } else {
        base::log("Tovalin: {}", describe_service_error(result.error()));
    }
}

}  // namespace

void fetch_profile(base::Sender<ServiceMessage> tx, const std::string& token) {
    auto result = call_service<Profile>("GET", "/api/jeu/profil", token, std::nullopt);
    (void)tx.send(ProfileReply{std::move(result)});
}

void fetch_news(base::Sender<ServiceMessage> tx, const std::string& language) {
    auto result = call_service<std::vector<News>>("GET", "/api/jeu/actualites?lang=" + language, std::nullopt,
                                                  std::nullopt);
    (void)tx.send(NewsReply{std::move(result)});
}

void equip_cosmetic(base::Sender<ServiceMessage> tx, const std::string& token, const std::string& slot,
                    const std::optional<std::string>& id) {
    auto result = call_service<Profile>("POST", "/api/jeu/equiper", token, equip_body(slot, id));
    (void)tx.send(EquipReply{std::move(result)});
}

void send_crash_report(base::Sender<ServiceMessage> tx, const std::string& report_json,
                       const std::optional<std::string>& token) {
    auto result = call_service<base::json::Value>("POST", "/api/jeu/crash", token, report_json);
    if (!result) base::log("[crash] the report was not sent: {}", describe_service_error(result.error()));
    (void)tx.send(CrashReportSent{result.has_value()});
}

void fetch_version(base::Sender<ServiceMessage> tx) {
    auto result = call_service<Version>("GET", "/api/jeu/version", std::nullopt, std::nullopt);
    (void)tx.send(VersionReply{std::move(result)});
}

void request_catalogue(base::Sender<ServiceMessage> tx, const std::optional<std::string>& token) {
    auto value = call_service<base::json::Value>("GET", "/api/catalogue", token, std::nullopt);
    ServiceResult<Catalogue> result = std::unexpected(ServiceError(Refused{}));
    if (!value) {
        result = std::unexpected(std::move(value.error()));
    } else if (auto catalogue = catalogue_from_value(*value)) {
        result = std::move(*catalogue);
    } else {
        result = std::unexpected(unreadable_reply(catalogue.error()));
    }
    (void)tx.send(CatalogueReply{std::move(result)});
}

void sign_out(const std::string& token) {
    (void)service_exchange({"POST", "/api/jeu/deconnexion", token, std::string("{}"), false});
}

void ServiceLink::profile(std::string token) const {
    start_detached("tovalin-api", [tx = tx_, token = std::move(token)] { fetch_profile(tx, token); });
}

void ServiceLink::news(std::string language) const {
    start_detached("tovalin-api", [tx = tx_, language = std::move(language)] { fetch_news(tx, language); });
}

void ServiceLink::equip(std::string token, std::string slot, std::optional<std::string> id) const {
    start_detached("tovalin-api", [tx = tx_, token = std::move(token), slot = std::move(slot),
                                   id = std::move(id)] { equip_cosmetic(tx, token, slot, id); });
}

void ServiceLink::crash_report(std::string report_json, std::optional<std::string> token) const {
    start_detached("tovalin-api", [tx = tx_, report = std::move(report_json), token = std::move(token)] {
        send_crash_report(tx, report, token);
    });
}

void ServiceLink::version() const {
    start_detached("tovalin-api", [tx = tx_] { fetch_version(tx); });
}

void ServiceLink::catalogue(std::optional<std::string> token) const {
    start_detached("tovalin-api", [tx = tx_, token = std::move(token)] { request_catalogue(tx, token); });
}

AccountLink start_account(const std::string& language) {
    auto channel = base::unbounded<ServiceMessage>();
    AccountLink a;
    a.rx = std::move(channel.rx);
    a.link = ServiceLink(std::move(channel.tx));
    if (base::switch_value(base::Switch::SkipLauncher) == "1") return a;
    a.diagnostics = diag::read_diagnostics_settings();
    a.pending_crash = diag::read_pending_report();
    // An exposed session is neither opened nor its token sent: another user may have chosen it.
    a.account.exposed_session = set_aside_exposed_session();
    if (auto session = a.account.exposed_session ? std::nullopt : load_session()) {
        a.account.token = std::move(session->token);
        a.account.profile = std::move(session->profile);
        a.account.signed_out = false;
        wear(a, a.account.profile ? &*a.account.profile : nullptr);
    }
    a.link.news(language);
    if (a.account.token) a.link.profile(*a.account.token);
    if (a.pending_crash && a.diagnostics.auto_send) submit_crash_report(a);
    return a;
}

void start_update_check(AccountLink& a) {
    if (base::switch_value(base::Switch::SkipLauncher) == "1") return;
    if (auto exe = platform::current_executable()) remove_update_leftovers(*exe);
    a.link.version();
}

void submit_crash_report(AccountLink& a) {
    if (!a.pending_crash || a.crash_sending) return;
    const bool tied = a.diagnostics.attach_account && a.account.token.has_value();
    a.link.crash_report(diag::crash_report_body(*a.pending_crash, tied),
                        tied ? a.account.token : std::nullopt);
    a.crash_sending = true;
}

void poll_account(AccountLink& a) {
    for (;;) {
        auto message = a.rx.try_recv();
        if (!message) break;
        apply_service_message(a, std::move(*message));
    }
    send_worn_changes(a);
}

void send_worn_changes(AccountLink& a) {
    if (!a.account.token) return;
    cosmetics::Equipped now = a.worn;
    if (now == a.worn_known) return;
    for (std::string_view slot : cosmetics::kWornSlots) {
        const std::optional<std::string> id = cosmetics::equipped_id(now, slot);
        if (id != cosmetics::equipped_id(a.worn_known, slot))
            a.link.equip(*a.account.token, std::string(slot), id);
    }
    a.worn_known = std::move(now);
}

void apply_service_message(AccountLink& a, ServiceMessage&& message) {
    if (auto* p = std::get_if<ProfileReply>(&message)) {
        take_profile_reply(a, p->result, false);
    } else if (auto* e = std::get_if<EquipReply>(&message)) {
        a.account.busy = false;
        take_profile_reply(a, e->result, true);
    } else if (auto* n = std::get_if<NewsReply>(&message)) {
        take_listing(a, n->result, a.account.news);
    } else if (auto* k = std::get_if<CatalogueReply>(&message)) {
        take_listing(a, k->result, a.account.catalogue);
    } else if (auto* v = std::get_if<VersionReply>(&message)) {
        handle_version_reply(a.update, a.account.offline, v->result);
    } else if (auto* c = std::get_if<CrashReportSent>(&message)) {
        a.account.crash_report_sent = c->sent;
        a.crash_sending = false;
        if (c->sent) diag::discard_pending_report();
    }
}

void adopt_profile(AccountLink& a, Profile profile) {
    a.account.profile = std::move(profile);
    wear(a, &*a.account.profile);
    if (a.account.token) {
        if (auto saved = save_session({*a.account.token, a.account.profile}); !saved)
            base::log("Tovalin: the session could not be kept: {}", saved.error().chain());
    }
}

void start_sign_out(AccountLink& a, std::optional<std::string> reason) {
    std::optional<std::string> token = std::exchange(a.account.token, std::nullopt);
    if (token) {
        delete_session_file();
        if (!reason) (a.tell_service_signed_out ? a.tell_service_signed_out : &start_sign_out_thread)(*token);
    }
    a.account.profile.reset();
    wear(a, nullptr);
    a.account.signed_out = true;
    a.account.sign_out_reason = std::move(reason);
    a.account.show_sign_in = true;
}

}  // namespace mf::launcher
