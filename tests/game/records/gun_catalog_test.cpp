// The gun catalogue as the game reads it: the document's rows, the item lookups, the typed-name
// search, the cartridge pairs for salvage, and the loader's refusals.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "embedded/guns.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/text.h"

namespace mf::game {
namespace {

struct Row {
    Slot item;
    std::string_view id, ammo;
    float length, reload, rpm, damage, velocity, drop, recoil, zoom, spread_hip, spread_ads;
    uint16_t magazine, pellets;
    GunHold hold;
    FireMode first_mode;
    float blast, spin_up, sight, grip_along;
    std::optional<float> support_along;
    Point3 muzzle;
    Rgb tracer_color;
};

// The rows the catalogue gives in full, checked field by field.
const Row kRows[] = {
    {142,
     "flintlock-pistol",
     "PowderShot",
     0.42f,
     2.4f,
     60,
     18,
     150,
     1.6f,
     6.0f,
     1.25f,
     2.6f,
     0.7f,
     1,
     1,
     GunHold::Pistol,
     FireMode::Single,
     0,
     0,
     0.1411f,
     0.78f,
     std::nullopt,
     {-0.0064f, 0.0758f, -0.3526f},
     {3.52f, 2.09f, 0.66f}},
    {163,
     "service-pistol",
     "PistolCartridge",
     0.22f,
     1.5f,
     320,
     11,
     330,
     1.0f,
     2.6f,
     1.3f,
     1.8f,
     0.4f,
     7,
     1,
     GunHold::Pistol,
     FireMode::Semi,
     0,
     0,
     0.0895f,
     0.78f,
     std::nullopt,
     {0.0f, 0.0657f, -0.1414f},
     {3.52f, 2.53f, 1.1f}},
    {183,
     "kalash",
     "RifleCartridge",
     0.88f,
     2.3f,
     600,
     13,
     720,
     1.0f,
     2.4f,
     1.6f,
     2.4f,
     0.3f,
     30,
     1,
     GunHold::Rifle,
     FireMode::Auto,
     0,
     0,
     0.1403f,
     0.62f,
     0.3f,
     {-0.012f, 0.0826f, -0.5617f},
     {3.74f, 2.2f, 0.66f}},
    {199,
     "minigun",
     "RifleCartridge",
     1.2f,
     6.0f,
     2400,
     9,
     760,
     1.0f,
     0.7f,
     1.35f,
     4.0f,
     2.2f,
     200,
     1,
     GunHold::Hip,
     FireMode::Auto,
     0,
     0.6f,
     0.3622f,
     0.62f,
     0.28f,
     {0.0f, 0.1322f, -0.9922f},
     {4.0f, 2.86f, 0.88f}},
    {202,
     "pump-shotgun",
     "ShotgunShell",
     1.0f,
     0.55f,
     70,
     5,
     300,
     1.2f,
     6.0f,
     1.2f,
     5.5f,
     4.0f,
     6,
     9,
     GunHold::Rifle,
     FireMode::Pump,
     0,
     0,
     0.1208f,
     0.62f,
     0.3f,
     {0.0f, 0.0902f, -0.8438f},
     {3.96f, 2.2f, 0.88f}},
    {212,
     "hunting-rifle",
     "HeavyCartridge",
     1.1f,
     2.8f,
     45,
     40,
     880,
     0.8f,
     8.0f,
     4.0f,
     4.0f,
     0.03f,
     5,
     1,
     GunHold::Rifle,
     FireMode::Bolt,
     0,
     0,
     0.2016f,
     0.62f,
     0.3f,
     {-0.0087f, 0.0994f, -0.9219f},
     {3.52f, 2.42f, 1.1f}},
    {221,
     "rocket-launcher",
     "RocketShell",
     1.1f,
     3.2f,
     40,
     40,
     45,
     0.35f,
     5.0f,
     1.4f,
     1.5f,
     0.4f,
     1,
     1,
     GunHold::Shoulder,
     FireMode::Single,
     3.2f,
     0,
     0.3093f,
     0.55f,
     0.3f,
     {-0.0028f, 0.1349f, -0.5938f},
     {3.96f, 2.2f, 0.66f}},
    {241,
     "boiler-gatling",
     "SteamCell",
     1.1f,
     2.4f,
     900,
     8,
     220,
     1.2f,
     3.0f,
     1.3f,
     3.6f,
     0.6f,
     60,
     1,
     GunHold::Hip,
     FireMode::Auto,
     0,
     0.45f,
     0.4703f,
     0.62f,
     0.28f,
     {0.0031f, 0.0766f, -0.7344f},
     {2.42f, 2.2f, 1.98f}},
};

TEST(GunCatalog, FullRowsReadAsGiven) {
    const GunCatalog& cat = gun_catalog();
    ASSERT_EQ(cat.guns.size(), 100u);
    EXPECT_EQ(cat.by_item.size(), 100u);
    EXPECT_EQ(cat.ammo.size(), 8u);
    for (uint64_t p = 0; p < 100; ++p) {
        EXPECT_EQ(cat.guns[p].index, p);
        EXPECT_EQ(gun_spec(static_cast<Slot>(142 + p)), &cat.guns[p]);
    }
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.id);
        const GunSpec* g = gun_spec(r.item);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->id, r.id);
        EXPECT_EQ(g->model, "gun-" + std::string(r.id));
        EXPECT_EQ(g->ammo, r.ammo);
        EXPECT_EQ(g->length, r.length);
        EXPECT_EQ(g->reload, r.reload);
        EXPECT_EQ(g->rpm, r.rpm);
        EXPECT_EQ(g->damage, r.damage);
        EXPECT_EQ(g->velocity, r.velocity);
        EXPECT_EQ(g->drop, r.drop);
        EXPECT_EQ(g->recoil, r.recoil);
        EXPECT_EQ(g->zoom, r.zoom);
        EXPECT_EQ(g->spread_hip, r.spread_hip);
        EXPECT_EQ(g->spread_ads, r.spread_ads);
        EXPECT_EQ(g->magazine, r.magazine);
        EXPECT_EQ(g->pellets, r.pellets);
        EXPECT_EQ(g->hold, r.hold);
        ASSERT_FALSE(g->modes.empty());
        EXPECT_EQ(g->modes.front(), r.first_mode);
        EXPECT_EQ(g->blast, r.blast);
        EXPECT_EQ(g->spin_up, r.spin_up);
        EXPECT_EQ(g->sight, r.sight);
        EXPECT_EQ(g->grip_along, r.grip_along);
        EXPECT_EQ(g->support_along, r.support_along);
        EXPECT_EQ(g->support.has_value(), r.support_along.has_value());
        EXPECT_EQ(g->muzzle, r.muzzle);
        EXPECT_EQ(g->tracer_color, r.tracer_color);
    }
    EXPECT_EQ(gun_spec(item::GunKalash)->modes, (std::vector{FireMode::Auto, FireMode::Semi}));
    EXPECT_EQ(gun_spec(item::GunPumpShotgun)->cycle, "gun_pump");
    EXPECT_FALSE(gun_spec(item::GunKalash)->cycle);
    for (Slot s : {0, 141, 242, 250, 500})
        EXPECT_FALSE(gun_spec(s)) << s;
}

