#include "probe/showcase/showcase.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "base/files.h"
#include "base/log.h"
#include "base/num.h"
#include "base/switches.h"
#include "cosmetics/catalogue.h"
#include "cosmetics/worn.h"
#include "game/avatar/avatar_view.h"
#include "game/core/input.h"
#include "game/game_states.h"
#include "game/shell.h"
#include "game/tick.h"
#include "gpu/frame/frame.h"
#include "probe/runner/scenes.h"
#include "probe/shared/context.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "probe/showcase/showcase_views.h"
#include "probe/terrain/hell.h"
#include "world/core/block.h"
#include "world/gen/surveys/extreme_relief_survey.h"
#include "world/hell/hell.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;
using Clock = std::chrono::steady_clock;

// A shot file is a short hand-written or generated list.
constexpr uint64_t kShotListBytes = 4 << 20;
constexpr uint32_t kSettleFrames = 200;
constexpr int kIdleTicks = 40;

// A setting that is set and valid Unicode.
std::optional<std::string> showcase_setting(base::Switch s) {
    auto v = base::switch_now(s);
    if (!v || !base::json::valid_utf8(*v)) return std::nullopt;
    return v;
}

std::optional<std::string_view> setting_view(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return std::string_view(*s);
}

Value shot_triple(const std::array<float, 3>& v) {
    return Value(Value::Array{finite_or_null(v[0]), finite_or_null(v[1]), finite_or_null(v[2])});
}

Result<void> write_text(const std::filesystem::path& path, const std::string& text) {
    return base::write_file_atomic(path, [&](base::json::Sink& sink) { return sink.write(text); });
}

// Everything a shot reads of the scene.
struct Showcase {
    ProbeContext& ctx;  // the showcase world's context
    world::World& world;
    ShowcaseWorld kind;
    uint64_t hell_seed;
};

float ground_of(const Showcase& s, float x, float z) {
    return showcase_ground_height(s.world, s.kind, s.hell_seed, x, z);
}

// The worn set of an outfit: each name the catalogue knows goes into its own slot.
cosmetics::Equipped worn_set_from_names(const std::vector<std::string>& names) {
    cosmetics::Equipped set;
    for (const std::string& name : names)
        if (const cosmetics::CatalogueItem* item = cosmetics::find_cosmetic(name))
            if (auto* slot = cosmetics::equipped_slot(set, item->emplacement)) *slot = item->id;
    return set;
}

struct PosedAvatar {
    std::vector<models::PosedPart> parts;
    std::vector<world::ShapeInstance> instances;
    glm::vec3 feet{0.0f};
};

// The avatar of a shot in a game of its own on the showcase world, seen from outside.
PosedAvatar pose_avatar(Showcase& s, const Shot& shot) {
    const Avatar& a = *shot.avatar;
    if (s.ctx.options.worn) cosmetics::cosmetic_slot_list(*s.ctx.options.worn, worn_set_from_names(a.outfit));
    std::array<float, 3> feet = a.feet;
    if (shot.relative || a.on_ground) feet[1] += ground_of(s, feet[0], feet[2]);
    const game::GameHandle handle = game::make_game(s.world, true);
    game::Game& game = *handle;
    {
        game::FrameInput view{};
        view.camera_key = 1;
        game::game_tick(game, s.world, view);
    }
    if (a.flying) {
        game::set_game_mode(game, game::GameMode::Dreamer);
        game::FrameInput fly{};
        fly.fly_key = 1;
        game::game_tick(game, s.world, fly);
    }
    const float yaw = lookout_yaw(feet, a.look);
    const glm::vec3 at(feet[0], feet[1], feet[2]);
    (void)game::place_player_at(game::player_of(game), game::avatar_of(game), game::events_of(game), s.world,
                                at, yaw, 0.0f);
    game::hand_notices(game, s.world);
    for (int i = 0; i < kIdleTicks; ++i) {
        game::FrameInput idle{};
        game::game_tick(game, s.world, idle);
    }
    PosedAvatar out;
    out.feet = game::place_player_at(game::player_of(game), game::avatar_of(game), game::events_of(game),
                                     s.world, at, yaw, 0.0f);
    game::hand_notices(game, s.world);
    {
        game::FrameInput idle{};
        game::game_tick(game, s.world, idle);
    }
    if (s.ctx.options.player_actors) {
        PlayerActors actors = s.ctx.options.player_actors(game, s.world);
        out.parts = std::move(actors.parts);
        out.instances = std::move(actors.instances);
    }
    return out;
}

