#include "launcher/service/records.h"

#include <fmt/format.h>

namespace mf::launcher {
namespace records_wire {

// "equipes": a JSON object from slot name to identifier. A null identifier is an empty slot,
// which the map leaves out.
struct SlotMap {
    std::map<std::string, std::string> slots;
};

struct CosmeticsWire {
    std::optional<std::vector<std::string>> possedes;
    SlotMap equipes;
};

// The profile as sent: every field but "id" may be missing or null.
struct ProfileWire {
    std::string id;
    std::optional<std::string> pseudo;
    std::optional<std::string> email;
    std::optional<std::string> avatar;
    std::optional<uint32_t> niveau;
    std::optional<uint64_t> xp;
    std::optional<uint64_t> xp_niveau;
    std::optional<uint64_t> xp_suivant;
    std::optional<int64_t> gemmes;
    std::optional<uint64_t> parties;
    std::optional<uint64_t> victoires;
    std::optional<std::string> cree_le;
    std::optional<bool> google;
    std::optional<CosmeticsWire> cosmetiques;
};

struct NewsWire {
    std::optional<std::string> id;
    std::optional<std::string> date;
    std::optional<std::string> titre;
    std::optional<std::string> texte;
    std::optional<std::string> image;
    std::optional<std::string> lien;
};

constexpr auto json_record(base::json::Tag<CosmeticsWire>) {
    namespace j = base::json;
    return j::record<CosmeticsWire>("Cosmetics", j::field<&CosmeticsWire::possedes>("possedes").or_default(),
                                    j::field<&CosmeticsWire::equipes>("equipes").or_default());
}

constexpr auto json_record(base::json::Tag<ProfileWire>) {
    namespace j = base::json;
    using P = ProfileWire;
    return j::record<P>(
        "Profile", j::field<&P::id>("id"), j::field<&P::pseudo>("pseudo").or_default(),
        j::field<&P::email>("email").or_default(), j::field<&P::avatar>("avatar").or_default(),
        j::field<&P::niveau>("niveau").or_default(), j::field<&P::xp>("xp").or_default(),
        j::field<&P::xp_niveau>("xpNiveau").or_default(), j::field<&P::xp_suivant>("xpSuivant").or_default(),
        j::field<&P::gemmes>("gemmes").or_default(), j::field<&P::parties>("parties").or_default(),
        j::field<&P::victoires>("victoires").or_default(), j::field<&P::cree_le>("creeLe").or_default(),
        j::field<&P::google>("google").or_default(), j::field<&P::cosmetiques>("cosmetiques").or_default());
}

constexpr auto json_record(base::json::Tag<NewsWire>) {
    namespace j = base::json;
    using N = NewsWire;
    return j::record<N>("News", j::field<&N::id>("id").or_default(), j::field<&N::date>("date").or_default(),
                        j::field<&N::titre>("titre").or_default(), j::field<&N::texte>("texte").or_default(),
                        j::field<&N::image>("image").or_default(), j::field<&N::lien>("lien").or_default());
}

}  // namespace records_wire
}  // namespace mf::launcher

namespace mf::base::json {

template <>
struct Codec<mf::launcher::records_wire::SlotMap> {
    static bool read(TextReader& r, mf::launcher::records_wire::SlotMap& out) {
        return read_map_entries(r, [&](std::string slot) {
            bool is_null = false;
            if (!r.peek_null(is_null)) return false;
            if (is_null) {
                out.slots.erase(slot);
                return true;
            }
            std::string id;
            if (!r.read_string(id)) return false;
            out.slots.insert_or_assign(std::move(slot), std::move(id));
            return true;
        });
    }
};

}  // namespace mf::base::json

