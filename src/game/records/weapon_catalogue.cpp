// The arsenal's names, classes and forge recipes (the recipes beyond the arming sword and gladius
// are our own) and the energy catalogue's names, as static tables; the gun catalogue is read
// from its document in gun_catalog.cpp.
#include "game/records/weapon_catalogue.h"

#include <string>

namespace mf::game {
namespace {

constexpr std::string_view kEnergyNames[] = {
    "Lumen Beam Pistol",
    "Sunthread Beam Emitter",
    "Halcyon Beam Carbine",
    "Searer Beam Rifle",
    "Prism Lance",
    "Daybreak Beam Pistol Mk II",
    "Helios Beam Emitter Mk II",
    "Solace Beam Carbine Mk II",
    "Starfire Beam Rifle Mk II",
    "Aurora Lance Mk II",
    "Sparrow Pulse Pistol",
    "Vexer Pulse SMG",
    "Kestrel Pulse Carbine",
    "Ripper Pulse Rifle",
    "Strobe Pulse Repeater",
    "Picket Pulse Pistol Mk II",
    "Wasp Pulse SMG Mk II",
    "Rattler Pulse Carbine Mk II",
    "Hornet Pulse Rifle Mk II",
    "Volley Pulse Repeater Mk II",
    "Ember Plasma Pistol",
    "Solar Plasma Thrower",
    "Magma Plasma Carbine",
    "Nova Plasma Rifle",
    "Corona Plasma Cannon",
    "Pyre Plasma Pistol Mk II",
    "Blight Plasma Thrower Mk II",
    "Kiln Plasma Carbine Mk II",
    "Furnace Plasma Rifle Mk II",
    "Flare Plasma Cannon Mk II",
    "Needle Rail Pistol",
    "Longshot Coil Gun",
    "Verdict Rail Carbine",
    "Spindle Railgun",
    "Arrowline Mass Driver",
    "Talon Rail Pistol Mk II",
    "Gauss Coil Gun Mk II",
    "Lancet Rail Carbine Mk II",
    "Meridian Railgun Mk II",
    "Zenith Mass Driver Mk II",
    "Tempest Arc Pistol",
    "Stormcaller Arc Caster",
    "Thunderhead Arc Carbine",
    "Galvan Lightning Rifle",
    "Tesla Storm Projector",
    "Squall Arc Pistol Mk II",
    "Sprite Arc Caster Mk II",
    "Fulgur Arc Carbine Mk II",
    "Static Lightning Rifle Mk II",
    "Levin Storm Projector Mk II",
    "Bastion Charge Pistol",
    "Comet Charge Blaster",
    "Juggernaut Charge Carbine",
    "Gravemind Charge Rifle",
    "Siege Charge Cannon",
    "Breaker Charge Pistol Mk II",
    "Titan Charge Blaster Mk II",
    "Oblivion Charge Carbine Mk II",
    "Rampart Charge Rifle Mk II",
    "Hammerfall Charge Cannon Mk II",
    "Eraser Disintegrator Pistol",
    "Nullifier Matter Eraser",
    "Unmaker Disintegrator",
    "Annul Disintegration Rifle",
    "Vanisher Atomizer Cannon",
    "Atomizer Disintegrator Pistol Mk II",
    "Dissolver Matter Eraser Mk II",
    "Erasure Disintegrator Mk II",
    "Oblit Disintegration Rifle Mk II",
    "Ghostline Atomizer Cannon Mk II",
    "Frostbite Cryo Pistol",
    "Glacier Freeze Sprayer",
    "Rime Cryo Carbine",
    "Hoarfrost Freeze Ray",
    "Permafrost Cryo Cannon",
    "Blizzard Cryo Pistol Mk II",
    "Snowfall Freeze Sprayer Mk II",
    "Icicle Cryo Carbine Mk II",
    "Polar Freeze Ray Mk II",
    "Boreal Cryo Cannon Mk II",
    "Singularity Graviton Pistol",
    "Tether Gravity Gun",
    "Orbit Graviton Carbine",
    "Horizon Gravity Rifle",
    "Lodestar Singularity Cannon",
    "Pull Graviton Pistol Mk II",
    "Undertow Gravity Gun Mk II",
    "Vortex Graviton Carbine Mk II",
    "Apogee Gravity Rifle Mk II",
    "Event Singularity Cannon Mk II",
    "Hailstorm Scatter Pistol",
    "Shrapnel Ion Shotgun",
    "Buckshot Scatter Carbine",
    "Sleet Ion Scattergun",
    "Spray Flak Cannon",
    "Brimstone Scatter Pistol Mk II",
    "Flak Ion Shotgun Mk II",
    "Swarm Scatter Carbine Mk II",
    "Cinder Ion Scattergun Mk II",
    "Torrent Flak Cannon Mk II",
};
static_assert(std::size(kEnergyNames) == kLastEnergy - kFirstEnergy + 1);

constexpr std::string_view kGadgetNames[] = {
    "Grappling hook launcher", "Blink teleporter", "Teleport pad",       "Thruster jetpack", "Wing glider",
    "Gravity boots",           "Shield generator", "Scanner binoculars", "Magnet gun",       "Portal gun",
    "Companion drone",
};
static_assert(std::size(kGadgetNames) == kLastGadget - kFirstGadget + 1);

using R = std::array<Slot, 4>;

struct ArsenalRow {
    Slot slot;
    std::string_view name;
    std::string_view class_name;
    std::optional<R> recipe;
};

// Items 250–373 in item order; a recipe of none means the weapon is only found as loot.
constexpr ArsenalRow kArsenal[] = {
    {item::ArmingSword, "Arming sword", "sword",
     R{item::IronIngot, item::IronIngot, item::Planks, item::Planks}},
    {item::Gladius, "Gladius", "sword", R{item::IronIngot, item::IronIngot, item::Planks, item::Hide}},
    {item::Spatha, "Spatha", "sword", R{item::IronIngot, item::IronIngot, item::Planks, item::Thread}},
    {item::VikingSword, "Viking sword", "sword",
     R{item::IronIngot, item::IronIngot, item::Planks, item::Bone}},
    {item::Broadsword, "Basket-hilted broadsword", "sword",
     R{item::IronIngot, item::IronIngot, item::Planks, item::CopperNugget}},
    {item::Shortsword, "Shortsword", "sword", R{item::IronIngot, item::IronIngot, item::Planks, item::Stone}},
    {item::Messer, "Messer", "curved", R{item::IronIngot, item::IronIngot, item::Hide, item::Hide}},
    {item::Longsword, "Knightly longsword", "longsword",
     R{item::IronIngot, item::IronIngot, item::Thread, item::Hide}},
    {item::BastardSword, "Bastard sword", "longsword",
     R{item::IronIngot, item::IronIngot, item::Thread, item::Thread}},
    {item::Estoc, "Estoc", "rapier", R{item::IronIngot, item::IronNugget, item::Thread, item::Planks}},
    {item::Rapier, "Swept-hilt rapier", "rapier",
     R{item::IronIngot, item::IronNugget, item::Thread, item::Hide}},
    {item::SmallSword, "Smallsword", "rapier",
     R{item::IronIngot, item::IronNugget, item::Thread, item::Thread}},
    {item::Sidesword, "Sidesword", "rapier", R{item::IronIngot, item::IronNugget, item::Thread, item::Bone}},
    {item::Greatsword, "Greatsword", "greatsword",
     R{item::IronIngot, item::IronIngot, item::IronIngot, item::Hide}},
    {item::Zweihander, "Zweihander", "greatsword", std::nullopt},
    {item::Claymore, "Claymore", "greatsword",
     R{item::IronIngot, item::IronIngot, item::IronIngot, item::Thread}},
    {item::Flamberge, "Flamberge", "greatsword", std::nullopt},
    {item::Falchion, "Falchion", "curved", R{item::IronIngot, item::IronIngot, item::Hide, item::Bone}},
    {item::Sabre, "Cavalry sabre", "curved",
     R{item::IronIngot, item::IronIngot, item::Hide, item::CopperNugget}},
    {item::Scimitar, "Scimitar", "curved", R{item::IronIngot, item::IronIngot, item::Hide, item::Stone}},
    {item::Shamshir, "Shamshir", "curved", std::nullopt},
    {item::Cutlass, "Cutlass", "curved", R{item::IronIngot, item::IronIngot, item::Hide, item::Fur}},
    {item::Katana, "Katana", "curved", std::nullopt},
    {item::Nodachi, "Nodachi", "greatsword", std::nullopt},
    {item::Kopis, "Kopis", "curved", std::nullopt},
    {item::Khopesh, "Khopesh", "curved", std::nullopt},
    {item::Dao, "Dao", "curved", R{item::IronIngot, item::IronIngot, item::Hide, item::Feather}},
    {item::Dirk, "Highland dirk", "dagger", R{item::IronIngot, item::Hide, item::Thread, item::Planks}},
    {item::Stiletto, "Stiletto", "dagger", R{item::IronIngot, item::Hide, item::Thread, item::Hide}},
    {item::Rondel, "Rondel dagger", "dagger", R{item::IronIngot, item::Hide, item::Thread, item::Thread}},
    {item::Baselard, "Baselard", "dagger", R{item::IronIngot, item::Hide, item::Thread, item::Bone}},
    {item::Misericorde, "Misericorde", "dagger", std::nullopt},
    {item::ParryingDagger, "Parrying dagger", "dagger",
     R{item::IronIngot, item::Hide, item::Thread, item::CopperNugget}},
    {item::Seax, "Seax", "dagger", R{item::IronIngot, item::Hide, item::Thread, item::Stone}},
    {item::Kukri, "Kukri", "dagger", R{item::IronIngot, item::Hide, item::Thread, item::Fur}},
    {item::Tanto, "Tanto", "dagger", std::nullopt},
    {item::BeardedAxe, "Bearded axe", "axe", R{item::IronIngot, item::Log, item::Log, item::Planks}},
    {item::BattleAxe, "Battle axe", "axe", R{item::IronIngot, item::Log, item::Log, item::Hide}},
    {item::DoubleBitAxe, "Double-bit axe", "axe", R{item::IronIngot, item::Log, item::Log, item::Thread}},
    {item::Broadaxe, "Broadaxe", "axe", R{item::IronIngot, item::Log, item::Log, item::Bone}},
    {item::DaneAxe, "Dane axe", "greataxe", R{item::IronIngot, item::IronIngot, item::Log, item::Planks}},
    {item::GreatAxe, "Great axe", "greataxe", R{item::IronIngot, item::IronIngot, item::Log, item::Hide}},
    {item::HeadsmanAxe, "Headsman's axe", "greataxe", std::nullopt},
    {item::FlangedMace, "Flanged mace", "mace",
     R{item::IronIngot, item::IronIngot, item::Stone, item::Thread}},
    {item::SpikedMace, "Spiked mace", "mace", R{item::IronIngot, item::IronIngot, item::Stone, item::Bone}},
    {item::KnightMace, "Knight's mace", "mace",
     R{item::IronIngot, item::IronIngot, item::Stone, item::CopperNugget}},
    {item::BronzeMace, "Bronze mace", "mace", std::nullopt},
    {item::MorningStar, "Morning star", "mace",
     R{item::IronIngot, item::IronIngot, item::Stone, item::Stone}},
    {item::GreatMorningStar, "Holy water sprinkler", "maul", std::nullopt},
    {item::Flail, "Ball-and-chain flail", "flail",
     R{item::IronIngot, item::IronNugget, item::IronNugget, item::Planks}},
    {item::DoubleFlail, "Double flail", "flail", std::nullopt},
    {item::MilitaryFlail, "Military flail", "flail",
     R{item::IronIngot, item::IronNugget, item::IronNugget, item::Hide}},
    {item::HorsemanHammer, "Horseman's hammer", "hammer",
     R{item::IronIngot, item::IronIngot, item::Bone, item::Thread}},
    {item::WarPick, "War pick", "hammer", R{item::IronIngot, item::IronIngot, item::Bone, item::Bone}},
    {item::Maul, "Maul", "maul", R{item::IronIngot, item::Stone, item::Stone, item::Planks}},
    {item::GreatHammer, "Great hammer", "maul", R{item::IronIngot, item::Stone, item::Stone, item::Hide}},
    {item::Club, "Wooden club", "club", R{item::Log, item::Log, item::Planks, item::Hide}},
    {item::Cudgel, "Cudgel", "club", R{item::Log, item::Log, item::Planks, item::Thread}},
    {item::SpikedClub, "Spiked club", "club", R{item::Log, item::Log, item::Planks, item::Bone}},
    {item::KnobbedClub, "Knobbed club", "club", R{item::Log, item::Log, item::Planks, item::CopperNugget}},
    {item::BoneClub, "Bone club", "club", std::nullopt},
    {item::Kanabo, "Kanabo", "maul", std::nullopt},
    {item::Quarterstaff, "Quarterstaff", "club", R{item::Log, item::Log, item::Planks, item::Stone}},
    {item::Halberd, "Halberd", "polearm", R{item::IronIngot, item::Planks, item::Planks, item::Planks}},
    {item::Glaive, "Glaive", "polearm", R{item::IronIngot, item::Planks, item::Planks, item::Hide}},
    {item::Bardiche, "Bardiche", "polearm", R{item::IronIngot, item::Planks, item::Planks, item::Thread}},
    {item::Partisan, "Partisan", "polearm", R{item::IronIngot, item::Planks, item::Planks, item::Bone}},
    {item::Poleaxe, "Poleaxe", "polearm", R{item::IronIngot, item::Planks, item::Planks, item::CopperNugget}},
    {item::Guisarme, "Guisarme", "polearm", R{item::IronIngot, item::Planks, item::Planks, item::Stone}},
    {item::Voulge, "Voulge", "polearm", R{item::IronIngot, item::Planks, item::Planks, item::Fur}},
    {item::Ranseur, "Ranseur", "polearm", R{item::IronIngot, item::Planks, item::Planks, item::Feather}},
    {item::Spetum, "Spetum", "polearm", R{item::IronIngot, item::Planks, item::Planks, item::Leaves}},
    {item::Fauchard, "Fauchard", "polearm", R{item::IronIngot, item::Planks, item::Planks, item::Coins}},
    {item::Naginata, "Naginata", "polearm", std::nullopt},
    {item::LochaberAxe, "Lochaber axe", "polearm",
     R{item::IronIngot, item::Planks, item::Planks, item::Wool}},
    {item::BecDeCorbin, "Bec de corbin", "polearm",
     R{item::IronIngot, item::Planks, item::Planks, item::Charcoal}},
    {item::LucerneHammer, "Lucerne hammer", "polearm",
     R{item::IronIngot, item::Planks, item::Planks, item::BoarTusk}},
    {item::Billhook, "Bill", "polearm", R{item::IronIngot, item::Planks, item::Planks, item::Scrap}},
    {item::InfantryPike, "Pike", "spear", R{item::IronNugget, item::Planks, item::Planks, item::Hide}},
    {item::WingedSpear, "Winged spear", "spear",
     R{item::IronNugget, item::Planks, item::Planks, item::Thread}},
    {item::WarLance, "War lance", "spear", std::nullopt},
    {item::Trident, "Trident", "spear", std::nullopt},
    {item::Yari, "Yari", "spear", std::nullopt},
    {item::Ahlspiess, "Awl pike", "spear", R{item::IronNugget, item::Planks, item::Planks, item::Bone}},
    {item::MilitaryFork, "Military fork", "spear",
     R{item::IronNugget, item::Planks, item::Planks, item::CopperNugget}},
    {item::Javelin, "Javelin", "throwing", R{item::IronNugget, item::Planks, item::Feather, item::Planks}},
    {item::WarScythe, "War scythe", "polearm",
     R{item::IronIngot, item::Planks, item::Planks, item::AmethystShard}},
    {item::Scythe, "Reaper's scythe", "scythe", R{item::IronIngot, item::Log, item::Thread, item::Planks}},
    {item::Sickle, "Sickle", "dagger", R{item::IronIngot, item::Hide, item::Thread, item::Feather}},
    {item::Kama, "Kama", "dagger", std::nullopt},
    {item::Shortbow, "Hunting shortbow", "bow", R{item::Planks, item::Planks, item::Thread, item::Planks}},
    {item::RecurveBow, "Recurve bow", "bow", R{item::Planks, item::Planks, item::Thread, item::Hide}},
    {item::CompositeBow, "Composite bow", "bow", std::nullopt},
    {item::Yumi, "Yumi", "bow", std::nullopt},
    {item::Warbow, "Yew warbow", "bow", R{item::Planks, item::Planks, item::Thread, item::Thread}},
    {item::HornBow, "Horn bow", "bow", std::nullopt},
    {item::Crossbow, "Crossbow", "crossbow", R{item::Planks, item::IronNugget, item::Thread, item::Hide}},
    {item::Arbalest, "Arbalest", "crossbow", R{item::Planks, item::IronNugget, item::Thread, item::Thread}},
    {item::RepeatingCrossbow, "Repeating crossbow", "crossbow", std::nullopt},
    {item::HandCrossbow, "Hand crossbow", "crossbow",
     R{item::Planks, item::IronNugget, item::Thread, item::Bone}},
    {item::RoundShield, "Round shield", "shield", R{item::Planks, item::Planks, item::Hide, item::Planks}},
    {item::KiteShield, "Kite shield", "shield", R{item::Planks, item::Planks, item::Hide, item::Hide}},
    {item::HeaterShield, "Heater shield", "shield", R{item::Planks, item::Planks, item::Hide, item::Bone}},
    {item::Buckler, "Buckler", "shield", R{item::Planks, item::Planks, item::Hide, item::CopperNugget}},
    {item::TowerShield, "Pavise", "shield", R{item::Planks, item::Planks, item::Hide, item::Stone}},
    {item::Targe, "Targe", "shield", R{item::Planks, item::Planks, item::Hide, item::Fur}},
    {item::Francisca, "Francisca", "throwing", R{item::IronNugget, item::Planks, item::Feather, item::Hide}},
    {item::ThrowingKnife, "Throwing knife", "throwing",
     R{item::IronNugget, item::Planks, item::Feather, item::Thread}},
    {item::Tomahawk, "Tomahawk", "throwing", R{item::IronNugget, item::Planks, item::Feather, item::Bone}},
    {item::Chakram, "Chakram", "throwing", std::nullopt},
    {item::Plumbata, "Plumbata", "throwing",
     R{item::IronNugget, item::Planks, item::Feather, item::CopperNugget}},
    {item::ThrowingStar, "Throwing star", "throwing", std::nullopt},
    {item::ThrowingHammer, "Throwing hammer", "throwing",
     R{item::IronNugget, item::Planks, item::Feather, item::Stone}},
    {item::Bolas, "Bolas", "throwing", std::nullopt},
    {item::HuntingSword, "Hunting hanger", "curved",
     R{item::IronIngot, item::IronIngot, item::Hide, item::Leaves}},
    {item::Executioner, "Executioner's sword", "greatsword", std::nullopt},
    {item::Tulwar, "Tulwar", "curved", std::nullopt},
    {item::FellingAxe, "Woodsman's axe", "axe", R{item::IronIngot, item::Log, item::Log, item::CopperNugget}},
    {item::Labrys, "Labrys", "greataxe", std::nullopt},
    {item::WarMallet, "War mallet", "hammer",
     R{item::IronIngot, item::IronIngot, item::Bone, item::CopperNugget}},
    {item::Shestopyor, "Shestopyor", "mace", R{item::IronIngot, item::IronIngot, item::Stone, item::Fur}},
    {item::Goedendag, "Goedendag", "maul", R{item::IronIngot, item::Stone, item::Stone, item::Thread}},
    {item::Mancatcher, "Glaive-guisarme", "polearm",
     R{item::IronIngot, item::Planks, item::Planks, item::Log}},
    {item::SwordBreaker, "Swordbreaker", "dagger",
     R{item::IronIngot, item::Hide, item::Thread, item::Leaves}},
};
static_assert(std::size(kArsenal) == kLastArsenal - kFirstArsenal + 1);

struct ClassRow {
    std::string_view name;
    Rig rig;
    Style style;
    float speed;
    float stamina;
};

// The middle of each class's envelope.
constexpr ClassRow kClasses[] = {
    {"sword", Rig::Sword, Style::Combo, 1.087f, 0.864f},
    {"curved", Rig::Sword, Style::Combo, 1.172f, 0.81f},
    {"longsword", Rig::Sword, Style::Combo, 0.956f, 0.992f},
    {"rapier", Rig::Sword, Style::Thrust, 1.221f, 0.786f},
    {"greatsword", Rig::Sword, Style::Heavy, 0.811f, 1.293f},
    {"dagger", Rig::Sword, Style::Quick, 1.362f, 0.621f},
    {"axe", Rig::Sword, Style::Combo, 0.972f, 0.983f},
    {"greataxe", Rig::Sword, Style::Heavy, 0.753f, 1.419f},
    {"mace", Rig::Sword, Style::Combo, 0.935f, 1.021f},
    {"maul", Rig::Sword, Style::Heavy, 0.699f, 1.553f},
    {"flail", Rig::Sword, Style::Combo, 0.821f, 1.205f},
    {"hammer", Rig::Sword, Style::Combo, 0.926f, 1.041f},
    {"club", Rig::Sword, Style::Combo, 0.901f, 1.019f},
    {"polearm", Rig::Spear, Style::Polearm, 0.832f, 1.18f},
    {"spear", Rig::Spear, Style::Thrust, 0.857f, 1.093f},
    {"throwing", Rig::Sword, Style::Quick, 1.249f, 0.679f},
    {"scythe", Rig::Sword, Style::Sweep, 0.792f, 1.215f},
    {"bow", Rig::Bow, Style::Ranged, 0.991f, 0.0f},
    {"crossbow", Rig::Bow, Style::Ranged, 1.05f, 0.0f},
    {"shield", Rig::Shield, Style::Bash, 1.153f, 0.898f},
};

struct BowRow {
    Slot slot;
    float power;
    float draw;
};
constexpr BowRow kBows[] = {
    {item::Shortbow, 1.05f, 1.05f},         {item::RecurveBow, 1.09f, 1.1f},
    {item::CompositeBow, 1.06f, 1.07f},     {item::Yumi, 1.38f, 1.44f},
    {item::Warbow, 1.31f, 1.35f},           {item::HornBow, 1.02f, 1.01f},
    {item::Crossbow, 1.62f, 1.52f},         {item::Arbalest, 1.7f, 1.7f},
    {item::RepeatingCrossbow, 1.6f, 1.48f}, {item::HandCrossbow, 1.48f, 1.21f},
};

// The weapons whose own numbers are known; the others take their class's middle.
struct OwnRow {
    Slot slot;
    float speed;
    float stamina;
};
constexpr OwnRow kOwnRows[] = {
    {item::ArmingSword, 1.047f, 0.903f},  {item::Greatsword, 0.786f, 1.338f},
    {item::Dirk, 1.338f, 0.634f},         {item::Halberd, 0.814f, 1.21f},
    {item::InfantryPike, 0.671f, 1.235f}, {item::GreatMorningStar, 0.682f, 1.598f},
    {item::Buckler, 1.635f, 0.608f},      {item::Trident, 1.043f, 0.951f},
    {item::Javelin, 0.952f, 0.872f},
};

std::array<ArsenalWeapon, std::size(kArsenal)> build_arsenal() {
    std::array<ArsenalWeapon, std::size(kArsenal)> out{};
    for (size_t i = 0; i < std::size(kArsenal); ++i) {
        const ArsenalRow& row = kArsenal[i];
        ArsenalWeapon& w = out[i];
        w.slot = row.slot;
        w.name = row.name;
        w.class_name = row.class_name;
        w.recipe = row.recipe;
        for (const ClassRow& c : kClasses) {
            if (c.name != row.class_name) continue;
            w.rig = c.rig;
            w.style = c.style;
            w.speed = c.speed;
            w.stamina = c.stamina;
        }
        for (const OwnRow& own : kOwnRows) {
            if (own.slot != row.slot) continue;
            w.speed = own.speed;
            w.stamina = own.stamina;
        }
        if (row.slot == item::Javelin) w.rig = Rig::Spear;
        w.point_first = row.slot == item::Javelin || row.slot == item::Trident;
        for (const BowRow& b : kBows) {
            if (b.slot != row.slot) continue;
            w.power = b.power;
            w.draw = b.draw;
        }
    }
    return out;
}

const std::array<ArsenalWeapon, std::size(kArsenal)>& arsenal() {
    static const auto table = build_arsenal();
    return table;
}

}  // namespace

bool is_tool_or_weapon(Slot item) {
    switch (item) {
        case item::Sword:
        case item::Hatchet:
        case item::Warhammer:
        case item::Spear:
        case item::Pickaxe:
        case item::Shovel:
        case item::Bow:
        case item::IronPickaxe:
        case item::DiamondPickaxe:
            return true;
        default:
            break;
    }
    if (arsenal_weapon(item)) return true;
    if (item >= kFirstEnergy && item <= kLastEnergy) return true;
    return item >= kFirstGadget && item <= kLastGadget && item != item::TeleportPad;
}

const ArsenalWeapon* arsenal_weapon(Slot item) {
    if (item < kFirstArsenal || item > kLastArsenal) return nullptr;
    return &arsenal()[item - kFirstArsenal];
}

std::span<const ArsenalWeapon> arsenal_weapons() {
    return arsenal();
}

std::optional<std::string_view> energy_item_name(Slot item) {
    if (item >= kFirstEnergy && item <= kLastEnergy) return kEnergyNames[item - kFirstEnergy];
    if (item >= kFirstGadget && item <= kLastGadget) return kGadgetNames[item - kFirstGadget];
    return std::nullopt;
}

}  // namespace mf::game
