#include "game/items/furnace.h"

#include <algorithm>
#include <cmath>

#include "game/items/items_state.h"
#include "game/records/items/item_names.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {

Slot smelt_output(Slot item) {
    using namespace item;
    switch (item) {
        case Sand:
        case RedSand:
            return Glass;
        case Log:
        case Timber:
        case Birch:
        case Crimson:
        case Driftwood:
            return Charcoal;
        case Ore:
        case IronOre:
            return IronIngot;
        case Basalt:
            return MagmaBrick;
        case Clay:
            return Terracotta;
        case Fish:
            return CookedFish;
        case RawMutton:
            return CookedMutton;
        case RawVenison:
            return CookedVenison;
        case RawPork:
            return CookedPork;
        case RawBearMeat:
            return CookedBearMeat;
        case RawRabbit:
            return CookedRabbit;
        case Scrap:
        case GoblinDagger:
            return IronNugget;
        case RawPoultry:
            return CookedPoultry;
        case Wheat:
            return Bread;
        default:
            return kEmptyCell;
    }
}

namespace {

constexpr float kCookDone = 10.0f;

// 0.3..1 by the fuel in hand: the burning piece plus the waiting pieces, full at 120 s.
float fuel_fullness(const Furnace& f) {
    const auto waiting = f.fuel.empty() ? std::nullopt : item_fuel(f.fuel.item);
    const float stock = waiting ? float(f.fuel.amount) * waiting->seconds : 0.0f;
    return std::min(1.0f, 0.3f + 0.7f * std::min(1.0f, (f.burn + stock) / 120.0f));
}

}  // namespace

FurnaceEvents furnace_step(Furnace& f, float dt) {
    FurnaceEvents ev;
    const bool was_burning = f.burn > 0.0f;
    if (was_burning) f.burn = std::max(0.0f, f.burn - dt);

    Slot product = f.input.empty() ? kEmptyCell : smelt_output(f.input.item);
    if (product != kEmptyCell && !f.output.empty() &&
        (f.output.item != product || f.output.amount >= stack_limit(product)))
        product = kEmptyCell;

    if (f.burn <= 0.0f && product != kEmptyCell && !f.fuel.empty()) {
        if (const auto piece = item_fuel(f.fuel.item)) {
            const Slot lit = f.fuel.item;
            const bool had_any = f.fuel.amount > 0;
            take_one(f.fuel);
            if (piece->leaves != kEmptyCell) {
                if (f.fuel.empty())
                    f.fuel = Stack{piece->leaves, 1};
                else if (f.fuel.item == piece->leaves && f.fuel.amount < stack_limit(piece->leaves))
                    ++f.fuel.amount;
            }
            f.burn = f.burn_total = piece->seconds;
            f.burning = had_any ? lit : kEmptyCell;
            f.since_lit = 0.0f;
            (f.heat < 250.0f ? ev.lit_cold : ev.lit_hot) = true;
        }
    }

    // The heat of the piece burning; 0 when nothing known burns.
    float burning_heat = 0.0f;
    if (f.burning != kEmptyCell)
        if (const auto piece = item_fuel(f.burning)) burning_heat = float(piece->heat);
    if (product != kEmptyCell && f.burn > 0.0f) {
        const float speed = std::clamp(burning_heat > 0.0f ? burning_heat / 800.0f : 1.0f, 0.5f, 1.6f);
        f.cook += speed * dt;
        if (f.cook >= kCookDone) {
            f.cook = 0.0f;
            take_one(f.input);
            if (f.output.empty())
                f.output = Stack{product, 1};
            else if (f.output.amount < stack_limit(product))
                ++f.output.amount;
            f.since_done = 0.0f;
            ev.done = true;
        }
    } else {
        f.cook = std::max(0.0f, f.cook - 2.0f * dt);
    }

    if (f.burn > 0.0f) {
        const float h = burning_heat > 0.0f ? burning_heat : 800.0f;
        const float target = h * (0.8f + 0.2f * fuel_fullness(f));
        if (f.heat < target)
            f.heat = std::min(target, f.heat + 160.0f * dt);
        else
            f.heat = std::max(target, f.heat - 40.0f * dt);
    } else {
        f.heat = std::max(20.0f, f.heat - 0.035f * (f.heat - 20.0f) * dt - 4.0f * dt);
        if (was_burning) {
            f.burning = kEmptyCell;
            ev.died = true;
        }
    }

    f.since_lit = std::min(99.0f, f.since_lit + dt);
    f.since_done = std::min(99.0f, f.since_done + dt);

    if (f.burn > 0.0f) {
        f.crackle_timer -= dt;
        if (f.crackle_timer <= 0.0f) {
            ev.crackle = true;
            ++f.crackle_count;
            const uint32_t k =
                ((static_cast<uint32_t>(f.cell[0]) * 73856093u) ^
                 (static_cast<uint32_t>(f.cell[2]) * 19349663u) ^ (f.crackle_count * 83492791u)) %
                1000u;
            f.crackle_timer = 1.5f + 1.4f * (float(k) / 1000.0f);
        }
        if (f.heat > 500.0f) {
            f.roar_timer -= dt;
            if (f.roar_timer <= 0.0f) {
                ev.roar = true;
                f.roar_timer = 3.4f;
            }
        }
    } else {
        f.crackle_timer = 0.4f;
        f.roar_timer = 0.8f;
    }
    return ev;
}

