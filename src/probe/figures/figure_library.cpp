#include "probe/figures/figure_library.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "base/num.h"
#include "base/panic.h"
#include "cosmetics/parts.h"
#include "game/actions/actions_view.h"
#include "game/avatar/avatar_view.h"
#include "game/core/player.h"
#include "game/core/sight/body_box.h"
#include "game/core/sight/world_probes.h"
#include "game/creatures/creatures_view.h"
#include "game/game_states.h"
#include "game/items/items_view.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"
#include "game/shell.h"
#include "models/animated.h"
#include "models/creatures/beasts.h"
#include "models/creatures/wildlife.h"
#include "models/posing.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

// A fresh Dreamer game (which conjures what it puts in the bar) with `item` in the first bar slot,
// in hand, drawn from the front.
game::GameHandle figure_game(world::World& world, game::Slot item) {
    game::GameHandle handle = game::make_game(world, true);
    game::Game& game = *handle;
    // On the found stage, the body turned a little from the camera and the head less.
    const FigureStage stage = find_figure_stage(world, 0.91f, 3.65f);
    player_of(game).position = stage.feet;
    player_of(game).prev_position = stage.feet;
    player_of(game).body_yaw = stage.yaw - 0.32f;
    player_of(game).yaw = stage.yaw - 0.14f;
    player_of(game).pitch = 0.0f;
    game_clock(game) = 1.2f;
    game::set_game_mode(game, game::GameMode::Dreamer);
    game::set_bar_slot(items_of(game), player_of(game), item, 0);
    game::track_held_item(items_of(game), player_of(game).mode);
    // Past the switch: the hand shows the new item, not the one it replaced.
    items_of(game).held_swap_time = 1.0f;
    player_of(game).camera_mode = 2;
    return handle;
}

// The horizontal direction the figure faces: toward the front view's eye.
std::array<float, 2> facing_of(const game::Game& game, const world::World& world) {
    const game::PlayerView view = game::player_view(player_of(game), avatar_of(game), world);
    const float dx = view.eye.x - player_of(game).position.x;
    const float dz = view.eye.z - player_of(game).position.z;
    const float l = std::sqrt(dx * dx + dz * dz);
    if (!(l > 1e-4f)) return {0.0f, 1.0f};
    return {dx / l, dz / l};
}

std::array<float, 3> feet_of(const game::Game& game) {
    return {player_of(game).position.x, player_of(game).position.y, player_of(game).position.z};
}

Figure draw_figure(const game::Game& game, const world::World& world, PlayerActorsFn draw, std::string name,
                   const ProbeCamera& camera) {
    Figure f;
    f.name = std::move(name);
    f.camera = camera;
    if (draw) f.actors = draw(game, world);
    f.actors.camera = camera;
    return f;
}

// A figure seen through the camera the drawn scene itself chose.
Figure own_camera_figure(const game::Game& game, const world::World& world, PlayerActorsFn draw,
                         std::string name) {
    Figure f;
    f.name = std::move(name);
    if (draw) f.actors = draw(game, world);
    f.camera = f.actors.camera;
    return f;
}

struct HeldToolRow {
    const char* name;
    uint16_t kind;  // the sea creature drawn for an item without a tool model
    game::Slot item;
    uint8_t view;
};
constexpr HeldToolRow kHeldTools[] = {{"hatchet", 8, game::item::Hatchet, 0},
                                      {"hammer", 9, game::item::Warhammer, 0},
                                      {"spear", 10, game::item::Spear, 0},
                                      {"fish", 0, game::item::Fish, 0},
                                      {"hammer-front", 9, game::item::Warhammer, 2}};

struct GripRow {
    const char* name;
    game::Slot item;
    float guard;
};
constexpr GripRow kGrips[] = {{"sword", game::item::Sword, 1.0f},
                              {"lantern", game::item::Lantern, 0.0f},
                              {"block", game::item::Stone, 0.0f},
                              {"berries", game::item::Berries, 0.0f},
                              {"fish", game::item::Fish, 0.0f}};

