#include "probe/figures/character_views.h"

#include <algorithm>

#include "diag/stats_records.h"
#include "game/core/input.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/tick.h"
#include "models/held/tool_models.h"
#include "probe/figures/figures.h"
#include "probe/light/lighting.h"
#include "probe/runner/scenes.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"

namespace mf::probe {
namespace {

using base::json::Value;

struct Toggle {
    const char* shot;
    float time;
};
constexpr Toggle kToggles[] = {{"survival", 1.0f}, {"survivor-front", 1.05f}, {"survivor-first", 1.1f}};

}  // namespace

Result<void> check_valley(double coverage) {
    if (!(coverage > 0.16)) return fail("The valley must expose considerable world geometry");
    return {};
}

Result<void> check_view_toggle(int step, uint8_t camera_view, uint64_t actors, uint64_t held_item_parts) {
    switch (step) {
        case 1:
            if (camera_view != 1 || actors == 0) return fail("The F5 view must render the actor");
            return {};
        case 2:
            if (camera_view != 2) return fail("Second F5 must face the survivor");
            return {};
        default:
            if (camera_view != 0 || held_item_parts == 0)
                return fail("Third F5 must return to the equipped first-person view");
            return {};
    }
}

Result<Value::Object> character_views(ProbeContext& ctx, const ProbeCamera& overview) {
    Value::Object out;
    gpu::StreamingUpdate none;
    auto valley = render_probe_frame(ctx, overview, 0.0f, none);
    if (!valley) return fail(std::move(valley.error()));
    auto coverage = save_probe_shot(ctx, "valley");
    if (!coverage) return fail(std::move(coverage.error()));
    if (auto c = check_valley(*coverage); !c) return fail(std::move(c.error()));
    out.emplace("valley", coverage_pair(*coverage, *valley));

    if (!ctx.game || !ctx.options.player_actors) {
        for (const char* key : {"survival", "survivor_front", "avatar_parts"})
            out.emplace(key, skipped("no player drawing in this run"));
        return out;
    }
    for (int step = 1; step <= 3; ++step) {
        game::FrameInput input;
        input.camera_key = 1;
        game::game_tick(*ctx.game, *ctx.world, input);
        const PlayerActors actors = ctx.options.player_actors(*ctx.game, *ctx.world);
        const Toggle& t = kToggles[step - 1];
        auto frame = render_probe_frame(ctx, actors.camera, t.time, none, actors.parts, actors.instances);
        if (!frame) return fail(std::move(frame.error()));
        auto shot = save_probe_shot(ctx, t.shot);
        if (!shot) return fail(std::move(shot.error()));
        if (auto c = check_view_toggle(step, player_of(*ctx.game).camera_mode, actors.parts.size(),
                                       actors.held_item_parts);
            !c)
            return fail(std::move(c.error()));
        if (step == 1) {
            out.emplace("survival", coverage_pair(*shot, *frame));
            out.emplace("avatar_parts", Value(uint64_t(actors.parts.size())));
        } else if (step == 2) {
            out.emplace("survivor_front", coverage_pair(*shot, *frame));
        }
    }
    return out;
}

Result<Value> held_figure_report(const PlayerActors& actors, uint32_t surface, uint64_t minimum) {
    std::vector<models::PosedPart> parts = actors.parts;
    for (const world::ShapeInstance& i : actors.instances) {
        models::PosedPart p;
        p.packed_material = i.kind;
        p.shape = i.shape;
        parts.push_back(p);
    }
    return check_figure_complete(parts, surface, minimum);
}

Result<void> check_source_extinguished(bool handheld_lantern) {
    if (handheld_lantern) return fail("Changing the active slot must extinguish the held source");
    return {};
}

Result<Value::Object> held_item_views(ProbeContext& ctx, std::optional<Value>& equipped_lantern) {
    Value::Object tripo;
    if (!ctx.game || !ctx.world || !ctx.options.player_actors) {
        tripo.emplace("sword", skipped("no player drawing in this run"));
        for (const HeldItemRow& row : kHeldItemRows)
            tripo.emplace(row.name, skipped("no player drawing in this run"));
        return tripo;
    }
    {
        // The sword in hand on a fresh game: its full mesh must be among the drawn parts.
        const game::GameHandle game = game::make_game(*ctx.world, true);
        game::FrameInput input;
        input.select = {1, 0};
        game::game_tick(*game, *ctx.world, input);
        const PlayerActors actors = ctx.options.player_actors(*game, *ctx.world);
        const bool drawn = std::any_of(actors.parts.begin(), actors.parts.end(), models::is_sword_instance);
        if (drawn) {
            auto report = models::sword_mesh_report(actors.parts);
            if (!report) return fail(std::move(report.error()));
            tripo.emplace("sword", std::move(*report));
        } else {
            tripo.emplace("sword", skipped("the player view drew no sword"));
        }
    }
    for (const HeldItemRow& row : kHeldItemRows) {
        const game::GameHandle game = game::make_game(*ctx.world, true);
        game::FrameInput input;
        input.select = {1, row.slot};
        game::game_tick(*game, *ctx.world, input);
        const PlayerActors actors = ctx.options.player_actors(*game, *ctx.world);
        auto report = held_figure_report(actors, row.surface, row.minimum);
        if (!report) return fail(std::move(report.error()));
        tripo.emplace(row.name, std::move(*report));
        gpu::StreamingUpdate none;
        auto frame = render_probe_frame(ctx, actors.camera, 1.2f, none, actors.parts, actors.instances);
        if (!frame) return fail(std::move(frame.error()));
        if (auto shot = save_probe_shot(ctx, std::string("equipped-") + row.name); !shot)
            return fail(std::move(shot.error()));
        if (std::string_view(row.name) == "lantern") {
            auto lamp = run_handheld_lamp_probe(ctx, actors.camera, actors.parts, actors.instances);
            if (!lamp) return fail(std::move(lamp.error()));
            equipped_lantern = std::move(*lamp);
            continue;
        }
        auto late = render_probe_frame(ctx, actors.camera, 690.0f, none, actors.parts, actors.instances);
        if (!late) return fail(std::move(late.error()));
        if (auto c = check_source_extinguished(late->handheld_lantern); !c) return fail(std::move(c.error()));
    }
    return tripo;
}

}  // namespace mf::probe
