#include "app/scene/held_items.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "game/actions/actions_view.h"
#include "game/core/player.h"
#include "game/items/items_view.h"
#include "game/records/catalogues/energy_catalogue.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/item_names.h"
#include "game/weapons/weapons_view.h"
#include "models/animated.h"
#include "models/creatures/wildlife.h"
#include "models/held/arsenal_shapes.h"
#include "models/held/energy_models.h"
#include "models/held/held_energy_pose.h"
#include "models/held/tool_models.h"
#include "models/instances.h"
#include "models/props/named_props.h"
#include "world/core/block.h"
#include "world/mesh/fixture_instances.h"
#include "world/stream/feeds/ground_decor.h"
#include "world/towns/block_shape.h"

namespace mf::app {
namespace {

// The fish's turn in the fist (69.3 degrees about its length).
constexpr float kFishTurn = 1.2095376f;

using models::GearForm;
using models::GearLook;

const glm::vec3 kIron(0.62f, 0.63f, 0.66f), kSteel(0.78f, 0.8f, 0.84f), kStone(0.5f, 0.5f, 0.48f),
    kDiamond(0.45f, 0.85f, 0.9f), kWood(0.45f, 0.3f, 0.16f), kLeather(0.3f, 0.18f, 0.1f);

GearForm form_of_class(std::string_view c) {
    if (c == "axe" || c == "greataxe" || c == "scythe") return GearForm::Axe;
    if (c == "hammer" || c == "maul" || c == "mace" || c == "club" || c == "flail") return GearForm::Hammer;
    if (c == "spear" || c == "polearm") return GearForm::Spear;
    if (c == "dagger" || c == "throwing") return GearForm::Dagger;
    if (c == "shield") return GearForm::Shield;
    return GearForm::Blade;
}

float length_of_class(std::string_view c) {
    if (c == "greatsword" || c == "greataxe" || c == "maul" || c == "scythe") return 1.3f;
    if (c == "spear" || c == "polearm") return 2.0f;
    if (c == "dagger" || c == "throwing") return 0.4f;
    if (c == "longsword") return 1.1f;
    return 0.9f;
}

// The turn about y from -z onto the level part of the hand's forward axis (-z).
glm::quat hand_heading(const glm::mat4& hand) {
    const glm::vec3 forward = -glm::vec3(hand[2]);
    const glm::vec2 level(forward.x, forward.z);
    const float l = glm::length(level);
    if (l <= 0.0f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return glm::angleAxis(std::atan2(-level.x, -level.y), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace

models::EnergyLook energy_look(uint16_t item) {
    models::EnergyLook look;
    const std::string* id = nullptr;
    if (item >= game::kFirstGadget) {
        const game::GadgetSpec& g = game::gadget_spec(item - game::kFirstGadget);
        look.gadget = static_cast<models::EnergyGadget>(g.index);
        id = &g.id;
    } else {
        const game::EnergyWeapon& w = game::energy_weapon(item);
        look.family = static_cast<uint8_t>(w.family);
        look.heavy = w.class_name == "heavy";
        look.stocked =
            w.class_name == "smg" || w.class_name == "carbine" || w.class_name == "rifle" || look.heavy;
        look.tier = w.tier;
        look.rgb = {w.rgb[0], w.rgb[1], w.rgb[2]};
        look.units = w.units;
        id = &w.id;
    }
    if (const models::BakedEnergyModel* baked = models::baked_energy_model(*id)) {
        look.baked_shape = baked->shape;
        look.baked_material = baked->material;
    }
    return look;
}

models::GunLook gun_look(const game::GunSpec& gun) {
    models::GunLook g;
    g.id = gun.id;
    g.family = gun.family;
    g.ammo = gun.ammo;
    g.model = gun.model;
    g.yaw = gun.yaw;
    g.hold = static_cast<models::GunHold>(gun.hold);
    g.length = gun.length;
    g.grip_along = gun.grip_along;
    g.index = gun.index;
    g.magazine = gun.magazine;
    g.scope = gun.scope;
    g.per_round = gun.per_round;
    g.cycle = gun.cycle.has_value();
    g.bolt = gun.cycle == std::optional<std::string>("gun_bolt");
    return g;
}

std::optional<models::PosedPart> tool_model(uint16_t item, const glm::mat4& transform) {
    using models::ToolTurn;
    struct Row {
        uint16_t item;
        const char* model;
        ToolTurn turn;
    };
    static constexpr Row kRows[] = {
        {game::item::Hatchet, "hatchet", ToolTurn::None},
        {game::item::Warhammer, "warhammer", ToolTurn::None},
        {game::item::Spear, "spear", ToolTurn::None},
        {game::item::Pickaxe, "pickaxe", ToolTurn::None},
        {game::item::Shovel, "shovel", ToolTurn::HalfZ},
        {game::item::Bow, "bow", ToolTurn::QuarterY},
        {game::item::IronPickaxe, "iron-pickaxe", ToolTurn::None},
        {game::item::DiamondPickaxe, "diamond-pickaxe", ToolTurn::None},
    };
    for (const Row& r : kRows)
        if (r.item == item)
            return models::model_mesh_part(r.model, transform * models::tool_turn(r.turn),
                                           "a tool model has a mesh");
    return std::nullopt;
}

bool is_bow_item(uint16_t item) {
    if (item == game::item::Bow) return true;
    const game::ArsenalWeapon* w = game::arsenal_weapon(item);
    return w && w->rig == game::Rig::Bow;
}

std::optional<GearLook> gear_look(uint16_t item) {
    switch (item) {
        case game::item::Sword:
            return GearLook{GearForm::Blade, 0.9f, kIron, kLeather};
        case game::item::Hatchet:
            return GearLook{GearForm::Axe, 0.55f, kIron, kWood};
        case game::item::Warhammer:
            return GearLook{GearForm::Hammer, 0.8f, kIron, kWood};
        case game::item::Spear:
            return GearLook{GearForm::Spear, 1.9f, kIron, kWood};
        case game::item::Pickaxe:
            return GearLook{GearForm::Pick, 0.7f, kStone, kWood};
        case game::item::IronPickaxe:
            return GearLook{GearForm::Pick, 0.7f, kIron, kWood};
        case game::item::DiamondPickaxe:
            return GearLook{GearForm::Pick, 0.7f, kDiamond, kWood};
        case game::item::Shovel:
            return GearLook{GearForm::Shovel, 0.8f, kIron, kWood};
        default:
            break;
    }
    if (const game::ArsenalWeapon* w = game::arsenal_weapon(item)) {
        if (w->rig == game::Rig::Bow) return std::nullopt;
        return GearLook{form_of_class(w->class_name), length_of_class(w->class_name), kSteel, kLeather};
    }
    return std::nullopt;
}

void draw_carried_item(const glm::mat4& frame, uint16_t item, const models::ViewSway& sway,
                       std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts) {
    if (item >= game::kFirstEnergy && item <= game::kLastGadget) {
        models::carried_energy_model(energy_look(item), frame, parts);
        return;
    }
    draw_held_item(frame, item, sway, instances, parts);
}

void draw_energy_in_figure_hand(const glm::mat4& hand, uint16_t item, std::vector<models::PosedPart>& parts) {
    models::held_energy_model(energy_look(item), models::figure_energy_frame(hand), parts);
}

void draw_held_item(const glm::mat4& hand, uint16_t item, const models::ViewSway& sway,
                    std::vector<world::ShapeInstance>& instances, std::vector<models::PosedPart>& parts) {
    if (item == game::kEmptyHand || item == game::kEmptyCell) return;
    const glm::vec3 X(hand[0]), Y(hand[1]), Z(hand[2]), T(hand[3]);
    // The hand's scale: the first-person arms are drawn smaller than life.
    const float scale = glm::length(Y);
    if (item == game::item::Lantern) {
        world::push_held_lantern(T - 0.06f * Y, hand_heading(hand), sway.x, sway.y, instances, scale);
        return;
    }
    if (item == game::item::Torch) {
        const glm::quat turn = hand_heading(hand) *
                               glm::angleAxis(sway.x * 0.5f - 0.32f, glm::vec3(1.0f, 0.0f, 0.0f)) *
                               glm::angleAxis(sway.y * 0.5f, glm::vec3(0.0f, 0.0f, 1.0f));
        glm::mat4 m = glm::mat4_cast(turn) * glm::scale(glm::mat4(1.0f), glm::vec3(scale));
        m[3] = glm::vec4(T + 0.02f * Y, 1.0f);
        world::push_held_torch(m, sway.clock, instances);
        return;
    }
    if (const game::GunSpec* gun = game::gun_spec(item)) {
        models::draw_gun_model(gun_look(*gun), hand, 0.0f, parts);
        return;
    }
    if (item >= game::kFirstEnergy && item <= game::kLastGadget) {
        models::held_energy_model(energy_look(item), hand, parts);
        return;
    }
    // Tool models run up their y axis with the working edge toward -x: the edge goes down the
    // hand's z, the flats face the hand's sides.
    const glm::mat4 tool_frame(glm::vec4(Z, 0.0f), glm::vec4(Y, 0.0f), glm::vec4(-X, 0.0f),
                               glm::vec4(T, 1.0f));
    if (auto tool = tool_model(item, tool_frame)) {
        parts.push_back(*tool);
        return;
    }
    if (item == game::item::Sword) {
        parts.push_back(models::model_mesh_part("sword", tool_frame, "the sword model has a mesh"));
        return;
    }
    // An arsenal weapon is drawn no longer than 0.9 m.
    if (const game::ArsenalWeapon* a = game::arsenal_weapon(item)) {
        const float s = std::min(0.9f / std::max(a->length, 0.3f), 1.0f);
        arsenal_model(*a, glm::scale(hand, glm::vec3(s)), parts);
        return;
    }
    if (const auto look = gear_look(item)) {
        models::draw_gear(*look, hand, parts);
        return;
    }
    if (item == game::item::Berries) {
        models::PosedPart p;
        p.model = glm::mat4(glm::vec4(X, 0.0f), glm::vec4(Y, 0.0f), glm::vec4(Z, 0.0f),
                            glm::vec4(T - 0.13f * Z, 1.0f));
        // The cloudberry figure's one shape, on the food surface.
        p.packed_material = 85;
        p.shape = models::bone_shape_id(models::animated_model("cloudberry"), 0).value_or(0);
        parts.push_back(p);
        return;
    }
    if (item == game::item::Fish) {
        // The wild fish, turned to lie across the fist.
        const glm::mat4 turned =
            glm::rotate(glm::rotate(glm::rotate(glm::mat4(1.0f), base::kHalfPi, glm::vec3(1.0f, 0.0f, 0.0f)),
                                    base::kHalfPi, glm::vec3(0.0f, 1.0f, 0.0f)),
                        kFishTurn, glm::vec3(0.0f, 0.0f, 1.0f));
        glm::mat4 m = glm::translate(glm::mat4(1.0f), -0.03f * Z - 0.02f * Y) * hand * turned;
        m = glm::translate(m, glm::vec3(0.08f, -0.099f, 0.032f));
        models::pose_wild_asset(0, m, 0.0f, parts);
        return;
    }
    if (item == game::item::Mushroom || item == game::item::Flower || item == game::item::Shell) {
        // The ground props they are picked from, small in the fist.
        const uint16_t kind = item == game::item::Mushroom ? 12 : item == game::item::Flower ? 11 : 27;
        const glm::mat4 m(glm::vec4(0.32f * X, 0.0f), glm::vec4(0.32f * Y, 0.0f), glm::vec4(0.32f * Z, 0.0f),
                          glm::vec4(T - 0.03f * Y - 0.14f * Z, 1.0f));
        parts.push_back(world::ground_prop_model(kind, m));
        return;
    }
    const uint8_t block = game::item_block(item);
    if (block != 0xFF && item != game::item::Furnace && item != game::item::Workbench) {
        // The block's own boxes ahead of the fist in the tile of its top face; water in the spray
        // tile, tinted its blue-green (0.19, 0.56, 0.63 as shown, tints being linear).
        const auto b = static_cast<world::Block>(block);
        const glm::mat4 m =
            glm::scale(glm::translate(hand, glm::vec3(0.0f, 0.02f, -0.17f)), glm::vec3(0.22f));
        if (b == world::Block::Water)
            world::block_item_instances(
                b, parts, m, glm::vec4(glm::pow(glm::vec3(0.19f, 0.56f, 0.63f), glm::vec3(2.2f)), 1.0f), 63);
        else
            world::block_item_instances(b, parts, m, glm::vec4(1.0f), models::block_tile_material(b, 1, 1));
        return;
    }
    // Anything else stands side on in the fist at 0.3 m.
    const glm::mat4 base = glm::translate(glm::mat4(1.0f), 0.08f * Y - 0.16f * Z) * hand *
                           glm::rotate(glm::mat4(1.0f), base::kHalfPi, glm::vec3(0.0f, 1.0f, 0.0f)) *
                           glm::scale(glm::mat4(1.0f), glm::vec3(0.3f));
    if (item == game::item::SkyRocket) {
        // Stood on its foot at the bottom of the sprite's square, unlit.
        models::draw_sky_rocket(
            glm::translate(base, glm::vec3(0.0f, -0.5f, 0.0f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.3f)),
            0.0f, 0.0f, parts);
        return;
    }
    if (item == game::item::Furnace || item == game::item::Workbench) {
        const glm::mat4 m = glm::translate(base, glm::vec3(0.0f, -0.35f, 0.0f)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(0.7f));
        if (item == game::item::Furnace)
            draw_held_furnace(m, parts);
        else
            models::draw_workbench(m, parts);
        return;
    }
    // An item with a sprite shows it: a thin box for every run of equal pixels, row 0 at the top.
    if (const auto sprite = game::item_sprites().find(item); sprite != game::item_sprites().end()) {
        for (const game::SpriteRun& run : sprite->second)
            models::push_box(base,
                             {(float(run.x) + float(run.length) / 2.0f) / 16.0f - 0.5f,
                              0.5f - (float(run.y) + 0.5f) / 16.0f, 0.0f},
                             {float(run.length) / 16.0f, 1.0f / 16.0f, 1.0f / 16.0f}, glm::vec3(run.colour),
                             parts);
        return;
    }
    // Anything else without a model of its own: a small bundle held in the fist.
    models::push_box(hand, {0.0f, 0.03f, -0.08f}, {0.09f, 0.09f, 0.12f}, {0.55f, 0.45f, 0.32f}, parts);
}

void draw_held_furnace(const glm::mat4& transform, std::vector<models::PosedPart>& parts) {
    // Scaled to unit size by the furnace figure's height (its chimney reaches above its block).
    float height = 1.0f;
    for (const models::Model& figure : models::animated_models())
        if (figure.id == "furnace-body") {
            height = std::max(figure.height, 1.0f);
            break;
        }
    glm::mat4 m = transform;
    for (int i = 0; i < 3; ++i)
        m[i] /= height;
    models::draw_furnace(m, 0.0f, parts);
}

void arsenal_model(const game::ArsenalWeapon& weapon, const glm::mat4& transform,
                   std::vector<models::PosedPart>& parts) {
    // The hand at the origin, the weapon along y; bows and crossbows turned a quarter about y,
    // shields laid face out (y onto z).
    glm::mat4 k = transform;
    if (weapon.kind == "bow" || weapon.kind == "crossbow")
        k = glm::rotate(transform, base::kHalfPi, glm::vec3(0.0f, 1.0f, 0.0f));
    else if (weapon.kind == "shield")
        k = transform * glm::mat4(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 0.0f, 1.0f, 0.0f),
                                  glm::vec4(0.0f, -1.0f, 0.0f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    if (const auto modelled = models::arsenal_shape(weapon.id)) {
        models::PosedPart p;
        p.model = k;
        p.packed_material = modelled->material;
        p.shape = modelled->shape;
        parts.push_back(p);
        return;
    }
    // Without its own shape, a few boxes by its kind or class.
    const float L = weapon.length, P = -weapon.fist * L, U = (1.0f - weapon.fist) * L;
    const glm::vec3 wood{0.3f, 0.18f, 0.09f}, steel{0.62f, 0.64f, 0.66f}, dark{0.2f, 0.2f, 0.22f};
    if (weapon.kind == "bow") {
        models::push_box(k, {0.0f, 0.0f, 0.0f}, {0.04f, L, 0.03f}, wood, parts);
        models::push_box(k, {0.0f, 0.0f, 0.12f}, {0.006f, 0.96f * L, 0.006f}, {0.8f, 0.75f, 0.6f}, parts);
        return;
    }
    if (weapon.kind == "crossbow") {
        models::push_box(k, {0.0f, 0.0f, 0.0f}, {0.06f, 0.08f, L}, wood, parts);
        models::push_box(k, {0.0f, 0.02f, -0.42f * L}, {0.7f * L, 0.04f, 0.04f}, steel, parts);
        return;
    }
    if (weapon.kind == "shield") {
        models::push_box(k, {0.0f, 0.06f, 0.0f}, {0.8f * L, 0.05f, L}, {0.55f, 0.16f, 0.12f}, parts);
        models::push_box(k, {0.0f, 0.1f, 0.0f}, {L / 4.0f, 0.03f, L / 4.0f}, dark, parts);
        return;
    }
    const std::string_view c = weapon.class_name;
    if (c == "sword" || c == "dagger" || c == "curved" || c == "rapier" || c == "longsword" ||
        c == "greatsword") {
        const float g = std::max(0.16f * L, 0.06f), w = c == "rapier" ? 0.025f : 0.06f;
        models::push_box(k, {0.0f, P + g / 2.0f, 0.0f}, {0.035f, g, 0.035f}, {0.25f, 0.14f, 0.08f}, parts);
        models::push_box(k, {0.0f, P + g, 0.0f}, {0.18f, 0.03f, 0.04f}, dark, parts);
        models::push_box(k, {0.0f, (U + P + g) / 2.0f, 0.0f}, {w, U - P - g, 0.02f}, steel, parts);
        return;
    }
    const float t = weapon.weight == game::Weight::Heavy ? 0.05f : 0.04f;
    const float H = std::clamp(0.18f * L, 0.08f, 0.4f);
    models::push_box(k, {0.0f, (P + U - H) / 2.0f, 0.0f}, {t, L - H, t}, wood, parts);
    switch (weapon.damage_type) {
        case game::DamageType::Slash:
            models::push_box(k, {-0.44f * H, U - H / 2.0f, 0.0f}, {1.1f * H, H, 0.02f}, steel, parts);
            break;
        case game::DamageType::Pierce:
            models::push_box(k, {0.0f, U - H / 2.0f, 0.0f}, {0.05f, H, 0.02f}, steel, parts);
            break;
        case game::DamageType::Blunt:
            models::push_box(k, {0.0f, U - H / 2.0f, 0.0f}, {0.9f * H, H, 0.9f * H}, dark, parts);
            break;
    }
}

void held_item_pose(const game::WeaponsState& weapons, const game::ItemsState& items,
                    const game::Player& player, const game::HandsState& hands, const glm::mat4& frame,
                    const std::optional<glm::vec3>& left_fist, std::vector<models::PosedPart>& parts) {
    // The bow stands across the hand: its frame's columns are (Y, -Z, -X) of the hand.
    const glm::mat4 bow(frame[1], -frame[2], -frame[0], frame[3]);
    const game::WeaponsState& w = weapons;
    const auto item = static_cast<uint16_t>(game::held_item(items, player.mode));
    const bool bow_like = is_bow_item(item);
    const bool free = !player.paired_finish && hands.melee_swing.item < 0;
    const float scale = glm::length(glm::vec3(bow[0]));
    glm::vec3 dir = -glm::vec3(bow[0]);
    const float inv = 1.0f / glm::length(dir);
    dir = std::isnormal(inv) && inv > 0.0f ? dir * inv : glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 o(bow[3]);
    const bool drawn = w.bow_drawing && bow_like && free && std::max(w.bow_draw, 0.0f) > 0.2f;
    float pull = 0.0f;
    bool nocked = false;
    if (left_fist && drawn) {
        const float a = glm::dot(o - *left_fist, dir) / scale;
        if (a > 0.15787403f) {
            pull = std::clamp((a - 0.14787403f) / 0.43212596f, 0.0f, 1.1f);
            nocked = true;
        }
    }
    // After a shot the string swings past its rest and settles.
    if (!w.bow_drawing && w.bow_release && w.bow_release_time < 0.62f && bow_like && free) {
        const float t = w.bow_release_time;
        pull = std::exp(-14.0f * t) * w.bow_release_draw * std::cos(55.0f * t);
    }
    if (const game::ArsenalWeapon* a = game::arsenal_weapon(item))
        arsenal_model(*a, bow, parts);
    else
        models::draw_bow(bow, pull, nocked ? left_fist : std::nullopt, parts);
    if (drawn && left_fist && w.bow_draw > 0.25f) {
        if (nocked) {
            const glm::vec3 d = o - *left_fist;
            const float l = glm::length(d);
            if (l > 0.0f && std::isfinite(l)) dir = d / l;
        }
        models::PosedPart arrow = models::arrow_model(*left_fist + dir * 0.75f * scale, dir);
        for (int i = 0; i < 3; ++i)
            arrow.model[i] *= scale;
        parts.push_back(arrow);
    }
}

}  // namespace mf::app