TEST(GunCatalog, WholeTableKeepsItsRules) {
    std::set<std::string> powder;
    std::map<GunHold, int> holds;
    int per_round = 0, scoped = 0;
    for (const GunSpec& g : gun_catalog().guns) {
        if (g.ammo == "PowderShot") powder.insert(g.id);
        ++holds[g.hold];
        per_round += g.per_round;
        scoped += g.scope;
        EXPECT_EQ(g.support.has_value(), g.hold != GunHold::Pistol) << g.id;
        EXPECT_EQ(g.grip_along, g.hold == GunHold::Pistol     ? 0.78f
                                : g.hold == GunHold::Shoulder ? 0.55f
                                                              : 0.62f)
            << g.id;
        EXPECT_GE(g.magazine, 1);
        EXPECT_GT(g.rpm, 0.0f);
    }
    std::set<std::string> want = {"punt-gun", "mortar-tube", "duck-foot", "cannon-arm", "coin-blaster"};
    for (uint64_t p = 0; p < 12; ++p)
        want.insert(gun_catalog().guns[p].id);
    EXPECT_EQ(powder, want);
    EXPECT_EQ(holds[GunHold::Pistol], 32);
    EXPECT_EQ(holds[GunHold::Rifle], 55);
    EXPECT_EQ(holds[GunHold::Hip], 10);
    EXPECT_EQ(holds[GunHold::Shoulder], 3);
    EXPECT_EQ(per_round, 6);
    EXPECT_EQ(scoped, 9);
}

