#include "cosmetics/catalogue.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "base/documents.h"
#include "base/panic.h"
#include "embedded/cosmetics.h"

namespace mf::cosmetics {

namespace j = base::json;

constexpr auto json_record(j::Tag<Cube>) {
    return j::tuple_record<Cube>("Cube", j::field<&Cube::x0>("x0"), j::field<&Cube::y0>("y0"),
                                 j::field<&Cube::z0>("z0"), j::field<&Cube::x1>("x1"),
                                 j::field<&Cube::y1>("y1"), j::field<&Cube::z1>("z1"),
                                 j::field<&Cube::colour>("colour"), j::field<&Cube::glow>("glow"));
}

constexpr auto json_record(j::Tag<VoxelPart>) {
    return j::record<VoxelPart>("VoxelPart", j::field<&VoxelPart::anim>("anim"),
                                j::field<&VoxelPart::pivot>("pivot"), j::field<&VoxelPart::cubes>("cubes"));
}

constexpr auto json_record(j::Tag<Attached>) {
    return j::record<Attached>("Attached", j::field<&Attached::os>("os"),
                               j::field<&Attached::parties>("parties"));
}

constexpr auto json_record(j::Tag<SkinLook>) {
    return j::record<SkinLook>("SkinLook", j::field<&SkinLook::modele>("modele"),
                               j::field<&SkinLook::masquer>("masquer").or_default());
}

constexpr auto json_record(j::Tag<Fx>) {
    return j::record<Fx>(
        "Fx", j::field<&Fx::type>("type").or_default(), j::field<&Fx::motif>("motif").or_default(),
        j::field<&Fx::couleurs>("couleurs").or_default(), j::field<&Fx::taille>("taille").or_default(),
        j::field<&Fx::duree>("duree").or_default(), j::field<&Fx::lueur>("lueur").or_default(),
        j::field<&Fx::monte>("monte").or_default(), j::field<&Fx::densite>("densite").or_default(),
        j::field<&Fx::largeur>("largeur").or_default(), j::field<&Fx::rayures>("rayures").or_default(),
        j::field<&Fx::nombre>("nombre").or_default(), j::field<&Fx::rayon>("rayon").or_default(),
        j::field<&Fx::vitesse>("vitesse").or_default(), j::field<&Fx::clignote>("clignote").or_default());
}

constexpr auto json_record(j::Tag<PetGlow>) {
    return j::record<PetGlow>("PetGlow", j::field<&PetGlow::couleur>("couleur"),
                              j::field<&PetGlow::nombre>("nombre"));
}

constexpr auto json_record(j::Tag<PetLook>) {
    return j::record<PetLook>("PetLook", j::field<&PetLook::modele>("modele"),
                              j::field<&PetLook::echelle>("echelle"), j::field<&PetLook::vol>("vol"),
                              j::field<&PetLook::repos>("repos"), j::field<&PetLook::marche>("marche"),
                              j::field<&PetLook::course>("course"),
                              j::field<&PetLook::lueur>("lueur").or_default());
}

constexpr auto json_record(j::Tag<EmoteLook>) {
    return j::record<EmoteLook>("EmoteLook", j::field<&EmoteLook::clip>("clip"),
                                j::field<&EmoteLook::boucles>("boucles"));
}

constexpr auto json_record(j::Tag<RawItem>) {
    return j::record<RawItem>("RawItem", j::field<&RawItem::id>("id"),
                              j::field<&RawItem::emplacement>("emplacement"), j::field<&RawItem::jeu>("jeu"));
}

namespace {

// The document: only "objets" is read, every other key is skipped.
struct Document {
    std::vector<RawItem> objets;
};

constexpr auto json_record(j::Tag<Document>) {
    return j::record<Document>("Catalogue", j::field<&Document::objets>("objets"));
}

// Reads the look into its record, the fault prefixed with the item's id.
template <class T>
Result<void> read_look(const RawItem& raw, base::json::Value jeu, T& out) {
    auto look = j::from_value<T>(std::move(jeu));
    if (!look) return fail(fmt::format("cosmetic {}: {}", raw.id, look.error().message()));
    out = std::move(*look);
    return {};
}

}  // namespace

LookKind look_kind_of_slot(std::string_view emplacement) {
    if (emplacement == "skin") return LookKind::Skin;
    if (emplacement == "chapeau" || emplacement == "dos") return LookKind::Attached;
    if (emplacement == "trainee") return LookKind::Trail;
    if (emplacement == "familier") return LookKind::Pet;
    if (emplacement == "aura") return LookKind::Aura;
    if (emplacement == "emote") return LookKind::Emote;
    return LookKind::None;
}

Result<CatalogueItem> catalogue_item_from_raw(RawItem raw) {
    CatalogueItem item;
    item.look = look_kind_of_slot(raw.emplacement);
    base::json::Value jeu = std::move(raw.jeu);
    Result<void> read;
    switch (item.look) {
        case LookKind::Skin:
            read = read_look(raw, std::move(jeu), item.skin);
            break;
        case LookKind::Attached:
            read = read_look(raw, std::move(jeu), item.attached);
            break;
        case LookKind::Trail:
        case LookKind::Aura:
            read = read_look(raw, std::move(jeu), item.fx);
            break;
        case LookKind::Pet:
            read = read_look(raw, std::move(jeu), item.pet);
            break;
        case LookKind::Emote:
            read = read_look(raw, std::move(jeu), item.emote);
            break;
        case LookKind::None:
            break;  // profile decorations: the look is never read
    }
    if (!read) return std::unexpected(read.error());
    item.id = std::move(raw.id);
    item.emplacement = std::move(raw.emplacement);
    return item;
}

Result<std::vector<CatalogueItem>> catalogue_from_text(std::string_view text) {
    // A doubled key inside a look would silently drop one of its values.
    auto doc = j::from_text<Document>(text, {.refuse_doubled_keys = true});
    if (!doc) return fail(fmt::format("cosmetics catalogue: {}", doc.error().message()));
    std::vector<CatalogueItem> items;
    items.reserve(doc->objets.size());
    for (RawItem& raw : doc->objets) {
        auto item = catalogue_item_from_raw(std::move(raw));
        if (!item) return std::unexpected(item.error());
        items.push_back(std::move(*item));
    }
    return items;
}

std::span<const CatalogueItem> cosmetics_catalogue() {
    // Built once, under the static-local guard; read without a lock afterwards. The document is
    // part of the program, so a fault in it is fatal.
    static const std::vector<CatalogueItem> list = [] {
        auto items = catalogue_from_text(base::document_text(embedded::cosmetics()));
        if (!items) panic(items.error().message());
        return std::move(*items);
    }();
    return list;
}

const CatalogueItem* find_cosmetic(std::string_view id) {
    const auto list = cosmetics_catalogue();
    const auto it = std::find_if(list.begin(), list.end(), [&](const CatalogueItem& item) {
        return item.id.size() == id.size() && item.id == id;
    });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace mf::cosmetics
