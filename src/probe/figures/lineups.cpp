#include "probe/figures/lineups.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <set>
#include <thread>

#include "base/panic.h"
#include "base/switches.h"
#include "base/text.h"
#include "diag/stats_records.h"
#include "game/core/input.h"
#include "game/creatures/creatures_view.h"
#include "game/game_states.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/saved/player_values.h"
#include "game/shell.h"
#include "game/tick.h"
#include "models/creatures/legion.h"
#include "models/creatures/legion_tiles.h"
#include "models/posing.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr uint64_t kPageSize = 24;
constexpr uint64_t kRowLength = 6;
constexpr int kPageFrames = 90;

uint64_t shaped_bones(const models::Model& m) {
    uint64_t n = 0;
    for (size_t b = 0; b < m.bones.size(); ++b)
        n += models::bone_shape_id(m, b) ? 1 : 0;
    return n;
}

// The model at rest with its feet at `feet`, facing +z.
void pose_at_rest(const models::Model& m, glm::vec3 feet, std::vector<models::PosedPart>& out) {
    const auto bones =
        models::pose_world_matrices(m, models::rest_pose(m), glm::translate(glm::mat4(1.0f), feet));
    models::emit_model_instances(m, bones, glm::vec4(1.0f), out);
}

// The parts drawing one of the model's bone shapes (an archive model's parts carry its tile's
// slot, not its material).
uint64_t own_parts(std::span<const models::PosedPart> parts, const models::Model& m) {
    std::set<uint16_t> shapes;
    for (size_t b = 0; b < m.bones.size(); ++b)
        if (const auto id = models::bone_shape_id(m, b)) shapes.insert(*id);
    return uint64_t(std::count_if(parts.begin(), parts.end(),
                                  [&](const models::PosedPart& p) { return shapes.count(p.shape) != 0; }));
}

bool finite_part(const models::PosedPart& p) {
    const float* m = &p.model[0][0];
    return std::all_of(m, m + 16, [](float v) { return std::isfinite(v); });
}

std::string quoted_list(std::span<const std::string> names) {
    std::string s = "[";
    for (size_t i = 0; i < names.size(); ++i)
        s += (i ? ", \"" : "\"") + names[i] + "\"";
    return s + "]";
}

}  // namespace

std::string_view default_mob_list() {
    return "bear,deer,fox,goblin,skeleton_archer,slime,eagle,lava_golem";
}

std::vector<std::string> parse_name_list(std::string_view text) {
    std::vector<std::string> names;
    names.reserve(4);
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string_view piece = base::trim_blank(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!piece.empty()) names.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return names;
}

std::vector<MobLineupEntry> legion_probe_run(const world::World& world, std::span<const std::string> names) {
    std::vector<MobLineupEntry> out;
    const std::array<float, 3> s = world.spawn_point();
    const glm::vec3 feet(s[0], s[1], s[2]);
    for (const std::string& name : names) {
        std::optional<uint16_t> kind;
        for (uint16_t k = 0; k < game::kBuiltinSpecies && !kind; ++k)
            if (game::builtin_species()[k].key == name) kind = k;
        if (!kind) continue;
        const models::Model& m = game::creature_model(*kind);
        MobLineupEntry e;
        e.name = name;
        pose_at_rest(m, feet, e.parts);
        e.shaped_bones = shaped_bones(m);
        e.model = &m;
        const float h = m.height > 0.0f ? m.height : game::species_height(*kind);
        e.camera.eye = {feet.x, feet.y + 0.7f * h, feet.z + 1.8f * h + 1.2f};
        e.camera.target = {feet.x, feet.y + 0.5f * h, feet.z};
        e.camera.fov = 0.9f;
        out.push_back(std::move(e));
    }
    return out;
}