TEST(GunCatalog, FindGunByNumberIdSlotOrName) {
    const std::pair<std::string_view, std::optional<Slot>> cases[] = {
        {"1", 142},
        {"+1", 142},
        {"100", 241},
        {"42", 183},
        {"0", std::nullopt},
        {"101", std::nullopt},
        {"-1", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1234567890123456789012345", std::nullopt},
        {"  KALASH ", 183},
        {"gunkalash", 183},
        {"GUNKALASH", 183},
        {"Steppe Rifle", 183},
        {"steppe rifle", 183},
        {"Flintlock Pistol", 142},
        {"flintlock_pistol", std::nullopt},
    };
    for (const auto& [q, want] : cases)
        EXPECT_EQ(find_gun(q), want) << "query '" << q << "'";
}

TEST(GunCatalog, NamesPairsAndSounds) {
    EXPECT_EQ(gun_item_name(142), "Flintlock pistol");
    EXPECT_EQ(gun_item_name(242), "Powder and ball");
    EXPECT_EQ(gun_item_name(249), "Pressure canisters");
    EXPECT_FALSE(gun_item_name(250));
    EXPECT_FALSE(gun_item_name(500));

    const Slot a[] = {142, 160, 183, 242};
    EXPECT_EQ(cartridge_gun_pairs(a), (std::vector<std::pair<Slot, Slot>>{{160, 243}, {183, 244}}));
    const Slot b[] = {225, 209, 500};
    EXPECT_EQ(cartridge_gun_pairs(b), (std::vector<std::pair<Slot, Slot>>{{225, 249}}));
    std::vector<Slot> all(500);
    std::iota(all.begin(), all.end(), Slot{0});
    const auto pairs = cartridge_gun_pairs(all);
    ASSERT_EQ(pairs.size(), 83u);
    EXPECT_EQ(pairs.front(), (std::pair<Slot, Slot>{154, 243}));
    EXPECT_EQ(pairs.back(), (std::pair<Slot, Slot>{241, 249}));

    const std::string name = "gun_pump";
    const std::string_view kept = intern_text(name);
    EXPECT_EQ(kept, "gun_pump");
    EXPECT_EQ(intern_text(std::string("gun_pump")).data(), kept.data());
}

// The embedded document with its first gun's text replaced.
std::string with_first_gun_edited(std::string_view from, std::string_view to) {
    const auto bytes = embedded::guns();
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(GunCatalog, LoaderAcceptsOptionalsAndRefusesFaults) {
    // The flintlock pistol already lacks `support`; null support_along and cycle read as none.
    auto ok = read_gun_catalog(with_first_gun_edited("\"yaw\": 0.0,", "\"yaw\": null, \"extra\": [1, 2],"));
    ASSERT_TRUE(ok) << ok.error().message();
    EXPECT_FALSE(ok->guns[0].yaw);
    EXPECT_FALSE(ok->guns[0].support);
    EXPECT_EQ(ok->guns.size(), 100u);

    const std::pair<std::string_view, std::string_view> faults[] = {
        {"\"modes\": [\"single\"]", "\"modes\": [\"volley\"]"},
        {"\"hold\": \"pistol\",", ""},
        {"\"magazine\": 1,", "\"magazine\": -1,"},
        {"\"magazine\": 1,", "\"magazine\": 70000,"},
        {"\"muzzle\": [-0.0064, 0.0758, -0.3526]", "\"muzzle\": [0.1, 0.2]"},
        {"\"index\": 0,", "\"index\": 0, \"index\": 0,"},
    };
    for (const auto& [from, to] : faults) {
        const auto bad = read_gun_catalog(with_first_gun_edited(from, to));
        EXPECT_FALSE(bad) << to;
    }
}

}  // namespace
}  // namespace mf::game