struct SwingPhase {
    const char* name;
    float time;
};
constexpr SwingPhase kSwingPhases[] = {
    {"wind", 0.1098f}, {"contact", 0.18f}, {"follow", 0.2976f}, {"recover", 0.4232f}};

void clear_creatures(game::Game& game) {
    creatures_of(game).creatures.clear();
    creatures_of(game).hostiles.clear();
    creatures_of(game).wildlife.creatures.clear();
}

ProbeCamera camera_of(const glm::vec3& eye, const glm::vec3& target, float fov) {
    return {{eye.x, eye.y, eye.z}, {target.x, target.y, target.z}, fov};
}

// The ground kinds a stage scores for: bare earth, rock, sand and gravel.
bool bare_ground(world::Block b) {
    return b == world::Block::Dirt || b == world::Block::Stone || b == world::Block::Sand ||
           b == world::Block::Gravel;
}

world::Block block_under(const world::World& world, glm::vec3 p) {
    return world::block_at(
        world, {base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.y), base::floor_to<int32_t>(p.z)});
}

}  // namespace

FigureStage find_figure_stage(const world::World& world, float lift, float distance) {
    const glm::vec3 s = game::find_free_spot(world);
    FigureStage best{s, {s.x, s.y + lift + 0.35f, s.z - distance}, 0.0f};
    float best_score = -std::numeric_limits<float>::infinity();
    constexpr float kRadii[] = {0.0f, 8.0f, 15.0f, 23.0f, 31.0f};
    constexpr float kYaws[] = {-2.1f, -1.52f, -2.78f, 0.78f, 0.0f};
    for (const float r : kRadii) {
        for (int i = 0; i < (r == 0.0f ? 1 : 12); ++i) {
            const float a = float(i) * base::kTwoPi / 12.0f;
            glm::vec3 feet = s;
            if (r > 0.0f) {
                const int32_t x = base::floor_to<int32_t>(s.x + r * std::sin(a));
                const int32_t z = base::floor_to<int32_t>(s.z - r * std::cos(a));
                feet = {float(x) + 0.5f, float(world::world_height_at(world, x, z)), float(z) + 0.5f};
            }
            const world::Block ground = block_under(world, feet - glm::vec3(0.0f, 0.07f, 0.0f));
            if (!world::is_solid(ground) || block_under(world, feet) == world::Block::Water ||
                game::box_hits_solid(0.28f, 1.78f, world, feet))
                continue;
            const glm::vec3 focus = feet + glm::vec3(0.0f, lift, 0.0f);
            const bool sunlit = game::line_is_clear(world, focus, focus + glm::vec3(-10.3f, 4.85f, 6.1f));
            const bool good_ground = bare_ground(ground);
            for (const float t : kYaws) {
                const glm::vec3 aim(focus.x + distance * std::sin(t), focus.y + 0.37f,
                                    focus.z - distance * std::cos(t));
                const glm::vec3 camera = game::approach_point(world, focus, aim);
                if (block_under(world, camera) == world::Block::Water) continue;
                const glm::vec3 side = 0.55f * glm::vec3(std::cos(t), 0.0f, std::sin(t));
                const glm::vec3 low = feet + glm::vec3(0.0f, 0.2f, 0.0f);
                const bool clear = game::line_is_clear(world, camera, low - side) ||
                                   game::line_is_clear(world, camera, low + side);
                const glm::vec3 up(-13.5f * std::sin(t), 3.4f, 13.5f * std::cos(t));
                int sky = 0;
                for (const float k : {-0.67f, 0.0f, 0.67f})
                    sky += game::line_is_clear(world, focus + k * side, focus + k * side + up) ? 1 : 0;
                const float score = 4.0f * float(clear) + 1.4f * float(sky) + glm::length(camera - focus) +
                                    3.0f * float(sunlit) + 3.8f * float(good_ground) - 0.007f * r;
                if (score > best_score) {
                    best_score = score;
                    best = {feet, camera, t};
                }
                if (clear && sky == 3 && sunlit && good_ground && glm::length(camera - aim) < 0.12f)
                    return best;
            }
        }
    }
    return best;
}