namespace mf::launcher {
namespace {

Profile profile_of(records_wire::ProfileWire&& w) {
    Profile p;
    p.id = std::move(w.id);
    p.pseudo = std::move(w.pseudo);
    p.email = std::move(w.email);
    p.avatar = std::move(w.avatar);
    p.niveau = w.niveau.value_or(0);
    p.xp = w.xp.value_or(0);
    p.xp_niveau = w.xp_niveau.value_or(0);
    p.xp_suivant = w.xp_suivant.value_or(0);
    p.gemmes = w.gemmes.value_or(0);
    p.parties = w.parties.value_or(0);
    p.victoires = w.victoires.value_or(0);
    p.cree_le = std::move(w.cree_le);
    p.google = w.google.value_or(false);
    if (w.cosmetiques) {
        if (w.cosmetiques->possedes) p.cosmetiques.possedes = std::move(*w.cosmetiques->possedes);
        p.cosmetiques.equipes = std::move(w.cosmetiques->equipes.slots);
    }
    return p;
}

void write_optional_text(base::json::Writer& w, const std::optional<std::string>& s) {
    if (s)
        w.string(*s);
    else
        w.null();
}

template <class T>
Result<T> whole(std::string_view text) {
    return base::json::from_text<T>(text);
}

}  // namespace

void write_profile(const Profile& profile, std::string& out) {
    base::json::Writer w(out, false);
    base::json::Codec<Profile>::write(w, profile);
}

Result<std::optional<Profile>> read_profile(std::string_view text) {
    return whole<std::optional<Profile>>(text);
}

Result<std::vector<News>> read_news_list(std::string_view text) {
    return whole<std::vector<News>>(text);
}

Result<Reply> read_reply(std::string_view text) {
    return whole<Reply>(text);
}

std::string write_session(const Session& session) {
    return base::json::to_compact(session);
}

Result<Session> read_session(std::string_view text) {
    return whole<Session>(text);
}

namespace {

using JsonObject = base::json::Value::Object;

Result<std::string> catalogue_text(const JsonObject& o, std::string_view key, std::string_view where) {
    const auto it = o.find(key);
    if (it == o.end() || it->second.is_null()) return std::string();
    if (const auto* t = it->second.as_string()) return *t;
    return fail(fmt::format("{}: \"{}\" is not a text", where, key));
}

Result<std::map<std::string, std::string>> catalogue_texts(const JsonObject& o, std::string_view key,
                                                           std::string_view where) {
    std::map<std::string, std::string> out;
    const auto it = o.find(key);
    if (it == o.end() || it->second.is_null()) return out;
    const auto* m = it->second.as_object();
    if (!m) return fail(fmt::format("{}: \"{}\" is not an object", where, key));
    for (const auto& [k, v] : *m) {
        if (const auto* t = v.as_string()) out.emplace(k, *t);
    }
    return out;
}

bool catalogue_flag(const JsonObject& o, std::string_view key) {
    const auto it = o.find(key);
    const bool* b = it == o.end() ? nullptr : it->second.as_bool();
    return b && *b;
}

}  // namespace

Result<Catalogue> catalogue_from_value(const base::json::Value& value) {
    const auto* root = value.as_object();
    if (!root) return fail("the catalogue is not an object");
    Catalogue out;
    if (const auto* objets = value.find("objets"); objets && !objets->is_null()) {
        const auto* list = objets->as_array();
        if (!list) return fail("catalogue: \"objets\" is not a list");
        for (const base::json::Value& entry : *list) {
            const auto* o = entry.as_object();
            const auto* id = entry.find("id");
            if (!o || !id || !id->as_string()) continue;
            CatalogueItem item;
            item.id = *id->as_string();
            const std::string where = "catalogue item " + item.id;
            auto emplacement = catalogue_text(*o, "emplacement", where);
            auto rarete = catalogue_text(*o, "rarete", where);
            auto icone = catalogue_text(*o, "icone", where);
            auto nom = catalogue_texts(*o, "nom", where);
            auto description = catalogue_texts(*o, "description", where);
            for (const Error* e :
                 {emplacement ? nullptr : &emplacement.error(), rarete ? nullptr : &rarete.error(),
                  icone ? nullptr : &icone.error(), nom ? nullptr : &nom.error(),
                  description ? nullptr : &description.error()})
                if (e) return fail(*e);
            item.emplacement = std::move(*emplacement);
            item.rarete = std::move(*rarete);
            item.icone = std::move(*icone);
            item.nom = std::move(*nom);
            item.description = std::move(*description);
            item.nouveau = catalogue_flag(*o, "nouveau");
            item.vedette = catalogue_flag(*o, "vedette");
            out.objets.push_back(std::move(item));
        }
    }
    if (const auto* slots = value.find("emplacements"); slots && slots->as_array()) {
        for (const base::json::Value& v : *slots->as_array())
            if (const auto* t = v.as_string()) out.emplacements.push_back(*t);
    }
    auto raretes = catalogue_texts(*root, "raretes", "catalogue");
    if (!raretes) return fail(raretes.error());
    out.raretes = std::move(*raretes);
    return out;
}

std::optional<std::string> read_error_word(std::string_view body) {
    auto e = whole<ErrorBody>(body);
    if (!e) return std::nullopt;
    return std::move(e->erreur);
}

}  // namespace mf::launcher

namespace mf::base::json {

void Codec<mf::launcher::Profile>::write(Writer& w, const mf::launcher::Profile& v) {
    using mf::launcher::write_optional_text;
    w.begin_object();
    w.key("id");
    w.string(v.id);
    w.key("pseudo");
    write_optional_text(w, v.pseudo);
    w.key("email");
    write_optional_text(w, v.email);
    w.key("avatar");
    write_optional_text(w, v.avatar);
    w.key("niveau");
    w.u64(v.niveau);
    w.key("xp");
    w.u64(v.xp);
    w.key("xpNiveau");
    w.u64(v.xp_niveau);
    w.key("xpSuivant");
    w.u64(v.xp_suivant);
    w.key("gemmes");
    w.i64(v.gemmes);
    w.key("parties");
    w.u64(v.parties);
    w.key("victoires");
    w.u64(v.victoires);
    w.key("creeLe");
    write_optional_text(w, v.cree_le);
    w.key("google");
    w.boolean(v.google);
    w.key("cosmetiques");
    w.begin_object();
    w.key("possedes");
    w.begin_array();
    for (const std::string& id : v.cosmetiques.possedes) {
        w.element();
        w.string(id);
    }
    w.end_array();
    w.key("equipes");
    w.begin_object();
    for (const auto& [slot, id] : v.cosmetiques.equipes) {
        w.key(slot);
        w.string(id);
    }
    w.end_object();
    w.end_object();
    w.end_object();
}

bool Codec<mf::launcher::Profile>::read(TextReader& r, mf::launcher::Profile& out) {
    mf::launcher::records_wire::ProfileWire wire;
    if (!Codec<mf::launcher::records_wire::ProfileWire>::read(r, wire)) return false;
    out = mf::launcher::profile_of(std::move(wire));
    return true;
}

bool Codec<mf::launcher::News>::read(TextReader& r, mf::launcher::News& out) {
    mf::launcher::records_wire::NewsWire n;
    if (!Codec<mf::launcher::records_wire::NewsWire>::read(r, n)) return false;
    out = {std::move(n.id).value_or(""),
           std::move(n.date).value_or(""),
           std::move(n.titre).value_or(""),
           std::move(n.texte).value_or(""),
           std::move(n.image),
           std::move(n.lien)};
    return true;
}

}  // namespace mf::base::json
