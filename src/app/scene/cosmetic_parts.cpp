#include "app/scene/cosmetic_parts.h"

#include <string>
#include <unordered_map>

#include "cosmetics/aura.h"
#include "cosmetics/worn.h"
#include "game/avatar/avatar_view.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/tick_rows.h"
#include "models/creatures/legion_tiles.h"
#include "models/posing.h"
#include "models/props/named_props.h"
#include "models/shapes.h"
#include "probe/figures/cosmetics_probe.h"

namespace mf::app {
namespace {

size_t push_boxes(const std::vector<cosmetics::CosmeticBox>& boxes, std::vector<models::PosedPart>& parts) {
    for (const cosmetics::CosmeticBox& c : boxes) {
        models::PosedPart p;
        p.model = c.transform;
        p.tint = c.colour;
        p.packed_material = c.material;
        p.shape = 0;
        parts.push_back(p);
    }
    return boxes.size();
}

// Scratch boxes of this thread's avatar draw.
std::vector<cosmetics::CosmeticBox>& scratch() {
    thread_local std::vector<cosmetics::CosmeticBox> boxes;
    boxes.clear();
    return boxes;
}

// The boxes of one worn attached item; answers how many were appended.
size_t attached_slot(const cosmetics::Equipped& worn, std::string_view slot,
                     const cosmetics::PartMotion& motion, const models::Model& model,
                     std::span<const glm::mat4> bones, std::vector<models::PosedPart>& parts) {
    const cosmetics::CatalogueItem* item = cosmetics::worn_look(worn, slot);
    if (!item || item->look != cosmetics::LookKind::Attached) return 0;
    const auto& on = item->attached.os;
    for (size_t b = 0; b < model.bones.size() && b < bones.size(); ++b) {
        if (model.bones[b].name != on) continue;
        const auto shape = models::bone_shape_id(model, b);
        const auto& table = models::shape_bounds();
        if (!shape || *shape >= table.size()) return 0;
        const models::ShapeBox& box = table[*shape];
        const glm::mat4 space = cosmetics::part_space(bones[b], on == "head", box.centre, box.half);
        std::vector<cosmetics::CosmeticBox>& boxes = scratch();
        cosmetics::attached_boxes(item->attached, space, motion, boxes);
        return push_boxes(boxes, parts);
    }
    return 0;
}

struct RigCache {
    std::unordered_map<std::string, std::shared_ptr<const SkinRig>> rigs;
    const models::Model* base = nullptr;  // the model the rigs were built on
    uint64_t searches = 0;
};
RigCache& rig_cache() {
    thread_local RigCache cache;
    return cache;
}

// A pet's sparkle as an "etincelle" glyph.
void sparkle_glyph(const glm::vec3& at, float size, float spin, const glm::vec4& colour,
                   const glm::vec3& view, std::vector<models::PosedPart>& out) {
    std::vector<cosmetics::CosmeticBox>& boxes = scratch();
    cosmetics::emit_fx_shape(boxes, "etincelle", at, size, view, spin, colour);
    push_boxes(boxes, out);
}

models::PetLook pet_look_of(const cosmetics::PetLook& p) {
    models::PetLook look;
    look.modele = p.modele;
    look.echelle = p.echelle;
    look.vol = p.vol;
    look.repos = p.repos;
    look.marche = p.marche;
    look.course = p.course;
    if (p.lueur) look.lueur = models::PetGlow{p.lueur->couleur, p.lueur->nombre};
    return look;
}

void preview_pose(const cosmetics::Equipped& worn, CosmeticsState& state, const game::Game& game,
                  const cosmetics::AvatarSample& a, const glm::vec3* camera,
                  std::vector<models::PosedPart>& parts) {
    game::Player player = game::player_of(game);
    player.position = a.position;
    player.velocity = a.velocity;
    player.body_yaw = a.yaw;
    player.grounded = a.on_ground;
    const size_t body = parts.size();
    const std::vector<glm::mat4> world =
        game::pose_figure(player, game::avatar_of(game), a.t,
                          game::arms_pose_input(game::player_of(game), game::avatar_of(game),
                                                game::game_clock(game), game::arms_reading(game)),
                          std::nullopt, parts);
    build_cosmetic_parts(worn, a, {models::player_rig().model, world, body, parts.size() - body}, parts);
    if (camera) update_trail_and_pet(worn, state, *camera, a, parts);
}

probe::CosmeticsReading preview_reading(const CosmeticsState& s) {
    return {s.pet.valid == 1, s.pet.position, s.trail.points.size()};
}

}  // namespace

SkinRig build_skin_rig(const models::Model& base, const models::Model& skin,
                       std::span<const std::string> hidden) {
    const std::vector<glm::mat4> B =
        models::pose_world_matrices(base, models::rest_pose(base), glm::mat4(1.0f));
    const std::vector<glm::mat4> S =
        models::pose_world_matrices(skin, models::rest_pose(skin), glm::mat4(1.0f));
    SkinRig rig;
    rig.skin = &skin;
    for (size_t k = 0; k < skin.bones.size(); ++k) {
        const models::Bone& bone = skin.bones[k];
        int32_t driver = -1;
        for (size_t i = 0; i < base.bones.size(); ++i)
            if (base.bones[i].name == bone.name) {
                driver = static_cast<int32_t>(i);
                break;
            }
        if (driver < 0 && bone.parent < 0) driver = 0;
        const glm::mat4& from =
            driver >= 0 ? B[static_cast<size_t>(driver)] : S[static_cast<size_t>(bone.parent)];
        rig.base_index.push_back(driver);
        rig.offset.push_back(glm::inverse(from) * S[k]);
        bool hide = false;
        for (const std::string& h : hidden)
            hide = hide || h == bone.name;
        rig.hidden.push_back(hide ? 1 : 0);
    }
    return rig;
}

std::shared_ptr<const SkinRig> skin_rig_for(const cosmetics::SkinLook& look, const models::Model& base) {
    RigCache& cache = rig_cache();
    // The rigs hold their base's rest pose: another base starts the cache afresh.
    if (cache.base != &base) {
        cache.rigs.clear();
        cache.base = &base;
    }
    if (const auto it = cache.rigs.find(look.modele); it != cache.rigs.end()) return it->second;
    ++cache.searches;
    std::shared_ptr<const SkinRig> rig;
    if (const models::Model* skin = models::find_archive_model(look.modele))
        rig = std::make_shared<const SkinRig>(build_skin_rig(base, *skin, look.masquer));
    cache.rigs.emplace(look.modele, rig);
    return rig;
}

uint64_t skin_model_searches() {
    return rig_cache().searches;
}

std::vector<glm::mat4> skin_bone_transforms(const SkinRig& rig, std::span<const glm::mat4> base_bones) {
    std::vector<glm::mat4> W(rig.offset.size());
    for (size_t k = 0; k < W.size(); ++k) {
        const int32_t i = rig.base_index[k];
        const glm::mat4& A =
            i >= 0 ? base_bones[static_cast<size_t>(i)] : W[static_cast<size_t>(rig.skin->bones[k].parent)];
        W[k] = A * rig.offset[k];
    }
    return W;
}

void build_cosmetic_parts(const cosmetics::Equipped& worn, const cosmetics::AvatarSample& sample,
                          const AvatarBody& body, std::vector<models::PosedPart>& parts) {
    // A build for measurement keeps the base body the caller appended, and the counts.
    if (cosmetics::cosmetics_suppressed()) return;
    cosmetics::CosmeticPartCounts& counts = cosmetics::cosmetic_part_counts();
    const models::Model* model = body.model;
    std::span<const glm::mat4> bones = body.bones;
    std::vector<glm::mat4> skin_bones;
    counts.skin = 0;
    const cosmetics::CatalogueItem* skin = cosmetics::worn_look(worn, "skin");
    if (skin && skin->look == cosmetics::LookKind::Skin) {
        if (const auto rig = skin_rig_for(skin->skin, *body.model)) {
            skin_bones = skin_bone_transforms(*rig, body.bones);
            const glm::vec4 tint = body.count > 0 ? parts[body.first].tint : glm::vec4(1.0f);
            std::vector<models::PosedPart> drawn;
            uint32_t material = rig->skin->material;
            bool shown = true;
            if (rig->skin->legion) {
                const models::TileAnswer a = models::legion_tile_slot(material);
                shown = a.resident;
                material = a.code;
            }
            for (size_t k = 0; shown && k < skin_bones.size(); ++k) {
                const auto id = models::bone_shape_id(*rig->skin, k);
                if (!id || rig->hidden[k]) continue;
                models::PosedPart p;
                p.model = skin_bones[k];
                p.tint = tint;
                p.packed_material = material;
                p.shape = *id;
                drawn.push_back(p);
            }
            const auto at = parts.begin() + static_cast<std::ptrdiff_t>(body.first);
            parts.erase(at, at + static_cast<std::ptrdiff_t>(body.count));
            parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(body.first), drawn.begin(), drawn.end());
            counts.skin = drawn.size();
            model = rig->skin;
            bones = skin_bones;
        }
    }
    const cosmetics::PartMotion motion = cosmetics::part_motion(sample.t, cosmetics::speed_factor(sample));
    counts.chapeau = attached_slot(worn, "chapeau", motion, *model, bones, parts);
    counts.dos = attached_slot(worn, "dos", motion, *model, bones, parts);
    counts.aura = 0;
    if (const cosmetics::CatalogueItem* aura = cosmetics::worn_look(worn, "aura");
        aura && aura->look == cosmetics::LookKind::Aura) {
        std::vector<cosmetics::CosmeticBox>& boxes = scratch();
        cosmetics::emit_aura(aura->fx, sample, cosmetics::cosmetics_camera(), boxes);
        counts.aura = push_boxes(boxes, parts);
    }
}