ProbeCamera figure_camera(std::array<float, 3> feet, std::array<float, 2> facing) {
    ProbeCamera c;
    c.eye = {feet[0] + 2.8f * facing[0], feet[1] + 1.25f, feet[2] + 2.8f * facing[1]};
    c.target = {feet[0], feet[1] + 1.1f, feet[2]};
    c.fov = 0.75f;
    return c;
}

Figure ranger_figure(world::World& world, PlayerActorsFn draw) {
    const game::GameHandle handle = figure_game(world, game::item::Sword);
    const game::Game& game = *handle;
    // From the stage's own camera, aimed at the figure's chest.
    const FigureStage stage = find_figure_stage(world, 0.91f, 3.65f);
    return draw_figure(game, world, draw, "ranger",
                       camera_of(stage.camera, stage.feet + glm::vec3(0.0f, 0.91f, 0.0f), 0.6283f));
}

std::vector<Figure> expression_figures(world::World& world, PlayerActorsFn draw,
                                       std::span<const ExpressionRow> rows) {
    const game::GameHandle handle = figure_game(world, game::item::Sword);
    game::Game& game = *handle;
    const ProbeCamera camera = figure_camera(feet_of(game), facing_of(game, world));
    std::vector<Figure> out;
    for (const ExpressionRow& row : rows) {
        avatar_of(game).expression = row.weights;
        avatar_of(game).expression_state = {};
        out.push_back(draw_figure(game, world, draw, row.name, camera));
    }
    return out;
}

Figure flight_figure(world::World& world, PlayerActorsFn draw) {
    const game::GameHandle handle = figure_game(world, game::kEmptyHand);
    game::Game& game = *handle;
    glm::vec3& p = player_of(game).position;
    // Lifted well clear of the highest ground around, at least 8 above the stage.
    int32_t highest = std::numeric_limits<int32_t>::min();
    const int32_t x = base::floor_to<int32_t>(p.x), z = base::floor_to<int32_t>(p.z);
    for (const int32_t dx : {-4, 0, 4})
        for (const int32_t dz : {-4, 0, 4})
            highest = std::max(highest, world::world_height_at(world, x + dx, z + dz));
    p.y = std::max(float(std::max(3, highest)) + 10.0f, p.y + 8.0f);
    player_of(game).prev_position = p;
    player_of(game).flying = 1;
    player_of(game).grounded = 0;
    avatar_of(game).flight_weight = 1.0f;
    avatar_of(game).speed = 8.1f;
    // From the side and a little ahead.
    const float yaw = player_of(game).body_yaw;
    const float c = std::cos(yaw), s = std::sin(yaw);
    const glm::vec3 eye = p + glm::vec3(3.38f * c + 0.92f * s, 1.46f, 3.38f * s - 0.92f * c);
    return draw_figure(game, world, draw, "dreamer-flight",
                       camera_of(eye, p + glm::vec3(0.0f, 0.92f, 0.0f), 0.576f));
}

uint32_t held_model_material(game::Slot item, uint16_t kind) {
    struct ToolModel {
        game::Slot item;
        const char* model;
    };
    static constexpr ToolModel kTools[] = {{game::item::Hatchet, "hatchet"},
                                           {game::item::Warhammer, "warhammer"},
                                           {game::item::Spear, "spear"},
                                           {game::item::Pickaxe, "pickaxe"},
                                           {game::item::Shovel, "shovel"},
                                           {game::item::Bow, "bow"},
                                           {game::item::IronPickaxe, "iron-pickaxe"},
                                           {game::item::DiamondPickaxe, "diamond-pickaxe"}};
    for (const ToolModel& t : kTools)
        if (t.item == item) return models::animated_model(t.model).material;
    if (kind >= models::sea_creature_names.size()) panic("a held sea creature");
    return models::animated_model(models::sea_creature_names[kind]).material;
}

