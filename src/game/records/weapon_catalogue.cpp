// Stand-in for the weapon catalogues: the gun names and families, the arsenal's names, classes
// and forge recipes (the recipes beyond the arming sword and gladius are our own), and the energy
// catalogue's names, as static tables until the catalogue documents land.
#include "game/records/weapon_catalogue.h"

#include <initializer_list>
#include <string>

namespace mf::game {
namespace {

struct GunRow {
    std::string_view id;
    std::string_view name;
    std::string_view family;
};

// Catalogue order: position p is item 142 + p.
constexpr GunRow kGuns[] = {
    {"flintlock-pistol", "Flintlock pistol", "black_powder"},
    {"duelling-pistol", "Duelling pistol", "black_powder"},
    {"pepperbox", "Pepperbox pistol", "black_powder"},
    {"brown-musket", "Line infantry musket", "black_powder"},
    {"charleville", "Grenadier musket", "black_powder"},
    {"long-rifle", "Frontier long rifle", "black_powder"},
    {"blunderbuss", "Brass blunderbuss", "black_powder"},
    {"dragoon-dragon", "Dragoon's dragon", "black_powder"},
    {"matchlock", "Matchlock arquebus", "black_powder"},
    {"wheellock", "Wheellock pistol", "black_powder"},
    {"jezail", "Jezail rifle", "black_powder"},
    {"hand-cannon", "Hand cannon", "black_powder"},
    {"navy-revolver", "Navy cap revolver", "revolver"},
    {"cattleman", "Cattleman single-action", "revolver"},
    {"magnum", "Heavy magnum", "revolver"},
    {"snub-nose", "Snub-nose detective", "revolver"},
    {"lemat", "Grapeshot revolver", "revolver"},
    {"top-break", "Top-break revolver", "revolver"},
    {"gas-seal", "Gas-seal revolver", "revolver"},
    {"double-action-44", "Double-action .44", "revolver"},
    {"ranch-hand", "Ranch-hand revolver", "revolver"},
    {"service-pistol", "Service pistol", "pistol"},
    {"broomhandle", "Broomhandle pistol", "pistol"},
    {"compact", "Compact pistol", "pistol"},
    {"machine-pistol", "Machine pistol", "pistol"},
    {"hand-howitzer", "Hand howitzer .50", "pistol"},
    {"toggle-lock", "Toggle-lock pistol", "pistol"},
    {"derringer", "Pocket derringer", "pistol"},
    {"target-pistol", "Target pistol", "pistol"},
    {"silenced-pistol", "Silenced pistol", "pistol"},
    {"burst-pistol", "Burst pistol", "pistol"},
    {"drum-tommy", "Drum-fed trench sweeper", "smg"},
    {"grease-gun", "Grease gun", "smg"},
    {"compact-smg", "Compact SMG", "smg"},
    {"bullpup-smg", "Bullpup SMG", "smg"},
    {"drum-ppsh", "Drum burp gun", "smg"},
    {"kriss", "Recoil-tamer SMG", "smg"},
    {"suppressed-smg", "Suppressed SMG", "smg"},
    {"trench-smg", "Trench SMG", "smg"},
    {"top-loader", "Top-loader SMG", "smg"},
    {"side-mag", "Side-mag SMG", "smg"},
    {"kalash", "Steppe rifle", "rifle"},
    {"m-rifle", "Carry-handle rifle", "rifle"},
    {"bullpup-rifle", "Bullpup rifle", "rifle"},
    {"battle-rifle", "Battle rifle", "rifle"},
    {"roller-rifle", "Roller-lock rifle", "rifle"},
    {"carbine", "Ranger carbine", "rifle"},
    {"dmr", "Marksman rifle", "rifle"},
    {"modular-rifle", "Modular rifle", "rifle"},
    {"steyr-pup", "Clear-mag bullpup", "rifle"},
    {"desert-rifle", "Desert rifle", "rifle"},
    {"burst-rifle", "Three-round rifle", "rifle"},
    {"lever-carbine", "Lever-action carbine", "rifle"},
    {"belt-lmg", "Belt-fed machine gun", "lmg"},
    {"bar", "Automatic rifle", "lmg"},
    {"lewis", "Drum-cooled machine gun", "lmg"},
    {"bren", "Top-mag machine gun", "lmg"},
    {"minigun", "Rotary minigun", "lmg"},
    {"buzzsaw", "Buzzsaw machine gun", "lmg"},
    {"gatling", "Crank gatling", "lmg"},
    {"pump-shotgun", "Pump shotgun", "shotgun"},
    {"coach-gun", "Coach gun", "shotgun"},
    {"sawn-off", "Sawn-off shotgun", "shotgun"},
    {"auto-shotgun", "Combat auto shotgun", "shotgun"},
    {"lever-shotgun", "Lever shotgun", "shotgun"},
    {"drum-shotgun", "Drum shotgun", "shotgun"},
    {"trench-shotgun", "Trench shotgun", "shotgun"},
    {"punt-gun", "Punt gun", "shotgun"},
    {"bullpup-shotgun", "Bullpup shotgun", "shotgun"},
    {"slug-gun", "Slug gun", "shotgun"},
    {"hunting-rifle", "Hunting rifle", "sniper"},
    {"anti-materiel", "Anti-materiel rifle", "sniper"},
    {"mosin", "Mosin scout rifle", "sniper"},
    {"lever-rifle", "Lever-action rifle", "sniper"},
    {"falling-block", "Falling-block rifle", "sniper"},
    {"marksman-semi", "Semi-auto marksman", "sniper"},
    {"buffalo-rifle", "Buffalo rifle", "sniper"},
    {"elephant-gun", "Double elephant gun", "sniper"},
    {"silent-sniper", "Suppressed sniper", "sniper"},
    {"rocket-launcher", "Rocket launcher", "launcher"},
    {"grenade-revolver", "Revolving grenade launcher", "launcher"},
    {"bazooka", "Bazooka", "launcher"},
    {"grenade-pistol", "Grenade pistol", "launcher"},
    {"harpoon-gun", "Harpoon gun", "launcher"},
    {"mortar-tube", "Hand mortar", "launcher"},
    {"recoilless", "Recoilless rifle", "launcher"},
    {"flare-pistol", "Orange flare pistol", "flare"},
    {"signal-pistol", "Brass signal pistol", "flare"},
    {"flare-launcher", "Four-shot flare launcher", "flare"},
    {"star-shell-rifle", "Star-shell rifle", "flare"},
    {"rivet-gun", "Steam rivet gun", "steampunk"},
    {"clockwork-repeater", "Clockwork repeater", "steampunk"},
    {"harmonica-gun", "Harmonica gun", "steampunk"},
    {"air-rifle", "Pneumatic air rifle", "steampunk"},
    {"duck-foot", "Duck-foot volley pistol", "steampunk"},
    {"nail-gun", "Nail thrower", "steampunk"},
    {"cannon-arm", "Pocket cannon", "steampunk"},
    {"coin-blaster", "Pirate coin blaster", "steampunk"},
    {"dart-rifle", "Pneumatic dart rifle", "steampunk"},
    {"boiler-gatling", "Boiler gatling", "steampunk"},
};
static_assert(std::size(kGuns) == kLastGun - kFirstGun + 1);

constexpr std::string_view kAmmoNames[] = {
    "Powder and ball",  "Pistol cartridges", "Rifle cartridges", "Shotgun shells",
    "Heavy cartridges", "Rockets",           "Signal flares",    "Pressure canisters",
};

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

bool one_of(std::string_view id, std::initializer_list<std::string_view> ids) {
    for (std::string_view i : ids)
        if (id == i) return true;
    return false;
}

// The hold, size and loading of a gun, from its family and a few ids.
void fill_handling(GunSpec& g) {
    const std::string_view f = g.family, id = g.id;
    auto set = [&](GunHold hold, float length, float grip, uint16_t magazine, std::string_view ammo,
                   float zoom) {
        g.hold = hold, g.length = length, g.grip_along = grip, g.magazine = magazine, g.ammo = ammo,
        g.zoom = zoom;
    };
    if (f == "black_powder") {
        const bool pistol =
            one_of(id, {"flintlock-pistol", "duelling-pistol", "pepperbox", "wheellock", "dragoon-dragon"});
        set(pistol ? GunHold::Pistol : GunHold::Shoulder, pistol ? 0.42f : 1.45f, pistol ? 0.62f : 0.7f,
            id == "pepperbox" ? 4 : 1, "PowderBall", 1.2f);
        if (id == "blunderbuss" || id == "hand-cannon") g.length = 0.95f;
    } else if (f == "revolver") {
        set(GunHold::Pistol, id == "snub-nose" ? 0.2f : 0.32f, 0.6f, 6, "PistolCartridge", 1.15f);
    } else if (f == "pistol") {
        set(GunHold::Pistol, 0.22f, 0.65f,
            id == "derringer"        ? 2
            : id == "machine-pistol" ? 20
                                     : 12,
            "PistolCartridge", 1.15f);
    } else if (f == "smg") {
        set(GunHold::Hip, 0.62f, 0.55f, id.starts_with("drum-") ? 71 : 30, "PistolCartridge", 1.3f);
    } else if (f == "rifle") {
        set(GunHold::Rifle, id == "bullpup-rifle" || id == "steyr-pup" ? 0.75f : 0.95f, 0.6f, 30,
            "RifleCartridge", 1.6f);
        if (id == "lever-carbine") g.magazine = 8, g.cycle = "lever", g.per_round = true;
    } else if (f == "lmg") {
        set(GunHold::Hip, 1.15f, 0.55f, 100, "HeavyCartridge", 1.3f);
    } else if (f == "shotgun") {
        set(GunHold::Rifle,
            id == "sawn-off"   ? 0.55f
            : id == "punt-gun" ? 2.4f
                               : 1.0f,
            0.62f, 6, "ShotgunShell", 1.2f);
        if (one_of(id, {"coach-gun", "sawn-off", "punt-gun"})) g.magazine = id == "punt-gun" ? 1 : 2;
        if (one_of(id, {"pump-shotgun", "trench-shotgun", "slug-gun", "bullpup-shotgun"})) g.cycle = "pump";
        if (id == "lever-shotgun") g.cycle = "lever";
        if (id == "drum-shotgun") g.magazine = 20;
    } else if (f == "sniper") {
        set(GunHold::Shoulder, id == "anti-materiel" ? 1.5f : 1.2f, 0.62f, 5, "RifleCartridge", 4.0f);
        g.scope = !one_of(id, {"lever-rifle", "falling-block", "buffalo-rifle", "elephant-gun"});
        if (one_of(id, {"hunting-rifle", "mosin", "anti-materiel", "silent-sniper"})) g.cycle = "bolt";
        if (id == "lever-rifle") g.cycle = "lever", g.per_round = true;
        if (one_of(id, {"falling-block", "buffalo-rifle"})) g.magazine = 1;
        if (id == "elephant-gun") g.magazine = 2, g.ammo = "HeavyCartridge";
    } else if (f == "launcher") {
        const bool rocket = one_of(id, {"rocket-launcher", "bazooka", "recoilless"});
        set(id == "grenade-pistol" ? GunHold::Pistol : GunHold::Shoulder,
            id == "grenade-pistol" ? 0.4f : 1.2f, 0.55f, id == "grenade-revolver" ? 6 : 1,
            rocket ? "RocketShell" : "Grenade", 1.3f);
        if (id == "harpoon-gun") g.ammo = "Harpoon";
    } else if (f == "flare") {
        const bool rifle = id == "star-shell-rifle";
        set(rifle ? GunHold::Rifle : GunHold::Pistol, rifle ? 0.95f : 0.3f, 0.6f,
            id == "flare-launcher" ? 4 : 1, "SignalFlare", 1.1f);
    } else {
        const bool pistol = one_of(id, {"duck-foot", "cannon-arm", "coin-blaster", "rivet-gun", "nail-gun"});
        set(pistol ? GunHold::Pistol : GunHold::Rifle, pistol ? 0.38f : 0.95f, 0.6f,
            id == "boiler-gatling" ? 120 : 8, "SteamCell", 1.3f);
        if (id == "boiler-gatling") g.hold = GunHold::Hip;
    }
}

std::array<GunSpec, std::size(kGuns)> build_guns() {
    std::array<GunSpec, std::size(kGuns)> out{};
    for (size_t i = 0; i < std::size(kGuns); ++i) {
        out[i].id = kGuns[i].id;
        out[i].slot = slot_name(static_cast<Slot>(kFirstGun + i));
        out[i].name = kGuns[i].name;
        out[i].family = kGuns[i].family;
        out[i].index = i;
        fill_handling(out[i]);
    }
    return out;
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

const GunSpec* gun_spec(Slot item) {
    static const auto guns = build_guns();
    if (item < kFirstGun || item > kLastGun) return nullptr;
    return &guns[item - kFirstGun];
}

std::optional<std::string_view> ammo_name(Slot item) {
    if (item < kFirstAmmo || item > kLastAmmo) return std::nullopt;
    return kAmmoNames[item - kFirstAmmo];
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
