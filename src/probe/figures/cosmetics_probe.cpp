#include "probe/figures/cosmetics_probe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/report_numbers.h"
#include "base/switches.h"
#include "base/text.h"
#include "game/avatar/avatar_view.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "probe/runner/scenes.h"
#include "probe/shared/context.h"
#include "probe/shared/shots.h"

namespace mf::probe {
namespace {

using base::json::finite_or_null;
using base::json::Value;

constexpr float kOutfitFrame = 1.0f / 30.0f;

bool outfit_finite_part(const models::PosedPart& p) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(p.model[c][r])) return false;
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(p.tint[k])) return false;
    return true;
}

uint64_t outfit_slot_count(const cosmetics::CosmeticPartCounts& c, std::string_view slot) {
    if (slot == "skin") return c.skin;
    if (slot == "chapeau") return c.chapeau;
    if (slot == "dos") return c.dos;
    if (slot == "aura") return c.aura;
    if (slot == "trainee") return c.trainee;
    if (slot == "familier") return c.familier;
    return 1;  // an emote shows by playing, not by parts
}

bool outfit_worn_slot(std::string_view slot) {
    return std::find(cosmetics::kWornSlots.begin(), cosmetics::kWornSlots.end(), slot) !=
           cosmetics::kWornSlots.end();
}

}  // namespace

PreviewResult step_cosmetic_preview(const CosmeticsHooks& hooks, const game::Game& game,
                                    const glm::vec3& offset, cosmetics::AvatarSample& avatar, float seconds,
                                    std::vector<models::PosedPart>& parts) {
    PreviewResult out;
    // Whole frames: 0.6 s is 18 of them, whatever the rounding of 0.6 · 30.
    const int frames = static_cast<int>(std::floor(seconds * 30.0f + 1e-3f));
    for (int f = 0; f < frames; ++f) {
        avatar.t += kOutfitFrame;
        avatar.velocity = {4.0f, 0.0f, 0.0f};
        avatar.position.x += 4.0f * kOutfitFrame;
        avatar.on_ground = 1;
        parts.clear();
        const glm::vec3 camera = avatar.position + offset;
        hooks.pose(game, avatar, &camera, parts);
        out.finite = out.finite && std::all_of(parts.begin(), parts.end(), outfit_finite_part);
    }
    out.counts = cosmetics::cosmetic_part_counts();
    out.instances = parts.size();
    return out;
}

std::vector<glm::vec3> first_instance_positions(const std::vector<models::PosedPart>& parts, size_t count) {
    std::vector<glm::vec3> out;
    for (size_t i = 0; i < count && i < parts.size(); ++i)
        out.emplace_back(parts[i].model[3]);
    return out;
}