void update_trail_and_pet(const cosmetics::Equipped& worn, CosmeticsState& s, const glm::vec3& camera,
                          const cosmetics::AvatarSample& sample, std::vector<models::PosedPart>& parts) {
    cosmetics::set_cosmetics_camera(camera);
    cosmetics::CosmeticPartCounts& counts = cosmetics::cosmetic_part_counts();
    const cosmetics::CatalogueItem* trail = cosmetics::worn_look(worn, "trainee");
    if (trail && trail->look == cosmetics::LookKind::Trail) {
        cosmetics::record_trail_point(s.trail, sample, cosmetics::trail_lifetime(trail->fx));
        std::vector<cosmetics::CosmeticBox>& boxes = scratch();
        cosmetics::emit_trail(s.trail, trail->fx, sample.t, camera, boxes);
        counts.trainee = push_boxes(boxes, parts);
    } else {
        // The sequence and the latest time go on, so a trail put back on starts afresh.
        s.trail.points.clear();
        counts.trainee = 0;
    }
    const cosmetics::CatalogueItem* pet = cosmetics::worn_look(worn, "familier");
    if (pet && pet->look == cosmetics::LookKind::Pet) {
        counts.familier =
            models::draw_pet(s.pet, pet_look_of(pet->pet), {sample.t, sample.position, sample.yaw}, camera,
                             parts, sparkle_glyph);
    } else {
        s.pet = {};
        counts.familier = 0;
    }
}

probe::CosmeticsHooks probe_cosmetics_hooks(const cosmetics::Equipped& worn, CosmeticsState& state) {
    probe::CosmeticsHooks hooks;
    hooks.pose = [&worn, &state](const game::Game& game, const cosmetics::AvatarSample& a,
                                 const glm::vec3* camera, std::vector<models::PosedPart>& parts) {
        preview_pose(worn, state, game, a, camera, parts);
    };
    hooks.reading = [&state] { return preview_reading(state); };
    return hooks;
}

}  // namespace mf::app
