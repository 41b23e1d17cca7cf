// Paints the item icon sheet: 576 × 11,904 straight-alpha RGBA rows, a grid of 48-pixel cells
// twelve across and 248 down in which each icon takes a 2 × 2 block (96 pixels, six icons across:
// icon i at column i mod 6, row i div 6). Items 0–499 draw their own picture: a block item is a
// cube faced with its block's material pages, the others a tool, a food, a material or a hull;
// the vehicle and spacecraft icons follow from 504, rendered from their archive models in the
// order of the model icon manifest (a spacecraft type the archive has no model of, from the hull
// plan the game draws it by). Every icon has a dark outline. The sheet is
// written as two raw pieces (rows 0–8,063 and 8,064–11,903). Same bytes on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/hash.h"
#include "game/items/pack_sort.h"
#include "game/records/catalogues/craft_catalog.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/item_names.h"
#include "game/records/items/slot.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "gpu/texgen/texgen.h"
#include "model_render.h"
#include "world/core/block.h"

namespace {

constexpr uint32_t kWidth = 576;
constexpr uint32_t kHeight = 11'904;
constexpr uint32_t kCell = 96;
constexpr uint32_t kAcross = kWidth / kCell;
constexpr uint32_t kFirstPieceRows = 8'064;  // 18,579,456 bytes
constexpr uint32_t kModelIcons = 235;

bool cell_has_icon(uint32_t cell) {
    return cell < 500 || (cell >= 504 && cell < 504 + kModelIcons);
}

struct Rgb {
    float r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The material pages, read by the block cubes.
const mf::texgen::Strip& materials() {
    static const mf::texgen::Strip strip = mf::texgen::paint_material_strip(0);
    return strip;
}

Rgb page_sample(uint32_t page, float u, float v) {
    const auto& s = materials();
    page = std::min(page, s.pages - 1);
    const uint32_t x = std::min(uint32_t(std::clamp(u, 0.0f, 1.0f) * s.edge), s.edge - 1);
    const uint32_t y = std::min(uint32_t(std::clamp(v, 0.0f, 1.0f) * s.edge), s.edge - 1);
    const uint8_t* p = &s.rgba[((size_t(page) * s.edge + y) * s.edge + x) * 4];
    return {float(p[0]), float(p[1]), float(p[2])};
}

// A cube seen from above at an angle, its three faces painted with the block's pages.
bool cube_pixel(mf::world::Block block, float x, float y, Rgb& out) {
    const float r = 34.0f;
    const float dx = x - kCell / 2.0f, dy = y - kCell / 2.0f + 4.0f;
    const float ax = std::abs(dx);
    if (ax > r) return false;
    const float ty = (dy + r / 2) / (r / 2);
    if (ax / r + std::abs(ty) <= 1.0f) {
        const float a = dx / r, b = ty;
        const Rgb c =
            page_sample(mf::world::block_face_tile(block, 1, 1), (a + b) / 2 + 0.5f, (b - a) / 2 + 0.5f);
        out = {c.r * 1.08f, c.g * 1.08f, c.b * 1.08f};
        return true;
    }
    if (dy > -ax / 2 && dy <= r - ax / 2) {
        const bool left = dx < 0;
        const float u = left ? (dx + r) / r : dx / r;
        const float v = (dy + ax / 2) / r;
        const Rgb c = page_sample(mf::world::block_face_tile(block, left ? 2 : 0, 1), u, v);
        const float k = left ? 0.8f : 0.6f;
        out = {c.r * k, c.g * k, c.b * k};
        return true;
    }
    return false;
}

float segment_distance(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    const float dx = px - ax - t * vx, dy = py - ay - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

enum class Shape : uint8_t {
    Cube,
    Hammer,
    Pickaxe,
    Axe,
    Shovel,
    Blade,
    Spear,
    Bow,
    Shield,
    Arrow,
    Gun,
    Ammo,
    Bucket,
    Ingot,
    Nugget,
    Gem,
    Lump,
    Food,
    Meat,
    Bone,
    Cloth,
    Feather,
    Plant,
    Hull,
    Rocket,
    Device,
    Torch,
    Lantern,
};

// What an icon shows: its shape, the colour of its main part and of its second part (the head of a
// tool, the fill of a bucket, the glow of an energy weapon).
struct Look {
    Shape shape;
    Rgb main;
    Rgb second{120, 82, 46};
};

constexpr Rgb kIron{186, 192, 200}, kStoneHead{140, 138, 132}, kDiamond{110, 226, 236}, kCopper{214, 124, 70},
    kGold{236, 196, 72}, kBrass{214, 170, 84}, kWood{120, 82, 46}, kDarkSteel{86, 90, 98},
    kWater{60, 110, 220}, kRaw{196, 70, 70}, kCooked{150, 90, 48}, kCloth{236, 232, 220}, kPlant{96, 168, 60};

// A block's map colour, so what a bucket carries looks like the block it pours.
Rgb block_rgb(mf::world::Block block) {
    const uint32_t c = mf::world::block_color(block);
    return {float(c & 0xFFu), float((c >> 8) & 0xFFu), float((c >> 16) & 0xFFu)};
}
const Rgb kLava = block_rgb(mf::world::Block::Lava);

// The look of an arsenal weapon by its class.
Look arsenal_look(const mf::game::ArsenalWeapon& w) {
    const std::string& c = w.class_name;
    if (c == "axe" || c == "greataxe") return {Shape::Axe, kIron};
    if (c == "mace" || c == "club" || c == "maul" || c == "hammer" || c == "flail")
        return {Shape::Hammer, c == "club" ? kWood : kIron};
    if (c == "polearm" || c == "spear" || c == "scythe") return {Shape::Spear, kIron};
    if (c == "bow" || c == "crossbow") return {Shape::Bow, kWood};
    if (c == "shield") return {Shape::Shield, kWood, kIron};
    return {Shape::Blade, kIron};
}

// A colour of its own for an item no rule names: steady across runs, apart between neighbours.
Rgb own_colour(uint32_t cell) {
    const uint32_t h = mf::base::mix32(cell + 1);
    return {float(60 + (h & 0xFF) % 180), float(60 + (h >> 8 & 0xFF) % 180),
            float(60 + (h >> 16 & 0xFF) % 180)};
}

Look look_of(uint32_t cell) {
    namespace it = mf::game::item;
    if (cell >= 500) return {Shape::Hull, own_colour(cell)};
    const auto item = mf::game::Slot(cell);
    // The torch and the lantern place blocks but are carried as what they are.
    if (item == it::Torch) return {Shape::Torch, kWood, {250, 170, 40}};
    if (item == it::Lantern) return {Shape::Lantern, kDarkSteel, {250, 200, 90}};
    if (mf::game::item_block(item) != 0xFF) return {Shape::Cube, {}};
    switch (item) {
        case it::Sword:
            return {Shape::Blade, kIron};
        case it::GoblinDagger:
            return {Shape::Blade, {150, 156, 120}};
        case it::Hatchet:
            return {Shape::Axe, kIron};
        case it::Warhammer:
            return {Shape::Hammer, kIron};
        case it::Spear:
            return {Shape::Spear, kIron};
        case it::Pickaxe:
            return {Shape::Pickaxe, kStoneHead};
        case it::IronPickaxe:
            return {Shape::Pickaxe, kIron};
        case it::DiamondPickaxe:
            return {Shape::Pickaxe, kDiamond};
        case it::Shovel:
            return {Shape::Shovel, kIron};
        case it::Bow:
            return {Shape::Bow, kWood};
        case it::Arrow:
            return {Shape::Arrow, kIron};
        case it::Bucket:
            return {Shape::Bucket, kIron, kIron};
        case it::WaterBucket:
            return {Shape::Bucket, kIron, kWater};
        case it::LavaBucket:
            return {Shape::Bucket, kIron, kLava};
        case it::IronIngot:
            return {Shape::Ingot, kIron};
        case it::HullPlanking:
            return {Shape::Ingot, {164, 116, 66}};
        case it::IronNugget:
            return {Shape::Nugget, kIron};
        case it::CopperNugget:
            return {Shape::Nugget, kCopper};
        case it::Coins:
            return {Shape::Nugget, kGold};
        case it::Scrap:
            return {Shape::Lump, {128, 124, 118}};
        case it::Charcoal:
            return {Shape::Lump, {44, 40, 38}};
        case it::SlimeBall:
            return {Shape::Lump, {110, 200, 90}};
        case it::RabbitFoot:
            return {Shape::Lump, {200, 180, 150}};
        case it::Shell:
            return {Shape::Lump, {240, 196, 186}};
        case it::Diamond:
            return {Shape::Gem, kDiamond};
        case it::AmethystShard:
            return {Shape::Gem, {170, 100, 220}};
        case it::EmberShard:
            return {Shape::Gem, {240, 90, 40}};
        case it::Bone:
            return {Shape::Bone, {232, 226, 204}};
        case it::BoarTusk:
            return {Shape::Bone, {240, 232, 206}};
        case it::Wool:
            return {Shape::Cloth, kCloth};
        case it::Thread:
            return {Shape::Cloth, {214, 214, 224}};
        case it::Sailcloth:
            return {Shape::Cloth, {232, 220, 190}};
        case it::Hide:
            return {Shape::Cloth, {150, 104, 64}};
        case it::Fur:
            return {Shape::Cloth, {104, 76, 52}};
        case it::Feather:
            return {Shape::Feather, {240, 240, 236}};
        case it::WheatSeeds:
            return {Shape::Plant, {200, 176, 96}};
        case it::Wheat:
            return {Shape::Plant, {222, 188, 82}};
        case it::Sapling:
            return {Shape::Plant, kPlant};
        case it::Flower:
            return {Shape::Plant, {230, 90, 130}};
        case it::RawMutton:
        case it::RawVenison:
        case it::RawPork:
        case it::RawBearMeat:
        case it::RawRabbit:
        case it::RawPoultry:
            return {Shape::Meat, kRaw};
        case it::CookedMutton:
        case it::CookedVenison:
        case it::CookedPork:
        case it::CookedBearMeat:
        case it::CookedRabbit:
        case it::CookedPoultry:
            return {Shape::Meat, kCooked};
        case it::RottenFlesh:
            return {Shape::Meat, {120, 140, 80}};
        case it::Berries:
            return {Shape::Food, {90, 70, 180}};
        case it::Fish:
            return {Shape::Food, {150, 170, 190}};
        case it::CookedFish:
            return {Shape::Food, {190, 140, 80}};
        case it::Mushroom:
            return {Shape::Food, {190, 90, 70}};
        case it::Glowcap:
            return {Shape::Food, {100, 220, 230}};
        case it::SpiderEye:
            return {Shape::Food, {150, 30, 50}};
        case it::Bread:
            return {Shape::Food, {208, 160, 90}};
        case it::SkyRocket:
            return {Shape::Rocket, {200, 60, 50}};
        default:
            break;
    }
    if (item >= mf::game::kFirstGun && item <= mf::game::kLastGun) return {Shape::Gun, kDarkSteel};
    if (item >= mf::game::kFirstAmmo && item <= mf::game::kLastAmmo) {
        switch (item) {
            case it::RocketShell:
                return {Shape::Ammo, {120, 130, 110}};
            case it::SignalFlare:
                return {Shape::Ammo, {220, 60, 50}};
            case it::SteamCell:
                return {Shape::Ammo, kCopper};
            default:
                return {Shape::Ammo, kBrass};
        }
    }
    if (const auto* w = mf::game::arsenal_weapon(item)) return arsenal_look(*w);
    if (item >= mf::game::kFirstEnergy && item <= mf::game::kLastEnergy)
        return {Shape::Gun, {200, 204, 214}, {90, 230, 255}};
    if (item >= mf::game::kFirstGadget && item <= mf::game::kLastGadget)
        return {Shape::Device, kDarkSteel, {90, 230, 255}};
    switch (mf::game::pack_sort_group(item)) {
        case 3:
            return {Shape::Food, own_colour(cell)};
        case 5:
            return {Shape::Hull, own_colour(cell)};
        default:
            return {Shape::Gem, own_colour(cell)};
    }
}

struct Pen {
    float x, y;  // the sample point, relative to the cell's centre
    bool line(float ax, float ay, float bx, float by, float r) const {
        return segment_distance(x, y, ax, ay, bx, by) <= r;
    }
    bool disc(float cx, float cy, float r) const {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    }
    bool box(float x0, float y0, float x1, float y1) const {
        return x >= x0 && x <= x1 && y >= y0 && y <= y1;
    }
};

Rgb scaled(Rgb v, float k) {
    return {v.r * k, v.g * k, v.b * k};
}

// A metal part lit from the upper left.
Rgb lit(Rgb v, const Pen& p) {
    return scaled(v, 1.1f - 0.3f * std::clamp((p.x + p.y) / 60.0f + 0.5f, 0.0f, 1.0f));
}

// The picture of a drawn shape at (x, y): false outside it.
bool shape_pixel(const Look& look, float x, float y, Rgb& out) {
    const float c = kCell / 2.0f;
    const Pen p{x - c, y - c};
    const Rgb base = look.main;
    const auto set = [&](Rgb v) {
        out = v;
        return true;
    };
    const auto handle = [&](float ax, float ay, float bx, float by, float r) {
        return p.line(ax, ay, bx, by, r) && set(scaled(kWood, 1.0f + 0.15f * std::sin(0.9f * (p.x - p.y))));
    };
    switch (look.shape) {
        case Shape::Hammer:
            if (p.line(2, -26, 26, -2, 9.0f)) return set(lit(base, p));
            return handle(-28, 28, 14, -14, 4.5f);
        case Shape::Pickaxe:
            // A curved head across the top of a diagonal haft.
            if (p.line(-22, -18, 2, -28, 5.0f) || p.line(2, -28, 18, -14, 5.0f) ||
                p.line(18, -14, 28, 8, 5.0f))
                return set(lit(base, p));
            return handle(-28, 28, 12, -12, 4.0f);
        case Shape::Axe:
            if (p.line(2, -14, 18, -30, 3.0f) || (p.line(4, -20, 26, -2, 12.0f) && p.x + p.y > -24.0f))
                return set(lit(base, p));
            return handle(-26, 26, 12, -12, 4.0f);
        case Shape::Shovel:
            if (p.line(12, -12, 24, -24, 11.0f)) return set(lit(base, p));
            if (p.line(-30, 30, -22, 22, 3.5f) || p.line(-32, 24, -24, 32, 3.0f)) return set(kWood);
            return handle(-26, 26, 12, -12, 3.5f);
        case Shape::Blade:
            if (p.line(-10, 10, 28, -28, 4.5f)) return set(lit(base, p));
            if (p.line(-20, 0, 0, 20, 3.5f)) return set(kBrass);
            if (p.line(-26, 26, -12, 12, 3.5f)) return set(kWood);
            return p.disc(-28, 28, 4.0f) && set(kBrass);
        case Shape::Spear:
            if (p.line(16, -16, 30, -30, 6.0f) && p.line(14, -14, 32, -32, 6.0f - 0.0f)) {
                const float along = (p.x - p.y) / 2.0f;
                const float across = std::abs(p.x + p.y) / 1.4142f;
                if (across <= 7.0f * (1.0f - (along - 14.0f) / 20.0f)) return set(lit(base, p));
            }
            return handle(-32, 32, 16, -16, 3.0f);
        case Shape::Bow: {
            const float d = std::hypot(p.x + 14, p.y - 14);
            if (d >= 34 && d <= 40 && p.x + 14 > -2 && 14 - p.y > -2) return set(scaled(base, 1.1f));
            return p.line(-14 + 0, 14 - 37, -14 + 37, 14, 1.2f) && set({236, 232, 220});
        }
        case Shape::Shield: {
            const float d = std::hypot(p.x, p.y);
            if (d <= 6.0f) return set(lit(look.second, p));
            if (d <= 30.0f && d >= 26.0f) return set(lit(look.second, p));
            return d < 26.0f && set(scaled(base, 1.0f + 0.1f * std::sin(p.x * 0.5f)));
        }
        case Shape::Arrow:
            if (p.line(20, -20, 30, -30, 5.0f) && p.x - p.y > 38.0f) return set(lit(base, p));
            if (p.line(-30, 30, -20, 20, 6.0f) && std::abs(p.x + p.y) > 2.0f) return set({236, 236, 232});
            return handle(-30, 30, 22, -22, 2.2f);
        case Shape::Gun:
            if (p.box(-28, -10, 30, -3)) return set(lit(base, p));              // barrel
            if (p.box(-18, -12, 8, 4)) return set(lit(scaled(base, 0.9f), p));  // body
            if (p.box(-4, -14, 20, -12) || p.disc(24, -12, 2.5f)) return set(look.second);
            if (p.line(-14, 2, -22, 20, 5.0f)) return set(look.second == kWood ? kWood : scaled(base, 0.7f));
            return p.line(4, 4, 0, 10, 2.0f) && set(scaled(base, 0.6f));  // trigger guard
        case Shape::Ammo:
            for (const float dx : {-14.0f, 0.0f, 14.0f}) {
                if (p.box(dx - 5, -10, dx + 5, 22)) return set(lit(base, p));
                if (p.line(dx, -22, dx, -10, 4.5f)) return set(lit(scaled(base, 0.75f), p));
            }
            return false;
        case Shape::Bucket: {
            // A pail seen a little from above, narrowing to its foot, with a bail; its open top
            // shows what it carries (dark inside when empty).
            const float top = -14.0f;
            const float rim = ((p.x * p.x) / (24.0f * 24.0f) + (p.y - top) * (p.y - top) / (8.0f * 8.0f));
            if (rim <= 1.0f) {
                if (rim <= 0.62f)
                    return set(look.second != kIron ? scaled(look.second, 1.1f - 0.2f * rim)
                                                    : scaled(base, 0.35f));
                return set(scaled(base, 1.15f));
            }
            const float half = 24.0f - (p.y - top) * 0.2f;
            if (p.y >= top && p.y <= 26 && std::abs(p.x) <= half)
                return set(scaled(base, 0.8f + 0.25f * (1.0f - std::abs(p.x) / half)));
            const float d = std::hypot(p.x, p.y - top);
            return d >= 22 && d <= 25 && p.y < top - 6 && set(scaled(base, 0.7f));
        }
        case Shape::Torch:
            // A stick with a burning head.
            if (p.disc(6, -20, 10) || (p.line(6, -30, 6, -20, 6.0f) && p.y > -34)) {
                const float heat = std::clamp(1.0f - std::hypot(p.x - 6, p.y + 18) / 12.0f, 0.0f, 1.0f);
                return set({look.second.r, look.second.g + 60.0f * heat, look.second.b + 80.0f * heat});
            }
            if (p.box(0, -12, 12, -6)) return set({60, 50, 44});
            return handle(-10, 32, 6, -8, 4.0f);
        case Shape::Lantern:
            // A cage with a glowing glass and a ring on top.
            if (p.box(-14, -16, 14, 24) && (std::abs(p.x) >= 10 || p.y <= -12 || p.y >= 20))
                return set(lit(base, p));
            if (p.box(-10, -12, 10, 20)) return set(scaled(look.second, 1.0f - 0.3f * std::abs(p.x) / 10.0f));
            {
                const float d = std::hypot(p.x, p.y + 22);
                return d >= 5 && d <= 8.5f && set(scaled(base, 0.8f));
            }
        case Shape::Ingot:
            // A bar seen from above: a lighter top face over a darker front.
            if (p.y >= -10 && p.y <= 2 && std::abs(p.x) <= 26.0f - (p.y + 10) * 0.0f &&
                std::abs(p.x) <= 20 + (p.y + 10) * 0.7f)
                return set(scaled(base, 1.12f));
            if (p.y > 2 && p.y <= 16 && std::abs(p.x) <= 30.0f) return set(scaled(base, 0.8f));
            return false;
        case Shape::Nugget:
            if (p.disc(-8, 4, 12)) return set(lit(base, p));
            if (p.disc(10, 8, 9)) return set(lit(scaled(base, 0.9f), p));
            return p.disc(4, -10, 8) && set(lit(scaled(base, 1.05f), p));
        case Shape::Gem:
            if (std::abs(p.x) / 26.0f + std::abs(p.y) / 32.0f > 1.0f) return false;
            return set(scaled(base, p.x < 0 ? (p.y < 0 ? 1.25f : 0.9f) : (p.y < 0 ? 1.0f : 0.7f)));
        case Shape::Lump: {
            const float r = 22.0f + 4.0f * std::sin(std::atan2(p.y, p.x) * 3.0f);
            if (std::hypot(p.x, p.y) > r) return false;
            return set(
                scaled(base, std::clamp(1.2f - 0.5f * std::hypot(p.x + 8, p.y + 8) / 28.0f, 0.6f, 1.2f)));
        }
        case Shape::Food: {
            const float d = std::hypot(p.x, p.y - 4);
            if (d > 28.0f) return p.line(0, -24, 4, -34, 2.5f) && set({70, 52, 30});
            return set(
                scaled(base, std::clamp(1.25f - 0.6f * std::hypot(p.x + 10, p.y + 6) / 28.0f, 0.5f, 1.25f)));
        }
        case Shape::Meat:
            // A drumstick: the meat and a bone end.
            if (p.disc(6, -6, 20))
                return set(
                    scaled(base, std::clamp(1.2f - 0.4f * std::hypot(p.x, p.y + 12) / 24.0f, 0.7f, 1.2f)));
            if (p.line(-6, 6, -22, 22, 4.5f) || p.disc(-24, 20, 5) || p.disc(-20, 26, 5))
                return set({238, 232, 214});
            return false;
        case Shape::Bone:
            if (p.line(-18, 18, 18, -18, 5.0f) || p.disc(-22, 16, 6) || p.disc(-16, 22, 6) ||
                p.disc(16, -22, 6) || p.disc(22, -16, 6))
                return set(scaled(base, 1.0f - 0.15f * std::clamp((p.x + p.y) / 60.0f + 0.5f, 0.0f, 1.0f)));
            return false;
        case Shape::Cloth:
            // A folded piece: two overlapping soft squares.
            if (p.box(-22, -18, 22, 20))
                return set(scaled(base, p.y < -4 ? 1.08f : 0.88f + 0.04f * std::sin(p.x * 0.4f)));
            return false;
        case Shape::Feather:
            if (p.line(-24, 24, 22, -22, 1.5f)) return set({180, 170, 150});
            return p.line(-14, 14, 16, -16, 9.0f) && p.x + p.y < 10 &&
                   set(scaled(base, p.x - p.y > 0 ? 1.0f : 0.85f));
        case Shape::Plant:
            if (p.line(0, 30, 0, -6, 2.5f) || p.line(0, 8, -14, -6, 2.5f) || p.line(0, 2, 14, -10, 2.5f))
                return set(kPlant);
            return (p.disc(0, -14, 9) || p.disc(-14, -10, 6) || p.disc(14, -14, 6)) &&
                   set(scaled(base, 1.05f));
        case Shape::Rocket:
            if (p.box(-6, -20, 6, 18)) return set(lit(base, p));
            if (p.line(0, -30, 0, -20, 6.0f) && std::abs(p.x) <= (p.y + 30) * 0.6f)
                return set({236, 228, 206});
            return p.line(0, 18, 0, 32, 1.5f) && set(kWood);
        case Shape::Device:
            if (p.disc(0, 0, 10)) return set(scaled(look.second, 1.1f));
            return p.box(-24, -20, 24, 20) && set(lit(base, p));
        case Shape::Hull: {
            if (p.y >= 6 && p.y <= 24 && std::abs(p.x) <= 34.0f - (p.y - 6) * 0.8f)
                return set(scaled(base, 0.75f));
            if (p.x >= -3 && p.x <= 3 && p.y >= -30 && p.y < 6) return set(kWood);
            return p.x > 3 && p.y >= -26 && p.y < 2 && p.x - 3 <= (p.y + 26) * 0.9f && set({236, 228, 206});
        }
        case Shape::Cube:
            return false;
    }
    return false;
}

void paint_cell(std::vector<uint8_t>& sheet, uint32_t cell,
                const mf::icons::ModelPicture* picture = nullptr) {
    const Look look = look_of(cell);
    const auto block = look.shape == Shape::Cube
                           ? mf::world::Block(mf::game::item_block(mf::game::Slot(cell)))
                           : mf::world::Block::Air;
    const uint32_t x0 = (cell % kAcross) * kCell, y0 = (cell / kAcross) * kCell;
    std::vector<uint8_t> inside(kCell * kCell, 0);
    for (uint32_t y = 0; y < kCell; ++y)
        for (uint32_t x = 0; x < kCell; ++x) {
            // Two by two samples for smooth edges.
            float sum[3] = {0, 0, 0};
            int hits = 0;
            for (int s = 0; s < (picture ? 0 : 4); ++s) {
                const float sx = x + 0.25f + 0.5f * (s & 1), sy = y + 0.25f + 0.5f * (s >> 1);
                Rgb c;
                const bool hit =
                    look.shape == Shape::Cube ? cube_pixel(block, sx, sy, c) : shape_pixel(look, sx, sy, c);
                if (!hit) continue;
                sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
                ++hits;
            }
            if (picture) {
                // A model icon: the model's own rendering.
                const uint8_t* q = &picture->rgba[(size_t(y) * kCell + x) * 4];
                if (q[3] == 0) continue;
                inside[y * kCell + x] = 1;
                std::copy(q, q + 4, &sheet[(size_t(y0 + y) * kWidth + x0 + x) * 4]);
                continue;
            }
            if (hits == 0) continue;
            inside[y * kCell + x] = 1;
            uint8_t* p = &sheet[(size_t(y0 + y) * kWidth + x0 + x) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(std::clamp(sum[k] / hits, 0.0f, 255.0f));
            p[3] = uint8_t(hits * 255 / 4);
        }
    // A dark outline around the picture.
    for (uint32_t y = 1; y + 1 < kCell; ++y)
        for (uint32_t x = 1; x + 1 < kCell; ++x) {
            if (inside[y * kCell + x]) continue;
            const bool edge = inside[y * kCell + x - 1] || inside[y * kCell + x + 1] ||
                              inside[(y - 1) * kCell + x] || inside[(y + 1) * kCell + x];
            if (!edge) continue;
            uint8_t* p = &sheet[(size_t(y0 + y) * kWidth + x0 + x) * 4];
            p[0] = 28, p[1] = 22, p[2] = 18, p[3] = 230;
        }
}

// The picture of a spacecraft type from its hull plan, as it stands landed seen from outside:
// hull, closed hatches, landing gear and engine glow (not the rooms, the raised ramp's steps or
// the collider boxes a model covers). None for any other name.
std::optional<mf::icons::ModelPicture> hull_plan_icon(std::string_view name) {
    if (!name.starts_with("craft:")) return std::nullopt;
    const auto kind = mf::game::spacecraft_index_by_word(name.substr(6));
    if (!kind) return std::nullopt;
    const mf::game::CraftLayout layout = mf::game::build_craft_layout(*kind);
    std::vector<mf::icons::IconBox> boxes;
    for (const mf::game::LayoutPart& part : layout.parts) {
        using mf::game::PartKind;
        if (part.kind == PartKind::RampStep) continue;
        if (part.finish == mf::game::kFinishModel) continue;
        boxes.push_back({part.min, part.max, part.colour});
    }
    return mf::icons::render_box_icon(boxes, kCell);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_item_icons <first piece> <second piece> <model icon manifest>\n");
        return 2;
    }
    // The vehicle and spacecraft icons are their archive models, rendered; a spacecraft the
    // archive has no model of is its hull plan; any other name keeps a plain hull. The energy
    // weapons and gadgets are their baked shapes.
    const auto manifest = mf::base::read_file_text(argv[3], 1u << 20);
    if (!manifest || !*manifest) {
        std::fprintf(stderr, "gen_item_icons: the model icon manifest %s does not read\n", argv[3]);
        return 1;
    }
    const std::vector<std::string> names = mf::icons::model_icon_names(**manifest);
    if (names.size() != kModelIcons) {
        std::fprintf(stderr, "gen_item_icons: the manifest names %zu model icons, not %u\n", names.size(),
                     kModelIcons);
        return 1;
    }
    std::vector<uint8_t> sheet(size_t(kWidth) * kHeight * 4, 0);
    for (uint32_t cell = 0; cell < (kWidth / kCell) * (kHeight / kCell); ++cell) {
        if (!cell_has_icon(cell)) continue;
        std::optional<mf::icons::ModelPicture> picture;
        if (cell >= mf::game::kFirstEnergy && cell <= mf::game::kLastGadget)
            picture = mf::icons::render_energy_icon(cell - mf::game::kFirstEnergy, kCell);
        if (cell >= 504) {
            const std::string& name = names[cell - 504];
            picture = mf::icons::render_model_icon(mf::icons::icon_model_id(name), kCell);
            if (!picture) picture = hull_plan_icon(name);
        }
        paint_cell(sheet, cell, picture ? &*picture : nullptr);
    }
    const size_t split = size_t(kWidth) * kFirstPieceRows * 4;
    const std::vector<uint8_t> first(sheet.begin(), sheet.begin() + split);
    const std::vector<uint8_t> second(sheet.begin() + split, sheet.end());
    for (const auto& [path, bytes] : {std::pair{argv[1], &first}, std::pair{argv[2], &second}}) {
        const auto r = mf::base::write_file_atomic(
            path,
            [bytes = bytes](mf::base::json::Sink& sink) {
                return sink.write({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
            },
            false);
        if (!r) {
            std::fprintf(stderr, "gen_item_icons: %s\n", r.error().message().c_str());
            return 1;
        }
    }
    return 0;
}