cosmetics::Equipped outfit_from_text(std::string_view text) {
    cosmetics::Equipped set;
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view piece = base::trim_blank(text.substr(0, comma));
        if (const cosmetics::CatalogueItem* item = cosmetics::find_cosmetic(piece))
            if (std::optional<std::string>* slot = cosmetics::equipped_slot(set, item->emplacement))
                *slot = std::string(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return set;
}

std::string outfit_text() {
    const auto v = base::switch_now(base::Switch::Cosmetics);
    if (v && base::json::valid_utf8(*v)) return *v;
    return std::string(kDefaultOutfit);
}

Result<Value> run_cosmetics_probe(const CosmeticsHooks& hooks, const game::Game& game,
                                  cosmetics::Equipped& worn, const cosmetics::AvatarSample& start,
                                  std::string_view outfit_list) {
    if (!hooks.pose || !hooks.reading) return fail("the cosmetics scene has no avatar drawing");
    const cosmetics::Equipped saved = worn;
    cosmetics::AvatarSample avatar = start;
    avatar.yaw = -std::numbers::pi_v<float> / 2.0f;
    std::vector<models::PosedPart> parts;

    Value::Object per_item;
    Value::Array nothing;
    const auto catalogue = cosmetics::cosmetics_catalogue();
    for (const cosmetics::CatalogueItem& item : catalogue) {
        if (!outfit_worn_slot(item.emplacement)) continue;
        const std::string id(base::trim_blank(item.id));
        cosmetics::Equipped alone;
        *cosmetics::equipped_slot(alone, item.emplacement) = id;
        cosmetics::cosmetic_slot_list(worn, alone);
        const PreviewResult r =
            step_cosmetic_preview(hooks, game, kCosmeticsCameraOffset, avatar, 0.6f, parts);
        const uint64_t count = outfit_slot_count(r.counts, item.emplacement);
        if (count == 0 || !r.finite) nothing.emplace_back(id);
        per_item.insert_or_assign(id, Value(count));
    }

    cosmetics::cosmetic_slot_list(worn, outfit_from_text(outfit_list));
    const cosmetics::Equipped outfit = worn;
    const PreviewResult walk =
        step_cosmetic_preview(hooks, game, kCosmeticsCameraOffset, avatar, 2.0f, parts);
    const CosmeticsReading kept = hooks.reading();
    Value pet_distance(nullptr);
    if (kept.pet_shown) pet_distance = finite_or_null(glm::length(kept.pet_position - avatar.position));

    // The emote: the body's first twelve parts against where they stood before the request.
    parts.clear();
    hooks.pose(game, avatar, nullptr, parts);
    const std::vector<glm::vec3> reference = first_instance_positions(parts, 12);
    (void)game::ask_worn_emote(game::avatar_of(game).pose_memory.emote, worn);
    std::optional<std::string> started;
    double largest = 0.0;
    for (int f = 0; f < 45; ++f) {
        avatar.t += kOutfitFrame;
        parts.clear();
        hooks.pose(game, avatar, nullptr, parts);
        const std::vector<glm::vec3> now = first_instance_positions(parts, 12);
        for (size_t i = 0; i < std::min(reference.size(), now.size()); ++i)
            largest = std::max(largest, static_cast<double>(glm::length(now[i] - reference[i])));
        if (!started) started = game::current_emote_clip(game::avatar_of(game));
    }

    cosmetics::cosmetic_slot_list(worn, saved);

    Value::Object out;
    out.emplace("catalogue_items", Value(catalogue.size()));
    out.emplace("game_items_drawing_nothing", Value(std::move(nothing)));
    out.emplace("parts_per_item", Value(std::move(per_item)));
    out.emplace("outfit", Value(cosmetics::equipped_text(outfit)));
    out.emplace("outfit_parts_per_slot", cosmetics::slot_part_counts_value(walk.counts));
    out.emplace("outfit_parts_total", Value(walk.instances));
    out.emplace("outfit_finite", Value(walk.finite));
    out.emplace("pet_distance_m", std::move(pet_distance));
    out.emplace("trail_samples", Value(kept.trail_samples));
    out.emplace("emote_started", started ? Value(*started) : Value(nullptr));
    out.emplace("emote_largest_bone_move_m", finite_or_null(largest));
    return Value(std::move(out));
}

Result<Value> cosmetics_scene(ProbeContext& ctx) {
    if (!ctx.game || !ctx.options.cosmetics || !ctx.options.worn)
        return skipped("no player drawing in this run");
    const CosmeticsHooks& hooks = *ctx.options.cosmetics;
    cosmetics::Equipped& worn = *ctx.options.worn;
    const game::Game& game = *ctx.game;
    const game::Player& player = game::player_of(game);
    const cosmetics::AvatarSample start{game::game_clock(game), player.position, player.velocity,
                                        player.body_yaw, player.grounded};
    const std::string outfit = outfit_text();
    auto report = run_cosmetics_probe(hooks, game, worn, start, outfit);
    if (!report || !ctx.has_gpu()) return report;

    // The outfit seen on a second's walk from the player's place: from the scene's camera, and
    // from ahead of it on its walk, where its back is turned.
    const cosmetics::Equipped saved = worn;
    cosmetics::cosmetic_slot_list(worn, outfit_from_text(outfit));
    cosmetics::AvatarSample avatar = start;
    avatar.yaw = -std::numbers::pi_v<float> / 2.0f;
    std::vector<models::PosedPart> parts;
    step_cosmetic_preview(hooks, game, kCosmeticsCameraOffset, avatar, 1.0f, parts);
    cosmetics::cosmetic_slot_list(worn, saved);
    const glm::vec3 at = avatar.position + glm::vec3(0.0f, 1.0f, 0.0f);
    const struct {
        const char* name;
        glm::vec3 eye;
    } views[] = {{"cosmetics-outfit", avatar.position + kCosmeticsCameraOffset},
                 {"cosmetics-outfit-back", avatar.position + glm::vec3(3.5f, 1.8f, 1.5f)}};
    for (const auto& v : views) {
        const ProbeCamera camera{{v.eye.x, v.eye.y, v.eye.z}, {at.x, at.y, at.z}, 0.9f};
        gpu::StreamingUpdate none;
        auto frame = render_probe_frame(ctx, camera, 1.2f, none, parts);
        if (!frame) return fail(std::move(frame.error()));
        if (auto shot = save_probe_shot(ctx, v.name); !shot) return fail(std::move(shot.error()));
    }
    return report;
}

}  // namespace mf::probe