Result<Value> capture_shot(Showcase& s, const Shot& shot) {
    const ShotPlace place = shot_place(shot, [&](float x, float z) { return ground_of(s, x, z); });
    const ProbeCamera camera{place.eye, place.target, shot.fov * 0.017453292f};
    const auto start = Clock::now();
    const bool hell = s.kind == ShowcaseWorld::Hell;
    if (hell)
        gpu::set_sky_override(*s.ctx.renderer, 708.0f, {0.0f, 0.0f, 0.0f, 0.0f});
    else
        gpu::set_sky_override(*s.ctx.renderer, shot.time, {0.2f, 0.0f, 0.0f, 0.0f});

    gpu::StreamingUpdate update;
    for (int pass = 0; pass < 3; ++pass) {
        auto settled = settle_habitat_streaming(s.world, place.eye);
        if (!settled) return fail(std::move(settled.error()));
        gpu::merge_streaming_update(update, std::move(*settled));
    }
    for (uint32_t frame = 0; frame < kSettleFrames; ++frame) {
        auto stats = render_probe_frame(s.ctx, camera, shot.time, update);
        if (!stats) return fail(std::move(stats.error()));
        update = {};
        if (stats->upload.queued == 0) break;
    }

    std::optional<PosedAvatar> avatar;
    if (shot.avatar) avatar = pose_avatar(s, shot);
    const std::span<const models::PosedPart> parts =
        avatar ? avatar->parts : std::span<const models::PosedPart>{};
    const std::span<const world::ShapeInstance> lit =
        avatar ? avatar->instances : std::span<const world::ShapeInstance>{};
    // Six warm-up frames, then the one that is saved.
    std::optional<gpu::RenderStats> last;
    for (int frame = 0; frame < 7; ++frame) {
        gpu::StreamingUpdate none;
        auto stats = render_probe_frame(s.ctx, camera, shot.time, none, parts, lit);
        if (!stats) return fail(std::move(stats.error()));
        last = *stats;
    }
    auto coverage = save_probe_shot(s.ctx, shot_file_name(shot.name));
    if (!coverage) return fail(std::move(coverage.error()));
    if (hell) gpu::clear_sky_override(*s.ctx.renderer);

    Value::Object o;
    o.emplace("name", Value(shot.name));
    o.emplace("coverage", finite_or_null(*coverage));
    o.emplace("parts", Value(uint64_t(parts.size())));
    o.emplace("eye", shot_triple(place.eye));
    o.emplace("target", shot_triple(place.target));
    o.emplace("avatar", avatar ? Value(Value::Object{
                                     {"feet", shot_triple({avatar->feet.x, avatar->feet.y, avatar->feet.z})},
                                     {"parts", Value(uint64_t(avatar->parts.size()))}})
                               : Value(nullptr));
    o.emplace(
        "ms",
        Value(uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count())));
    return Value(std::move(o));
}

world::GeneratorOptions showcase_options(ShowcaseWorld kind, bool cities) {
    world::GeneratorOptions o;
    o.world_type = kind == ShowcaseWorld::Flat      ? world::WorldType::Flat
                   : kind == ShowcaseWorld::Islands ? world::WorldType::Islands
                                                    : world::WorldType::Default;
    o.cities = cities;
    o.starter_kit = false;
    return o;
}

