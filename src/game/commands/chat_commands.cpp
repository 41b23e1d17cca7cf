#include "game/commands/chat_commands.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/panic.h"
#include "cosmetics/chat_text.h"
#include "cosmetics/worn.h"
#include "game/commands/spacecraft_commands.h"
#include "game/commands/vehicle_commands.h"
#include "game/records/catalogues/species_keys.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/catalogues/weapon_text.h"
#include "game/records/items/item_names.h"
#include "game/records/items/slot.h"
#include "game/records/text.h"
#include "sky/planets.h"

namespace mf::game {
namespace {

using namespace std::string_view_literals;

constexpr std::array kModes = {"normal"sv, "dreamer"sv};
constexpr std::array kTimes = {"dawn"sv,  "day"sv,      "noon"sv,  "dusk"sv,
                               "night"sv, "midnight"sv, "pause"sv, "resume"sv};
constexpr std::array kWeathers = {"clear"sv, "fair"sv, "overcast"sv, "drizzle"sv, "rain"sv,
                                  "storm"sv, "fog"sv,  "snow"sv,     "auto"sv};
constexpr std::array kTools = {"hatchet"sv, "hammer"sv, "spear"sv, "pickaxe"sv, "shovel"sv};
constexpr std::array kPlaces = {"tovaland"sv, "depths"sv, "moon"sv,   "verdance"sv, "mycora"sv,
                                "glacia"sv,   "dunmar"sv, "cindra"sv, "belt"sv};
constexpr std::array kFamilies = {"beam"sv,     "pulse"sv,   "plasma"sv,        "rail"sv,
                                  "arc"sv,      "charge"sv,  "disintegrator"sv, "cryo"sv,
                                  "graviton"sv, "scatter"sv, "gadgets"sv};
constexpr std::array kShips = {"sloop"sv, "cog"sv, "galleon"sv, "burn"sv};
constexpr std::array kChatClasses = {"dagger"sv, "sword"sv, "longsword"sv, "greatsword"sv, "curved"sv,
                                     "rapier"sv, "axe"sv,   "greataxe"sv,  "mace"sv,       "hammer"sv,
                                     "maul"sv,   "flail"sv, "club"sv,      "polearm"sv,    "spear"sv,
                                     "scythe"sv, "bow"sv,   "crossbow"sv,  "shield"sv,     "throwing"sv};

constexpr std::array<ChatCommand, 22> kCommands = {{
    {CommandArgs::None, "/help", "", "Show the game mode, time, weather, craft and creature help", {}},
    {CommandArgs::None, "/list", "", "List every command with its syntax", {}},
    {CommandArgs::Choices, "/gc", "normal|dreamer", "Switch game mode", kModes},
    {CommandArgs::Choices, "/time", "[set] dawn|day|noon|dusk|night|midnight|HH:MM|pause|resume",
     "Show or set the time of day", kTimes},
    {CommandArgs::Choices, "/weather", "[set] clear|fair|overcast|drizzle|rain|storm|fog|snow|auto",
     "Show or set the weather", kWeathers},
    {CommandArgs::Choices, "/craft", "[hatchet|hammer|spear|pickaxe|shovel]",
     "Craft a tool from the pack, or show the recipes", kTools},
    {CommandArgs::None, "/mobs", "", "List creatures within 80 m, by species", {}},
    {CommandArgs::Creature, "/summon", "<creature>", "Call a creature in front of you", {}},
    {CommandArgs::Free,
     "/repro",
     "<MF1-code>",
     "Go back to a repro code's place, view, time and weather (F3 shows it, F4 copies it)",
     {}},
    {CommandArgs::Free, "/tp", "<x> <y> <z> | <MF1-code>", "Teleport to coordinates or to a repro code", {}},
    {CommandArgs::Choices, "/dim", "tovaland|depths|moon|<body>",
     "Travel to Tovaland, the Ember Depths, the Moon or a planet (debug)", kPlaces},
    {CommandArgs::Choices, "/arsenal",
     "beam|pulse|plasma|rail|arc|charge|disintegrator|cryo|graviton|scatter|gadgets",
     "Put a family's ten energy weapons, or the gadgets, in the pack", kFamilies},
    {CommandArgs::Choices, "/ship", "sloop|cog|galleon|burn",
     "Launch a ship ahead, or set the nearest one on fire", kShips},
    {CommandArgs::Spacecraft,
     "/spaceship",
     "<id|class>|list|random|board|burn|fleet",
     "Put one of the 112 spaceships ahead, board the nearest, list them",
     {}},
    {CommandArgs::Free,
     "/vehicle",
     "<id|class>|list|random",
     "Put a vehicle ahead (Dreamer): cars, bikes, tanks, boats, aircraft",
     {}},
    {CommandArgs::None, "/vehicles", "", "List the vehicles by class", {}},
    {CommandArgs::Gun,
     "/gun",
     "<1-100|id|name> | list",
     "Take a firearm in hand (with ammunition in Normal mode)",
     {}},
    {CommandArgs::Choices, "/weapon", "[class | weapon id]",
     "Medieval weapons: list a class, or take one (Dreamer) / forge it (survival)", kChatClasses},
    {CommandArgs::Free,
     "/wear",
     "<cosmetic id> | none <slot>",
     "Wear a Tovalin cosmetic (skin, hat, trail, back, pet, aura, emote)",
     {}},
    {CommandArgs::None, "/emote", "", "Play the equipped emote (key G)", {}},
    {CommandArgs::Free,
     "/boom",
     "[kJ]",
     "Dreamer: a blast of that energy where you look (default 1000 kJ)",
     {}},
    {CommandArgs::Free,
     "/ram",
     "[kg] [m/s]",
     "Dreamer: a vehicle rams the wall you look at (default 1500 kg at 20 m/s)",
     {}},
}};

constexpr std::string_view kTimeUsage =
    "/time [set] dawn|day|noon|sunset|night|midnight|HH:MM, or /time pause|resume";
constexpr std::string_view kWeatherUsage = "/weather clear|fair|overcast|drizzle|rain|storm|fog|snow|auto";
constexpr std::string_view kTeleportUsage =
    "Use /tp <x> <y> <z>, or /repro <MF1-code> (F3 shows the code, F4 copies it)";

bool is_space(char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point at `i` and its byte length (a broken sequence reads as one byte).
std::pair<char32_t, size_t> code_point(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) return {c, 1};
    if (n == 1) return {c, 1};
    char32_t v = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
        v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {v, n};
}

std::vector<std::string> split_words(std::string_view s) {
    std::vector<std::string> words;
    std::string cur;
    for (size_t i = 0; i < s.size();) {
        const auto [c, n] = code_point(s, i);
        if (is_space(c)) {
            if (!cur.empty()) words.push_back(std::move(cur));
            cur.clear();
        } else {
            cur.append(s.substr(i, n));
        }
        i += n;
    }
    if (!cur.empty()) words.push_back(std::move(cur));
    return words;
}

std::string trim(std::string_view s) {
    const std::vector<std::string> w = split_words(s);
    if (w.empty()) return {};
    const size_t a = s.find(w.front());
    const size_t b = s.rfind(w.back()) + w.back().size();
    return std::string(s.substr(a, b - a));
}

std::string lower(std::string_view s) {
    return cosmetics::ascii_lowercase(s);
}

std::string joined(const std::vector<std::string>& words, size_t from) {
    std::string out;
    for (size_t i = from; i < words.size(); ++i) {
        if (!out.empty()) out += ' ';
        out += words[i];
    }
    return out;
}

}  // namespace

std::optional<uint8_t> parse_dim_target(std::string_view word) {
    // The walkable planets only: the belt and the gas giants are no place to stand.
    const uint8_t to = cosmetics::dimension_from_name(word, sky::parse_planet_name(word));
    if (to == cosmetics::kUnknownDestination) return std::nullopt;
    return to;
}

namespace {

std::optional<float> parse_float(std::string_view w) {
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A count of at least 1, clamped to `most` and truncated.
std::optional<uint32_t> parse_amount(std::string_view w, float most) {
    const auto v = parse_float(w);
    if (!v || *v < 1.0f) return std::nullopt;
    return uint32_t(std::min(*v, most));
}

void usage(std::vector<ChatAnswer>& out, std::string_view syntax) {
    out.push_back({fill_key("chat.usage", {{"syntax", std::string(syntax)}}), ChatTone::Usage});
}

// "H:MM" or "HH:MM" with hours 0–23 and minutes 00–59.
std::optional<uint32_t> parse_clock(std::string_view t) {
    if (const auto m = cosmetics::parse_clock_time(t)) return *m;
    return std::nullopt;
}

std::optional<ChatRequest> time_weather(const std::vector<std::string>& lw, bool time,
                                        std::vector<ChatAnswer>& out) {
    using K = chat::TimeWeather::Kind;
    size_t at = 1;
    if (lw.size() > 1 && lw[1] == "set") at = 2;
    if ((at == 2 && lw.size() == 2) || lw.size() > at + 1) {
        out.push_back({std::string(time ? kTimeUsage : kWeatherUsage), ChatTone::Usage});
        return std::nullopt;
    }
    if (lw.size() <= at) return chat::TimeWeather{time ? K::ShowTime : K::ShowWeather, 0};
    const std::string& a = lw[at];
    if (time) {
        static constexpr std::array<std::pair<std::string_view, uint32_t>, 9> named = {{{"dawn", 360},
                                                                                        {"sunrise", 360},
                                                                                        {"day", 540},
                                                                                        {"morning", 540},
                                                                                        {"noon", 720},
                                                                                        {"dusk", 1080},
                                                                                        {"sunset", 1080},
                                                                                        {"night", 1260},
                                                                                        {"midnight", 0}}};
        for (const auto& [word, minute] : named)
            if (a == word) return chat::TimeWeather{K::SetTime, minute};
        if (a == "query") return chat::TimeWeather{K::ShowTime, 0};
        if (a == "pause") return chat::TimeWeather{K::PauseTime, 1};
        if (a == "resume") return chat::TimeWeather{K::PauseTime, 0};
        if (const auto m = parse_clock(a)) return chat::TimeWeather{K::SetTime, *m};
        out.push_back({std::string(kTimeUsage), ChatTone::Usage});
        return std::nullopt;
    }
    static constexpr std::array<std::pair<std::string_view, uint32_t>, 17> kinds = {{{"clear", 0},
                                                                                     {"fair", 1},
                                                                                     {"cloudy", 2},
                                                                                     {"overcast", 2},
                                                                                     {"rain", 3},
                                                                                     {"storm", 4},
                                                                                     {"thunder", 4},
                                                                                     {"fog", 5},
                                                                                     {"foggy", 5},
                                                                                     {"drizzle", 6},
                                                                                     {"shower", 6},
                                                                                     {"lightrain", 6},
                                                                                     {"light_rain", 6},
                                                                                     {"snow", 7},
                                                                                     {"snowy", 7},
                                                                                     {"", 0},
                                                                                     {"", 0}}};
    for (const auto& [word, kind] : kinds)
        if (!word.empty() && a == word) return chat::TimeWeather{K::SetWeather, kind};
    if (a == "auto" || a == "cycle" || a == "natural") return chat::TimeWeather{K::WeatherAuto, 0};
    if (a == "query") return chat::TimeWeather{K::ShowWeather, 0};
    out.push_back({std::string(kWeatherUsage), ChatTone::Usage});
    return std::nullopt;
}

// "/weapon": the arsenal's summary, one class's weapons, or one weapon's details and a request for
// it. The catalogue's item names stand in for its ids until the catalogue documents land.
// "/wear" alone lists the worn set; "/wear none <slot>" empties a slot; "/wear <id>" puts a
// catalogue item on in its slot. The words come folded to lower case.
void wear_answer(cosmetics::Equipped& worn, const std::vector<std::string>& lw,
                 std::vector<ChatAnswer>& out) {
    if (lw.size() < 2) {
        const auto texts = cosmetics::worn_slot_texts(worn);
        out.push_back(
            {fill_key("chat.cosmetics.wearing_list", {{"worn", fmt::format("{}", fmt::join(texts, " "))}}),
             ChatTone::Info});
        return;
    }
    if (lw[1] == "none") {
        cosmetics::Equipped set = worn;
        auto* slot = lw.size() > 2 ? cosmetics::equipped_slot(set, lw[2]) : nullptr;
        if (!slot) {
            out.push_back({fill_key("chat.cosmetics.slots",
                                    {{"slots", fmt::format("{}", fmt::join(cosmetics::kWornSlots, ", "))}}),
                           ChatTone::Info});
            return;
        }
        slot->reset();
        cosmetics::cosmetic_slot_list(worn, std::move(set));
        out.push_back({fill_key("chat.cosmetics.removed", {{"slot", lw[2]}}), ChatTone::Info});
        return;
    }
    const auto item = cosmetics::find_cosmetic(lw[1]);
    if (!item) {
        out.push_back({fill_key("chat.cosmetics.unknown", {{"id", lw[1]}}), ChatTone::Info});
        return;
    }
    cosmetics::Equipped set = worn;
    auto* slot = cosmetics::equipped_slot(set, item->emplacement);
    if (!slot) {
        out.push_back(
            {fill_key("chat.cosmetics.profile_only", {{"id", std::string(item->id)}}), ChatTone::Info});
        return;
    }
    *slot = std::string(item->id);
    cosmetics::cosmetic_slot_list(worn, std::move(set));
    out.push_back({fill_key("chat.cosmetics.wearing",
                            {{"id", std::string(item->id)}, {"slot", std::string(item->emplacement)}}),
                   ChatTone::Info});
}

std::optional<ChatRequest> weapon_answer(std::string_view args, std::vector<ChatAnswer>& out) {
    const std::span<const ArsenalWeapon> arsenal = arsenal_weapons();
    std::vector<cosmetics::ArsenalText> texts;
    for (const ArsenalWeapon& w : arsenal)
        texts.push_back({slot_name(w.slot), w.class_name});
    const std::string want = lower(args);
    if (want.empty()) {
        out.push_back(
            {fill_key("chat.weapon.summary", {{"n", std::to_string(arsenal.size())}}), ChatTone::Info});
        out.push_back(
            {fmt::format("{}", fmt::join(cosmetics::arsenal_class_counts(kChatClasses, texts), " · ")),
             ChatTone::Info});
        return std::nullopt;
    }
    for (const std::string_view c : kChatClasses) {
        if (want != c) continue;
        out.push_back({fmt::format("{}: {}", c, fmt::join(cosmetics::arsenal_ids_of_class(texts, c), ", ")),
                       ChatTone::Info});
        return std::nullopt;
    }
    // Ids and names match loosely: "Great-Sword 2" finds "greatsword2".
    const std::string key = cosmetics::name_key(args);
    const ArsenalWeapon* found = nullptr;
    // The catalogue id first ("arming-sword"), then the saved item name, then the display name.
    for (const ArsenalWeapon& w : arsenal)
        if (!key.empty() && (w.id == want || cosmetics::name_key(w.id) == key)) {
            found = &w;
            break;
        }
    for (size_t i = 0; !found && !key.empty() && i < arsenal.size(); ++i)
        if (cosmetics::name_key(slot_name(arsenal[i].slot)) == key) found = &arsenal[i];
    for (size_t i = 0; !found && !key.empty() && i < arsenal.size(); ++i)
        if (cosmetics::name_key(arsenal[i].name) == key) found = &arsenal[i];
    if (!found) {
        out.push_back({fill_key("chat.weapon.unknown", {{"name", std::string(args)}}), ChatTone::Usage});
        return std::nullopt;
    }
    constexpr std::array<std::string_view, 3> kWeights = {"light", "medium", "heavy"};
    constexpr std::array<std::string_view, 3> kDamages = {"slash", "pierce", "blunt"};
    const std::string weight = fmt::format("chat.weapon.weight.{}", kWeights.at(size_t(found->weight)));
    const std::string kind = fmt::format("chat.weapon.damage.{}", kDamages.at(size_t(found->damage_type)));
    out.push_back(
        {fill_key("chat.weapon.detail",
                  {{"name", translated_item_name(found->slot)},
                   {"class", std::string(found->class_name)},
                   {"dmg", std::to_string(found->damage)},
                   {"reach", fmt::format("{:.1f}", found->reach)},
                   {"weight", translate_key(weight)},
                   {"kind", translate_key(kind)},
                   {"severs", found->can_sever ? translate_key("chat.weapon.severs") : std::string()},
                   {"source",
                    translate_key(found->recipe ? "chat.weapon.source.forged" : "chat.weapon.source.loot")},
                   {"how", weapon_found_on_text(*found)}}),
         ChatTone::Info});
    return chat::ObtainItem{found->slot};
}

void help_lines(std::vector<ChatAnswer>& out) {
    out.push_back({translate_key("chat.help.mode"), ChatTone::Info});
    out.push_back({translate_key("chat.help.craft"), ChatTone::Info});
    out.push_back({std::string(kTimeUsage), ChatTone::Info});
    out.push_back({std::string(kWeatherUsage), ChatTone::Info});
    out.push_back({translate_key("chat.help.creatures"), ChatTone::Info});
    out.push_back({translate_key("chat.help.debug"), ChatTone::Info});
}

void list_lines(std::vector<ChatAnswer>& out) {
    std::vector<cosmetics::HelpRow> rows;
    for (const ChatCommand& c : kCommands)
        rows.push_back({c.name, c.syntax, c.help});
    const auto known = [](std::string_view key) -> std::optional<std::string> {
        std::string text = translate_key(key);
        if (text == key) return std::nullopt;
        return text;
    };
    for (std::string& line : cosmetics::help_lines(translate_key("chat.cmd.header"), rows, known))
        out.push_back({std::move(line), ChatTone::Info});
    out.push_back({translate_key("chat.scroll_hint"), ChatTone::Result});
}

}  // namespace

std::span<const ChatCommand> chat_commands() {
    return kCommands;
}

std::vector<std::string_view> command_words() {
    std::vector<std::string_view> out;
    for (const ChatCommand& c : kCommands)
        out.push_back(c.name.substr(1));
    return out;
}

std::string command_help_text(const ChatCommand& command) {
    const std::string key = "chat.cmd." + std::string(command.name.substr(1));
    std::string text = translate_key(key);
    return text == key ? std::string(command.help) : text;
}

std::vector<CommandHint> command_hints(std::span<const size_t> rows) {
    std::vector<CommandHint> out;
    for (const size_t i : rows) {
        if (i >= kCommands.size()) mf::panic(fmt::format("chat command row {} out of the table", i));
        const ChatCommand& c = kCommands[i];
        out.push_back({std::string(c.name) + (c.args == CommandArgs::None ? "" : " "), std::string(c.name),
                       std::string(c.syntax), command_help_text(c)});
    }
    return out;
}

std::vector<CommandHint> command_argument_hints(const ChatCommand& command,
                                                std::span<const std::string> candidates,
                                                std::span<const size_t> indices) {
    std::vector<CommandHint> out;
    for (const size_t j : indices)
        out.push_back({std::string(command.name) + " " + candidates[j], candidates[j], "", ""});
    return out;
}

std::string species_list() {
    std::string out;
    for (uint16_t kind = 0; kind < 1024; ++kind) {
        const std::string_view key = species_key(kind);
        if (key.empty()) break;
        if (!out.empty()) out += ' ';
        out += key;
    }
    return out;
}

std::vector<std::string> gun_ids() {
    std::vector<std::string> out;
    for (Slot item = kFirstGun; item <= kLastGun; ++item)
        if (const GunSpec* g = gun_spec(item)) out.emplace_back(g->id);
    return out;
}

std::string spacecraft_ids() {
    std::string out;
    for (uint16_t code = 5;; ++code) {
        const std::string id = spacecraft_word(code);
        if (id.empty()) break;
        if (!out.empty()) out += ' ';
        out += id;
    }
    return out;
}

std::optional<ChatRequest> run_chat_command(std::string_view text, bool dreamer, std::vector<ChatAnswer>& out,
                                            SpeciesFromText species_from_text, cosmetics::Equipped& worn) {
    const std::string t = trim(text);
    if (t.empty()) return std::nullopt;
    const std::vector<std::string> words = split_words(t);
    std::vector<std::string> lw;
    for (const std::string& w : words)
        lw.push_back(lower(w));
    const std::string& first = lw[0];
    const std::string args = joined(words, 1);

    if (lower(t) == "/help") {
        help_lines(out);
        return std::nullopt;
    }
    if (first == "/craft") {
        static constexpr std::array<std::pair<std::string_view, Slot>, 6> tools = {
            {{"hatchet", item::Hatchet},
             {"hammer", item::Warhammer},
             {"warhammer", item::Warhammer},
             {"spear", item::Spear},
             {"pickaxe", item::Pickaxe},
             {"shovel", item::Shovel}}};
        if (lw.size() == 2)
            for (const auto& [word, slot] : tools)
                if (lw[1] == word) return chat::ObtainItem{slot};
        out.push_back({translate_key("chat.help.craft"), ChatTone::Usage});
        return std::nullopt;
    }
    if (lower(t) == "/list") {
        list_lines(out);
        return std::nullopt;
    }
    if (first == "/weapon") return weapon_answer(args, out);
    if (first == "/wear") {
        wear_answer(worn, lw, out);
        return std::nullopt;
    }
    if (first == "/emote") {
        const bool emote = cosmetics::worn_look(worn, "emote") != nullptr;
        out.push_back(
            {translate_key(emote ? "chat.cosmetics.emote" : "chat.cosmetics.no_emote"), ChatTone::Info});
        if (emote) return chat::Emote{};
        return std::nullopt;
    }
    if (first == "/tp" || first == "/repro") {
        const diag::ReproCommand target = diag::apply_repro_code(args);
        if (const auto* e = std::get_if<diag::ReproError>(&target)) {
            const bool code = args.size() > 4 && lower(args.substr(0, 4)) == "mf1-";
            out.push_back({code ? e->message : std::string(kTeleportUsage), ChatTone::Usage});
            return std::nullopt;
        }
        if (const auto* s = std::get_if<diag::ReproState>(&target)) return chat::Teleport{*s};
        return chat::Teleport{std::get<diag::ReproTeleport>(target)};
    }
    if (first == "/dim") {
        if (const auto target = lw.size() >= 2 ? parse_dim_target(lw[1]) : std::nullopt) {
            out.push_back(
                {fill_key("chat.dim.travelling", {{"place", std::string(sky::place_display_name(*target))}}),
                 ChatTone::Info});
            return chat::Trip{*target};
        }
        usage(out, "/dim tovaland|depths|moon|<planet>");
        return std::nullopt;
    }
    if (first == "/gun") {
        if (lower(args) == "list") {
            uint64_t n = 0;
            for (Slot item = kFirstGun; item <= kLastGun; ++item)
                if (const GunSpec* g = gun_spec(item))
                    out.push_back({fmt::format("{:>3} {} ({})", ++n, g->name, g->id), ChatTone::Result});
            return std::nullopt;
        }
        if (const auto item = find_gun(args)) return chat::Gun{*item};
        usage(out, "/gun <1-100|id|name> | /gun list");
        return std::nullopt;
    }
    if (first == "/ram") {
        if (lw.size() == 1) return chat::Ram{1500, 20};
        const auto mass = parse_amount(lw[1], 1'000'000.0f);
        const auto speed = lw.size() > 2 ? parse_amount(lw[2], 1000.0f) : std::optional<uint32_t>(20);
        if (!mass || !speed) {
            usage(out, "/ram [kg] [m/s]");
            return std::nullopt;
        }
        return chat::Ram{*mass, *speed};
    }
    if (first == "/mobs") return chat::Mobs{};
    if (first == "/boom") {
        if (lw.size() == 1) return chat::Boom{1000};
        if (const auto kj = parse_amount(lw[1], 1'000'000.0f)) return chat::Boom{*kj};
        usage(out, "/boom [kJ]");
        return std::nullopt;
    }
    if (first == "/ship") {
        for (size_t i = 0; lw.size() > 1 && i < kShips.size(); ++i)
            if (lw[1] == kShips[i]) return chat::Ship{uint8_t(i)};
        // A spacecraft's id or class launches that craft instead.
        if (const auto code = lw.size() > 1 ? parse_spacecraft_word(lw[1]) : std::nullopt; code && *code > 4)
            return chat::Spacecraft{*code};
        usage(out, "/ship sloop|cog|galleon|burn");
        return std::nullopt;
    }
    if (first == "/summon") {
        if (const auto kind = species_from_text(args)) return chat::Summon{*kind};
        out.push_back({fill_key("chat.summon.usage", {{"ids", species_list()}}), ChatTone::Usage});
        return std::nullopt;
    }
    if (first == "/vehicle") {
        if (const auto code = parse_vehicle_word(args)) return chat::Vehicle{*code};
        out.push_back({fill_key("chat.vehicle.unknown", {{"id", args}}), ChatTone::Usage});
        return std::nullopt;
    }
    if (first == "/vehicles") return chat::Vehicle{0};
    if (first == "/arsenal") {
        for (size_t i = 0; lw.size() > 1 && i < kFamilies.size(); ++i)
            if (lw[1] == kFamilies[i]) return chat::Arsenal{uint8_t(i)};
        std::string syntax = "/arsenal ";
        for (size_t i = 0; i < kFamilies.size(); ++i)
            syntax += (i ? "|" : "") + std::string(kFamilies[i]);
        usage(out, syntax);
        return std::nullopt;
    }
    if (first == "/spaceship") {
        if (const auto code = parse_spacecraft_word(args)) return chat::Spacecraft{*code};
        out.push_back({fill_key("chat.spaceship.unknown", {{"word", args}}), ChatTone::Usage});
        return std::nullopt;
    }
    if (first == "/time" || first == "/weather") return time_weather(lw, first == "/time", out);
    if (!t.starts_with('/')) {
        out.push_back({fill_key("chat.you_said", {{"text", t}}), ChatTone::Said});
        return std::nullopt;
    }
    if (first == "/gc") {
        if (lw.size() != 2 || (lw[1] != "normal" && lw[1] != "dreamer")) {
            usage(out, "/gc normal|dreamer");
            return std::nullopt;
        }
        const bool want = lw[1] == "dreamer";
        if (want != dreamer) {
            out.push_back(
                {translate_key(want ? "chat.mode.dreamer_on" : "chat.mode.normal_on"), ChatTone::Info});
            return chat::GameMode{want};
        }
        out.push_back(
            {fill_key("chat.mode.already", {{"mode", cosmetics::mode_label(dreamer, translate_key)}}),
             ChatTone::Info});
        return std::nullopt;
    }
    out.push_back({translate_key("chat.unknown_command"), ChatTone::Usage});
    return std::nullopt;
}

}  // namespace mf::game
