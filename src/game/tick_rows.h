#pragma once
// The rows of the tick table. Each system declares its own stages (game/core/stage.h) from its own
// folder, and the tick builds the one order of the stages across systems from the marks the rows
// follow.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "game/core/core_fwd.h"
#include "game/core/notice_handlers.h"
#include "game/core/reach/harm_reach.h"
#include "game/core/reach/kill_reach.h"
#include "game/core/reach/weapon_bearer.h"
#include "game/core/stage.h"
#include "game/game_states.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct ArmsReading;
struct Game;

// Each system's own rows and notice handlers, named by its line of the table of systems
// (game/game_states.h), the empty list of a system whose stages all still run in the glue, and that
// of a system that takes no notices.
#define MF_GAME_SYSTEM_ROWS(State, field, rows, notices) \
    extern const std::span<const TickRow> rows;          \
    extern const std::span<const NoticeHandler> notices;
#define MF_GAME_ROWS(rows) extern const std::span<const TickRow> rows;
MF_GAME_SYSTEMS(MF_GAME_SYSTEM_ROWS, MF_GAME_ROWS)
#undef MF_GAME_ROWS
#undef MF_GAME_SYSTEM_ROWS
extern const std::span<const TickRow> no_own_rows;
extern const std::span<const NoticeHandler> no_notices;

// A list of rows with the state their steps take.
struct SystemRows {
    std::span<const TickRow> rows;
    void* (*state)(Game&) = nullptr;       // null: the rows take no state
    const void* kind = &kStateKind<void>;  // the kind of that state
};
// Every system's rows, and the glue's.
std::vector<SystemRows> system_rows();

// A stage of the table: its row and the state its step takes.
struct Stage {
    TickRow row;
    void* (*state)(Game&) = nullptr;
};

// The rows of `systems` in the one order their anchors give: each comes after the row it names
// (and before the row it names to come before), and at each place exactly one row may come next.
// Fails on a mark two rows carry, an anchor no row carries, two rows that may both come next, rows
// that wait on each other in a circle, a row without a step that names no owner, and a row whose
// step takes another state than its list's.
Result<std::vector<Stage>> tick_table(std::span<const SystemRows> systems);

// The tick's stages in their order, built once, and their marks.
std::span<const Stage> tick_stages();
std::vector<std::string_view> tick_order();

// Who takes a notice of `kind` (`&kNoticeKind<N>`), in the order they are handed it: the systems'
// fields in the table's order, then "game" where the game's own handler takes it too.
std::vector<std::string_view> notice_takers(const void* kind);

// Runs the step of one stage on the game, with the context the tick gives it and the tick's claim
// on the player, which the step may set.
Flow run_stage(const Stage& stage, Game& game, world::World& world, FrameInput& input, Claim& claim);

// A stage's context on a game outside the tick's run, answered as the tick answers its stages, for
// a step of a stage taken on its own.
class StageContext {
public:
    StageContext(Game& game, world::World& world, FrameInput& input);
    ~StageContext();
    TickContext& tick();
    struct Parts;

private:
    Claim claim = Claim::None;
    std::unique_ptr<Parts> parts;
};

// Where the kills of a game's strikes are rewarded (game/core/reach/kill_reach.h), as the tick's
// stages answer it: a creature's kill by the hands with the pack in use (game/actions/kill_loot.h);
// a beast's defeat is claimed from the creatures and rewarded once by the hands, with a kill, a
// berry, a chat line and its drops.
struct GameKillRewards final : KillReach {
    HandsState& hands;
    ItemsState& items;
    CreaturesState& creatures;
    Events& events;
    const Player& player;
    GameKillRewards(HandsState& hands, ItemsState& items, CreaturesState& creatures, Events& events,
                    const Player& player);
    void creature(const CreatureKill& kill) override;
    void beast(uint64_t beast_id, CreatureKind kind) override;
};

// The body that bears the weapons in a game (game/core/reach/weapon_bearer.h): the items' held
// item and pack, the hands' gun aim and barrel turn, the avatar's carry, footing and body frame.
struct GameWeaponBearer final : WeaponBearer {
    Game& game;
    explicit GameWeaponBearer(Game& game) : game(game) {}
    Slot held() override;
    Pockets& pack() override;
    float& gun_aim() override;
    float& gun_spin() override;
    GunCarry carry() override;
    GunFooting footing() override;
    glm::mat4 body_frame() override;
};

// What the avatar's hurt and fall (game/avatar/condition/player_harm.h) reach in a game, each
// answered by its owner: the shield among the gadgets, the rowed boat among the ships, the arms as
// the hands and weapons hold them, and the hands, gadgets and aim a fall stops. The tick's stages
// and notices answer with it; so do the restore of a record and the calls below.
struct GameHarmReach final : HarmReach {
    Game& game;
    explicit GameHarmReach(Game& game) : game(game) {}
    bool shield_takes(glm::vec3 feet, float damage) override;
    void boat_takes(float share) override;
    ArmsPoseInput arms_pose() override;
    void body_fallen() override;
};
// The avatar's hurt and fall on a game outside the tick's stages.
void hurt_player(Game& game, float damage, glm::vec3 direction);
void begin_player_fall(Game& game, float dir_x, float dir_z);

// Empties what the destruction queued into the game at once, as the tick's drain takes it: a
// cleared workbench or furnace goes (the furnace spilling its goods among the loose blocks),
// rubble lands as loose blocks in Normal mode, and a crush zone reaching the player hurts them.
void apply_queued_damage(Game& game);
// The drain's furnace: takes the record at the cell (the last record moves into its place) and
// spills its input, fuel and output as loose blocks; closes its panel when open. False when none
// stood there.
bool remove_furnace_at(Game& game, const std::array<int32_t, 3>& cell);

// What the frame is drawn from on a game the tick does not step, read the way the tick's answers
// read it too: the player's eye (the feet plus the eye height and the walk bob, damped by an aimed
// gun or energy weapon, less the dip of a climb); what the figure's arms read of the hands, the
// items and the weapons (the firearm's grip follows the avatar's body frame and carry, so the four
// systems meet here); the item frame of the avatar's fist as the figure stands now.
glm::vec3 eye_position(const Game& game);
ArmsReading arms_reading(const Game& game);
glm::mat4 fist_item_frame(const Game& game);

// Hands `use` the services the tick gives every stage, answered by the game's systems, for the
// calls that take one step of a stage outside the tick.
void with_stage_services(Game& game, const world::World& world, const std::function<void(Services&)>& use);

// Rewrites the aim targets and label outside a stage, as the stages do: the blocks and the bodies
// along the look ray, then the trunks and props; eases the avatar's near-wall factor.
void update_aim(Game& game, const world::World& world);

}  // namespace mf::game