Result<Value> survey_mode(Showcase& s, uint64_t probe_seed, std::array<float, 3> spawn) {
    SurveyInputs in;
    in.probe_seed = probe_seed;
    in.world_seed = s.world.seed();
    in.spawn = spawn;
    in.hell = s.kind == ShowcaseWorld::Hell;
    in.ground = [&](float x, float z) { return ground_of(s, x, z); };
    in.profile = showcase_setting(base::Switch::ShowcaseProfile);
    Value survey = showcase_survey(in);
    if (in.hell) {
        const uint64_t seed = s.hell_seed;
        const std::vector<Shot> views =
            hell_view_candidates([seed](int32_t x, int32_t z) { return world::hell_column(seed, x, z); });
        if (auto w = write_text(s.ctx.out_dir / "shots.json", write_shot_list(views)); !w)
            return fail(std::move(w.error()));
        survey.as_object()->emplace("candidates", Value(uint64_t(views.size())));
    }
    if (auto w = write_probe_report(s.ctx.out_dir, "survey.json", survey); !w)
        return fail(std::move(w.error()));
    return survey;
}

}  // namespace

uint64_t showcase_worker_count(std::optional<uint64_t> option, unsigned processors) {
    if (option) return std::clamp<uint64_t>(*option, 1, 12);
    if (processors == 0) return 2;
    return std::max<int64_t>(2, std::min<int64_t>(int64_t(processors) - 4, 10));
}

int32_t signed_setting(std::optional<std::string_view> text, int32_t fallback) {
    if (!text || text->empty()) return fallback;
    std::string_view t = *text;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return fallback;
    int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return fallback;
        v = v * 10 + (c - '0');
        if (v > int64_t(INT32_MAX) + 1) return fallback;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX || v < INT32_MIN) return fallback;
    return int32_t(v);
}

uint64_t unsigned_setting(std::optional<std::string_view> text, uint64_t fallback) {
    if (!text || text->empty()) return fallback;
    std::string_view t = *text;
    if (t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return fallback;
    uint64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return fallback;
        const uint64_t d = uint64_t(c - '0');
        if (v > (UINT64_MAX - d) / 10) return fallback;
        v = v * 10 + d;
    }
    return v;
}

std::string shot_file_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
        out += keep ? c : '_';
    }
    return out.empty() ? std::string("_") : out;
}

Value error_value(const Error& error) {
    return Value(Value::Object{{"error", Value(error.chain())}});
}

Value result_or_error_value(Result<Value> outcome) {
    if (outcome) return std::move(*outcome);
    return error_value(outcome.error());
}

Value::Object showcase_extras(bool enabled, ProbeContext& ctx, Result<Value> (*hell)(ProbeContext&)) {
    Value::Object extra;
    if (!enabled) return extra;
    const auto run = [&](const char* key, ShellSceneFn scene, const char* what) {
        base::log("[probe] showcase extra: {}", key);
        Result<Value> outcome = scene ? scene(ctx) : fail(std::string(what) + " is not available");
        if (!outcome) base::log("[probe] showcase extra {} failed: {}", key, outcome.error().chain());
        extra.emplace(key, result_or_error_value(std::move(outcome)));
    };
    run("space", ctx.options.space, "The space scene");
    run("moon", ctx.options.moon, "The Moon world scene");
    run("hell", hell, "The Hell scene");
    return extra;
}

float lookout_yaw(std::array<float, 3> feet, std::array<float, 2> lookout) {
    return std::atan2(lookout[0] - feet[0], -(lookout[1] - feet[2]));
}