std::vector<Figure> held_tool_figures(world::World& world, PlayerActorsFn draw) {
    std::vector<Figure> out;
    for (const HeldToolRow& row : kHeldTools) {
        const game::GameHandle handle = figure_game(world, row.item);
        game::Game& game = *handle;
        clear_creatures(game);
        player_of(game).camera_mode = row.view;
        Figure f = own_camera_figure(game, world, draw, row.name);
        f.surface = held_model_material(row.item, row.kind);
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<Figure> sword_stance_figures(world::World& world, PlayerActorsFn draw,
                                         std::span<const SwordStance> stances) {
    std::vector<Figure> out;
    for (const SwordStance& stance : stances) {
        for (const auto& [view, mode] : {std::pair{"first", uint8_t{0}}, std::pair{"rear", uint8_t{1}},
                                         std::pair{"front", uint8_t{2}}}) {
            const game::GameHandle handle = figure_game(world, game::item::Sword);
            game::Game& game = *handle;
            // The swing's facing of the set-up, before the look turns to the body.
            const float set_look = player_of(game).yaw;
            player_of(game).yaw = player_of(game).body_yaw;
            player_of(game).camera_mode = mode;
            hands_of(game).guard_weight = stance.guard;
            hands_of(game).guarding = stance.guard > 0.0f ? 1 : 0;
            // A stance without a cut holds the record of one just struck but no swing in hand.
            game::MeleeSwing& s = hands_of(game).melee_swing;
            s.item = stance.cuts ? game::item::Sword : -1;
            s.kind = 0;
            s.time = 0.18f;
            s.yaw = stance.cuts ? player_of(game).yaw : set_look;
            s.hit = 1;
            s.chained = 0;
            hands_of(game).combo_step = 0;
            out.push_back(
                own_camera_figure(game, world, draw, std::string("sword-") + stance.name + "-" + view));
        }
    }
    return out;
}

std::vector<Figure> grip_figures(world::World& world, PlayerActorsFn draw) {
    std::vector<Figure> out;
    for (const GripRow& row : kGrips) {
        const game::GameHandle handle = figure_game(world, row.item);
        game::Game& game = *handle;
        clear_creatures(game);
        player_of(game).yaw = player_of(game).body_yaw;
        hands_of(game).guard_weight = row.guard;
        hands_of(game).guarding = row.guard > 0.0f ? 1 : 0;
        Figure f = draw_figure(game, world, draw, std::string("grip-") + row.name, {});
        // The fist is measured on the bare body: a worn skin replaces the forearm it is found on.
        std::optional<glm::mat4> fist;
        if (draw) {
            const cosmetics::SuppressCosmetics measuring;
            fist = game::right_hand_anchor(draw(game, world).parts);
        }
        if (!fist) panic("visible right fist");
        const glm::vec3 F((*fist)[3]);
        const float phi = player_of(game).body_yaw;
        const glm::vec3 fwd(std::sin(phi), 0.0f, -std::cos(phi)), side(std::cos(phi), 0.0f, std::sin(phi));
        const std::string_view name(row.name);
        glm::vec3 focus = F + 0.07f * fwd + glm::vec3(0.0f, 0.05f, 0.0f);
        if (name == "sword") focus = F + glm::vec3(0.0f, 0.035f, 0.0f);
        if (name == "lantern") focus = F - glm::vec3(0.0f, 0.114f, 0.0f);
        if (name == "berries") focus = F + 0.047f * fwd;
        if (name == "sword" || name == "lantern") {
            Figure fingers = f;
            fingers.name += "-fingers";
            const glm::vec3 eye(F.x + 0.6f * std::sin(phi) - 0.32f * std::cos(phi), F.y - 0.065f,
                                F.z - 0.6f * std::cos(phi) - 0.32f * std::sin(phi));
            fingers.camera = camera_of(eye, F, 0.5236f);
            fingers.actors.camera = fingers.camera;
            out.push_back(std::move(fingers));
        }
        const float g = name == "lantern" ? 0.032f : 0.115f;
        f.camera = camera_of(focus + 0.57f * fwd + 0.38f * side + glm::vec3(0.0f, g, 0.0f), focus,
                             name == "sword" ? 0.803f : 0.698f);
        f.actors.camera = f.camera;
        out.push_back(std::move(f));
    }
    for (const SwingPhase& phase : kSwingPhases) {
        for (const auto& [view, mode] : {std::pair{"first", uint8_t{0}}, std::pair{"front", uint8_t{2}}}) {
            const game::GameHandle handle = figure_game(world, game::item::Sword);
            game::Game& game = *handle;
            clear_creatures(game);
            player_of(game).yaw = player_of(game).body_yaw;
            player_of(game).camera_mode = mode;
            game::MeleeSwing& s = hands_of(game).melee_swing;
            s.item = game::item::Sword;
            s.kind = 0;
            s.time = phase.time;
            s.yaw = player_of(game).body_yaw;
            s.hit = phase.time >= 0.18f ? 1 : 0;
            s.chained = 0;
            hands_of(game).combo_step = 0;
            out.push_back(
                own_camera_figure(game, world, draw, std::string("cut-") + phase.name + "-" + view));
        }
    }
    return out;
}

game::HostileCreature figure_beast(uint8_t kind, glm::vec3 spot, float yaw) {
    const bool rirarod = kind == 0;
    const game::CreatureKind k = rirarod ? game::CreatureKind::Rirarod : game::CreatureKind::Thornhound;
    game::HostileCreature b = game::new_hostile_creature(61, k, {0, 0}, spot, yaw, -1.0f);
    b.water = game::new_water_state(static_cast<uint8_t>(4 - kind));
    b.water.air = rirarod ? 12.0f : 20.0f;
    b.attack = b.fall = game::BeastClip{0.0f, 0.0f, 2, {}};
    b.stun = b.hurt_flash = b.next_growl = b.fall_speed = 0.0f;
    b.cooldown = 0.7f;
    b.engaged = 0;
    // Fixed where the spawner seeds them from the id, so both poses hold for every world.
    b.stride_phase = 0.13f;
    b.gait = 0.29f;
    b.distance_walked = 22.57f;
    b.age = 6.0f;
    return b;
}

FigureShot beast_figure_shot(const world::World& world, uint8_t kind) {
    struct KindShot {
        const char* name;
        float aim_height, distance, turn, fov;
    };
    constexpr KindShot kKinds[2] = {{"rirarod", 1.02f, 3.6f, 0.32f, 0.6806784f},
                                    {"thornhound", 0.57f, 3.62f, 0.72f, 0.6457718f}};
    if (kind > 1) panic("index out of range: a figure shot of a beast kind past the Thornhound");
    const KindShot& k = kKinds[kind];
    const FigureStage stage = find_figure_stage(world, k.aim_height, k.distance);
    const game::HostileCreature beast = figure_beast(kind, stage.feet, stage.yaw + k.turn);
    FigureShot shot;
    shot.name = k.name;
    shot.eye = {stage.camera.x, stage.camera.y, stage.camera.z};
    shot.target = {stage.feet.x, stage.feet.y + k.aim_height, stage.feet.z};
    shot.fov = k.fov;
    shot.pose_value = static_cast<uint32_t>(
        models::draw_animated_actor(game::beast_of(beast), 1.2f, std::nullopt, shot.pose));
    return shot;
}

std::array<FigureShot, 2> figure_shot_pair(const world::World& world) {
    return {beast_figure_shot(world, 0), beast_figure_shot(world, 1)};
}

std::vector<Figure> library_lineup(const world::World& world) {
    std::vector<Figure> out;
    for (FigureShot& shot : figure_shot_pair(world)) {
        Figure f;
        f.name = shot.name;
        f.camera = {shot.eye, shot.target, shot.fov};
        f.actors.camera = f.camera;
        f.actors.parts = std::move(shot.pose);
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace mf::probe