LegionLineup legion_probe_setup(const world::World& world, uint64_t first, uint64_t count) {
    LegionLineup lineup;
    const auto& archive = models::load_legion_archive();
    const std::array<float, 3> s = world.spawn_point();
    for (uint64_t i = 0; i < count && first + i < archive.models.size(); ++i) {
        const models::Model& m = archive.models[first + i];
        const float x = s[0] + 3.0f * (static_cast<float>(i % kRowLength) - 2.5f);
        const float z = s[2] - 3.5f * static_cast<float>(i / kRowLength);
        pose_at_rest(m, {x, s[1], z}, lineup.parts);
        lineup.parts_expected += shaped_bones(m);
    }
    lineup.camera.eye = {s[0], s[1] + 7.0f, s[2] + 12.0f};
    lineup.camera.target = {s[0], s[1] + 1.0f, s[2] - 5.0f};
    lineup.camera.fov = 1.0f;
    return lineup;
}

std::vector<std::pair<std::string, uint64_t>> place_census() {
    std::map<std::string, uint64_t> places;
    for (const models::Row& r : models::legion_species()) {
        std::set<std::string> lives;
        const std::pair<const char*, const std::vector<std::string>*> lists[] = {
            {"zone:", &r.zones}, {"cave:", &r.caves}, {"sea:", &r.seas}, {"world:", &r.worlds}};
        for (const auto& [prefix, list] : lists)
            for (const std::string& p : *list)
                lives.insert(prefix + p);
        if (r.hell) lives.insert("hell");
        for (const std::string& p : lives)
            ++places[p];
    }
    return {places.begin(), places.end()};
}

Value census_run_record(const CensusRun& run) {
    Value::Array met;
    for (size_t i = 0; i < run.met.size() && i < 40; ++i)
        met.push_back(Value(run.met[i]));
    Value::Object o;
    o.emplace("alive", Value(run.alive));
    o.emplace("legion_alive", Value(run.legion_alive));
    o.emplace("legion_species_met", Value(uint64_t(run.met.size())));
    o.emplace("met", Value(std::move(met)));
    return Value(std::move(o));
}

Value run_bestiary_probe(world::World& world) {
    Value::Object runs;
    const auto& species = models::legion_species();
    const std::pair<const char*, uint16_t> table[] = {{"night", 0}, {"noon", 720}};
    for (const auto& [name, minute] : table) {
        const game::GameHandle handle = game::make_game(world, true);
        game::Game& game = *handle;
        game_clock_minutes(game) = minute % 1440;
        creatures_of(game).bestiary = 1;
        game::set_game_mode(game, game::GameMode::Dreamer);
        std::set<std::string> met;
        for (int tick = 0; tick < 10800; ++tick) {
            game::FrameInput input;
            game::game_tick(game, world, input);
            for (const game::Creature& c : creatures_of(game).creatures) {
                if (c.kind < game::kBuiltinSpecies) continue;
                const size_t i = c.kind - game::kBuiltinSpecies;
                if (i >= species.size())
                    panic("creature kind " + std::to_string(c.kind) + " beyond the roster");
                met.insert(species[i].name);
            }
        }
        CensusRun run;
        run.alive = creatures_of(game).creatures.size();
        run.legion_alive =
            uint64_t(std::count_if(creatures_of(game).creatures.begin(), creatures_of(game).creatures.end(),
                                   [](const game::Creature& c) { return c.kind >= game::kBuiltinSpecies; }));
        run.met.assign(met.begin(), met.end());
        runs.emplace(name, census_run_record(run));
    }
    const auto places = place_census();
    Value::Array planets;
    for (const auto& [place, n] : places)
        if (place.starts_with("world:")) planets.push_back(Value(Value::Array{Value(place), Value(n)}));
    Value::Object o;
    o.emplace("species", Value(uint64_t(species.size())));
    o.emplace("aliens", Value(uint64_t(std::count_if(species.begin(), species.end(),
                                                     [](const models::Row& r) { return r.alien; }))));
    o.emplace("hostile",
              Value(uint64_t(std::count_if(species.begin(), species.end(),
                                           [](const models::Row& r) { return r.temper == "hostile"; }))));
    o.emplace("places", Value(uint64_t(places.size())));
    o.emplace("planets", Value(std::move(planets)));
    o.emplace("runs", Value(std::move(runs)));
    return Value(std::move(o));
}