Result<Value> showcase_scene(ProbeContext& ctx) {
    if (!ctx.has_gpu() && !showcase_setting(base::Switch::ShowcaseSurvey))
        return fail("The showcase needs the GPU context");
    const ShowcaseWorld kind = showcase_world_of(setting_view(showcase_setting(base::Switch::ShowcaseWorld)));
    const bool cities = showcase_setting(base::Switch::ShowcaseCities) != std::optional<std::string>("0");
    const uint64_t seed = ctx.seed;
    const uint64_t hell_seed = world::hell_seed(seed);
    world::register_world_settings(seed, showcase_options(kind, cities));
    const bool hell = kind == ShowcaseWorld::Hell;
    const world::WorldKind world_kind = hell                             ? world::WorldKind::Hell
                                        : kind == ShowcaseWorld::Default ? world::WorldKind::Biomes
                                                                         : world::WorldKind::Islands;
    const uint64_t workers = showcase_worker_count(ctx.options.workers, std::thread::hardware_concurrency());
    // The short form streams a view of 6 chunks about each shot instead of 14.
    const int32_t view_radius = hell ? 8 : probe_short_form() ? 6 : 14;
    world::World world = world::World::create(hell ? hell_seed : seed, world::ForestGenerator::Models,
                                              world_kind, view_radius, workers, &gpu::pack_built_chunk);
    const std::array<float, 3> spawn = world.spawn_point();
    ProbeContext sub = fixture_context(ctx, world);
    Showcase s{sub, world, kind, hell_seed};

    if (showcase_setting(base::Switch::ShowcaseSurvey)) return survey_mode(s, seed, spawn);

    std::vector<Shot> lineup;
    Value::Array found;
    if (const auto path = showcase_setting(base::Switch::Shots)) {
        auto text = base::read_file_text(*path, kShotListBytes);
        if (!text) return fail(std::move(text.error()).context("reading the shot file " + *path));
        if (!*text) return fail("Shot file " + *path + " does not exist");
        auto shots = read_shot_list(**text);
        if (!shots) return fail(std::move(shots.error()).context("reading the shot file " + *path));
        lineup = std::move(*shots);
    } else {
        const int32_t span = signed_setting(setting_view(showcase_setting(base::Switch::ShowcaseSpan)), 2400);
        const uint64_t count =
            unsigned_setting(setting_view(showcase_setting(base::Switch::ShowcaseCount)), 10);
        const ColumnHeight height = [&](int32_t x, int32_t z) { return world::world_height_at(world, x, z); };
        const auto solid = [&](int32_t x, int32_t y, int32_t z) {
            return world::is_solid(world::block_at(world, {x, y, z}));
        };
        for (const CoastSpot& spot : find_coast_spots(height, spawn[0], spawn[2], span, count)) {
            found.push_back(coast_entry(spot));
            lineup.push_back(coast_top_view(height, spot));
            if (auto sea = coast_sea_view(height, solid, spot)) lineup.push_back(std::move(*sea));
        }
        for (auto& [shot, entry] : relief_landmark_views(height, world::survey_extreme_relief(seed))) {
            found.push_back(std::move(entry));
            lineup.push_back(std::move(shot));
        }
        base::log("[probe] showcase: {} views of {} places", lineup.size(), found.size());
    }

    Value::Array results;
    Value::Object extra;
    {
        // The showcase's world holds the renderer for the shots and the extras; the probe
        // world's chunks wait aside and come back whatever the outcome.
        const ChunksSetAside aside(*ctx.renderer);
        gpu::StreamingUpdate drop = drop_all_chunks(*ctx.renderer);
        sub.harvest = std::move(drop);
        for (const Shot& shot : lineup) {
            auto r = capture_shot(s, shot);
            if (r) {
                results.push_back(std::move(*r));
            } else {
                base::log("[probe] showcase shot {} failed: {}", shot.name, r.error().chain());
                Value e = error_value(r.error());
                e.as_object()->emplace("name", Value(shot.name));
                results.push_back(std::move(e));
            }
        }
        if (auto w = write_text(ctx.out_dir / "shots.json", write_shot_list(lineup)); !w)
            return fail(std::move(w.error()));
        extra =
            showcase_extras(showcase_setting(base::Switch::ShowcaseExtra).has_value(), sub, run_hell_probe);
    }

    Value::Object report;
    report.emplace("seed", Value(seed));
    report.emplace("spawn", shot_triple(spawn));
    report.emplace("found", Value(std::move(found)));
    report.emplace("shots", Value(std::move(results)));
    report.emplace("extra", Value(std::move(extra)));
    return Value(std::move(report));
}

}  // namespace mf::probe
