#pragma once
// The account service's records as the launcher reads them: the account profile with its
// cosmetics, the saved session, the news items, the sign-in poll's reply and the error body of a
// refused request. Every reader takes a whole text, reads it in one pass straight into the record
// and returns the record or the reader's message (" at line L column C" appended); a failed read
// leaves no partial record.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace mf::launcher {

// The cosmetics an account owns and wears.
struct Cosmetics {
    std::vector<std::string> possedes;           // identifiers owned
    std::map<std::string, std::string> equipes;  // slot name -> identifier worn, ordered by slot
    friend bool operator==(const Cosmetics&, const Cosmetics&) = default;
};

// The account profile, in written order. Every field but the identifier may be missing or null in
// what the service sends; those read as none, 0, false or empty.
struct Profile {
    std::string id;
    std::optional<std::string> pseudo;
    std::optional<std::string> email;
    std::optional<std::string> avatar;
    uint32_t niveau = 0;
    uint64_t xp = 0;
    uint64_t xp_niveau = 0;   // "xpNiveau": the filled part of the level bar
    uint64_t xp_suivant = 0;  // "xpSuivant": the whole of the level bar
    int64_t gemmes = 0;
    uint64_t parties = 0;
    uint64_t victoires = 0;
    std::optional<std::string> cree_le;  // "creeLe", as the service wrote it
    bool google = false;
    Cosmetics cosmetiques;
    friend bool operator==(const Profile&, const Profile&) = default;
};

// Appends the profile's compact JSON: all fourteen keys in the order above, "equipes" by slot name.
void write_profile(const Profile& profile, std::string& out);
// A profile from JSON text (an object, or the array form); null gives none.
Result<std::optional<Profile>> read_profile(std::string_view text);

// One item of the news list.
struct News {
    std::string id;
    std::string date;
    std::string titre;
    std::string texte;
    std::optional<std::string> image;
    std::optional<std::string> lien;
    friend bool operator==(const News&, const News&) = default;
};
Result<std::vector<News>> read_news_list(std::string_view text);

// One cosmetic the shop offers.
struct CatalogueItem {
    std::string id;
    std::string emplacement;  // its slot key
    std::string rarete;
    std::map<std::string, std::string> nom;          // language code -> name
    std::map<std::string, std::string> description;  // language code -> text
    std::string icone;                               // the icon's address
    bool nouveau = false;
    bool vedette = false;
    friend bool operator==(const CatalogueItem&, const CatalogueItem&) = default;
};

// The service's cosmetics catalogue, items in the service's order.
struct Catalogue {
    std::vector<CatalogueItem> objets;
    std::vector<std::string> emplacements;
    std::map<std::string, std::string> raretes;  // rarity name -> "#rrggbb"
    friend bool operator==(const Catalogue&, const Catalogue&) = default;
};
// The catalogue in a reply: an object; missing keys read as empty, an item without a text id is
// left out, and a member of the wrong kind fails naming it.
Result<Catalogue> catalogue_from_value(const base::json::Value& value);

// The sign-in poll's reply.
struct Reply {
    std::string statut;  // "attente", "expire" or "ok"
    std::optional<std::string> jeton;
    std::optional<Profile> profil;
};
Result<Reply> read_reply(std::string_view text);

// What session.bin holds once opened.
struct Session {
    std::string token;
    std::optional<Profile> profile;
    friend bool operator==(const Session&, const Session&) = default;
};
// Compact {"token", "profile"}, the profile null when there is none.
std::string write_session(const Session& session);
Result<Session> read_session(std::string_view text);

// The body of a refused request: {"erreur": word}.
struct ErrorBody {
    std::optional<std::string> erreur;
};
// The error word of a refused request's body; none when the body is unreadable or has no word.
std::optional<std::string> read_error_word(std::string_view body);

}  // namespace mf::launcher

namespace mf::base::json {

// The profile's own form: lenient numbers (null reads as 0) and an object of worn slots.
template <>
struct Codec<mf::launcher::Profile> {
    static void write(Writer& w, const mf::launcher::Profile& v);
    static bool read(TextReader& r, mf::launcher::Profile& out);
};

// A news item: every key may be missing, and null texts read as empty.
template <>
struct Codec<mf::launcher::News> {
    static bool read(TextReader& r, mf::launcher::News& out);
};

}  // namespace mf::base::json

namespace mf::launcher {

constexpr auto json_record(base::json::Tag<Reply>) {
    namespace j = base::json;
    return j::record<Reply>("Reply", j::field<&Reply::statut>("statut"), j::field<&Reply::jeton>("jeton"),
                            j::field<&Reply::profil>("profil"));
}

constexpr auto json_record(base::json::Tag<Session>) {
    namespace j = base::json;
    return j::record<Session>("Session", j::field<&Session::token>("token"),
                              j::field<&Session::profile>("profile").or_default());
}

constexpr auto json_record(base::json::Tag<ErrorBody>) {
    namespace j = base::json;
    return j::record<ErrorBody>("E", j::field<&ErrorBody::erreur>("erreur"));
}

}  // namespace mf::launcher