bool tick_furnaces(const world::World& world, const std::optional<std::array<int32_t, 3>>& open,
                   std::vector<FurnaceCue>& cues, Furnace& f) {
    if (world::block_at(world, {f.cell[0], f.cell[1], f.cell[2]}) != world::Block::Furnace) return false;
    if (open && *open == f.cell)
        f.door = std::min(1.0f, f.door + 0.0433333f);
    else
        f.door = std::max(0.0f, f.door - 0.0533333f);

    const FurnaceEvents ev = furnace_step(f, kTick);

    // The door's mouth: a little up and in front of the block's bottom centre, turned by the yaw.
    const glm::vec3 p(f.cell[0] + 0.5f + 0.475f * std::sin(f.yaw), f.cell[1] + 0.3125f,
                      f.cell[2] + 0.5f - 0.475f * std::cos(f.yaw));
    const bool burning = f.burn > 0.0f;
    const float full = burning ? fuel_fullness(f) : 0.0f;
    const float a = std::clamp((f.heat - 400.0f) / 800.0f, 0.0f, 1.0f);
    if (ev.lit_cold) cues.push_back({"furnace_whoomp", p, 0.6f, 1.0f});
    if (ev.lit_hot) cues.push_back({"furnace_fuel", p, 0.5f, 1.0f});
    if (ev.crackle)
        cues.push_back({f.crackle_count % 2 == 1 ? "furnace_crackle" : "furnace_crackle_2", p,
                        burning ? 0.34f + 0.12f * full : 0.34f, 1.0f});
    if (ev.roar)
        cues.push_back(
            {"furnace_roar", p + glm::vec3(0.0f, 0.6f, 0.0f), 0.16f + 0.3f * a * full, 0.9f + 0.2f * a});
    if (ev.done) cues.push_back({"furnace_done", p, 0.45f, 1.0f});
    if (ev.died) cues.push_back({"furnace_die", p, 0.4f, 1.0f});
    return true;
}

std::optional<uint8_t> furnace_slot_for(const Furnace& furnace, Slot item) {
    const bool smelts = smelt_output(item) != kEmptyCell;
    const bool burns = item_fuel(item).has_value();
    if (!smelts && !burns) return std::nullopt;
    if (!smelts) return 1;
    if (!burns) return 0;
    const auto takes = [&](const Stack& s) {
        return s.empty() || (s.item == item && s.amount < stack_limit(item));
    };
    if (takes(furnace.input)) return 0;
    if (takes(furnace.fuel)) return 1;
    return 0;
}

bool furnace_accepts(uint8_t slot, Slot item) {
    if (slot == 0) return smelt_output(item) != kEmptyCell;
    if (slot == 1) return item_fuel(item).has_value();
    return false;
}

FurnaceView furnace_view(const Furnace& f) {
    FurnaceView v;
    v.input = f.input;
    v.fuel = f.fuel;
    v.output = f.output;
    v.cook = std::clamp(f.cook / 10.0f, 0.0f, 1.0f);
    v.fuel_left = f.burn_total > 0.0f ? std::clamp(f.burn / f.burn_total, 0.0f, 1.0f) : 0.0f;
    v.heat = f.heat;
    if (f.burn > 0.0f) {
        const auto piece = f.fuel.empty() ? std::nullopt : item_fuel(f.fuel.item);
        const float stock = piece ? float(f.fuel.amount) * piece->seconds : 0.0f;
        v.flame = std::min(1.0f, (f.burn + stock) / 120.0f) * 0.7f + 0.3f;
        const auto burning = item_fuel(f.burning);
        v.speed = burning ? std::min(std::max(0.5f, float(burning->heat) / 800.0f), 1.6f) : 1.0f;
        v.burning = f.burning;
    }
    return v;
}

}  // namespace mf::game