Result<Value> run_mob_lineups(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world) return fail("The mob lineups need the GPU context and the probe world");
    const std::optional<std::string> asked = base::switch_value(base::Switch::ProbeMobs);
    const std::vector<std::string> names =
        parse_name_list(asked ? std::string_view(*asked) : default_mob_list());
    Value::Array mobs;
    for (MobLineupEntry e : legion_probe_run(*ctx.world, names)) {
        // An archive model draws once its tile is resident, which frames of it bring about.
        for (int i = 0; i < kPageFrames && own_parts(e.parts, *e.model) < e.shaped_bones; ++i) {
            gpu::StreamingUpdate none;
            if (auto warm = render_probe_frame(ctx, e.camera, 1.2f, none, e.parts); !warm)
                return fail(std::move(warm.error()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            e = std::move(legion_probe_run(*ctx.world, std::span(&e.name, 1)).front());
        }
        gpu::StreamingUpdate none;
        auto frame = render_probe_frame(ctx, e.camera, 1.2f, none, e.parts);
        if (!frame) return fail(std::move(frame.error()));
        auto coverage = save_probe_shot(ctx, "mob-" + e.name);
        if (!coverage) return fail(std::move(coverage.error()));
        const uint64_t own = own_parts(e.parts, *e.model);
        if (frame->visible_actor_instances == 0) return fail("Invisible mob " + e.name);
        if (own < e.shaped_bones || !std::all_of(e.parts.begin(), e.parts.end(), finite_part))
            return fail("Mob " + e.name + ": " + std::to_string(own) + " parts of " +
                        std::to_string(e.shaped_bones) + " bones");
        Value::Object o;
        o.emplace("id", Value(e.name));
        o.emplace("parts", Value(uint64_t(e.parts.size())));
        o.emplace("own_parts", Value(own));
        o.emplace("shaped_bones", Value(e.shaped_bones));
        o.emplace("coverage", finite_or_null(*coverage));
        o.emplace("render", diag::write_render_stats(*frame));
        mobs.push_back(Value(std::move(o)));
    }
    if (mobs.size() < names.size()) return fail("Unknown mob id in " + quoted_list(names));
    return Value(std::move(mobs));
}

Result<Value> run_legion_lineups(ProbeContext& ctx) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The legion lineups need the GPU context and the probe world");
    const uint64_t species = models::load_legion_archive().models.size();
    Value::Array pages;
    for (uint64_t i = 0; i < 4; ++i) {
        const uint64_t first = 300 * i;
        const uint64_t count = std::min(species - std::min(species, first), kPageSize);
        LegionLineup lineup;
        gpu::RenderStats last;
        uint64_t frames = 0;
        for (;;) {
            lineup = legion_probe_setup(*ctx.world, first, count);
            gpu::StreamingUpdate none;
            auto frame = render_probe_frame(ctx, lineup.camera, 1.2f, none, lineup.parts);
            if (!frame) return fail(std::move(frame.error()));
            last = *frame;
            ++frames;
            if (lineup.parts.size() == lineup.parts_expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (frames == kPageFrames) break;
        }
        auto coverage = save_probe_shot(ctx, "legion-lineup-" + std::to_string(i));
        if (!coverage) return fail(std::move(coverage.error()));
        const models::TileStats tiles = models::legion_tile_stats();
        if (last.visible_actor_instances == 0) return fail("Invisible legion lineup " + std::to_string(i));
        Value::Object o;
        o.emplace("first", Value(first));
        o.emplace("species", Value(count));
        o.emplace("parts", Value(uint64_t(lineup.parts.size())));
        o.emplace("parts_expected", Value(lineup.parts_expected));
        o.emplace("frames", Value(frames));
        o.emplace("coverage", finite_or_null(*coverage));
        o.emplace("render", diag::write_render_stats(last));
        o.emplace("resident_tiles", Value(uint64_t{tiles.resident}));
        o.emplace("uploads", Value(tiles.loads));
        pages.push_back(Value(std::move(o)));
    }
    Value::Object legion;
    legion.emplace("census", run_bestiary_probe(*ctx.world));
    legion.emplace("lineups", Value(std::move(pages)));
    legion.emplace("slots", Value(uint64_t{96}));
    return Value(std::move(legion));
}

}  // namespace mf::probe
