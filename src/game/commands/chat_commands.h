#pragma once
// The chat's commands: the table of the 22 commands (names, argument kinds, syntax, help) behind
// the chat line's suggestions and "/list", and the parser of a sent line. The parser answers what
// it can by itself and hands what changes the game or the world to the app as one request.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "diag/repro.h"

namespace mf::cosmetics {
struct Equipped;
}

namespace mf::game {

enum class CommandArgs : uint8_t { None = 0, Choices = 1, Creature = 2, Spacecraft = 3, Free = 4, Gun = 5 };

struct ChatCommand {
    CommandArgs args = CommandArgs::None;
    std::string_view name;  // with its "/"
    std::string_view syntax;
    std::string_view help;                    // English; the last fallback of command_help_text
    std::span<const std::string_view> words;  // the fixed argument words of Choices
};
std::span<const ChatCommand> chat_commands();
// The 22 names without their "/", in table order.
std::vector<std::string_view> command_words();

struct CommandHint {
    std::string insert;
    std::string label;
    std::string syntax;
    std::string help;
    friend bool operator==(const CommandHint&, const CommandHint&) = default;
};
std::vector<CommandHint> command_hints(std::span<const size_t> rows);
std::vector<CommandHint> command_argument_hints(const ChatCommand& command,
                                                std::span<const std::string> candidates,
                                                std::span<const size_t> indices);
std::string command_help_text(const ChatCommand& command);

// The argument candidates of the catalogues.
std::string species_list();
std::vector<std::string> gun_ids();
std::string spacecraft_ids();

// Requests for the app, which holds the game and the world.
namespace chat {
struct GameMode {
    bool dreamer = false;
    friend bool operator==(const GameMode&, const GameMode&) = default;
};
struct ObtainItem {
    uint16_t item = 0;
    friend bool operator==(const ObtainItem&, const ObtainItem&) = default;
};
struct TimeWeather {
    enum class Kind : uint8_t { SetWeather, ShowWeather, WeatherAuto, SetTime, ShowTime, PauseTime };
    Kind kind = Kind::ShowTime;
    uint32_t value = 0;  // the weather kind, the minute of the day or the pause flag
    friend bool operator==(const TimeWeather&, const TimeWeather&) = default;
};
struct Mobs {
    friend bool operator==(const Mobs&, const Mobs&) = default;
};
struct Summon {
    uint16_t kind = 0;
    friend bool operator==(const Summon&, const Summon&) = default;
};
struct Ship {
    uint8_t word = 0;
    friend bool operator==(const Ship&, const Ship&) = default;
};
struct Spacecraft {
    uint16_t code = 0;
    friend bool operator==(const Spacecraft&, const Spacecraft&) = default;
};
struct Vehicle {
    uint16_t code = 0;
    friend bool operator==(const Vehicle&, const Vehicle&) = default;
};
struct Gun {
    uint16_t item = 0;
    friend bool operator==(const Gun&, const Gun&) = default;
};
struct Arsenal {
    uint8_t family = 0;
    friend bool operator==(const Arsenal&, const Arsenal&) = default;
};
struct Boom {
    uint32_t kilojoules = 0;
    friend bool operator==(const Boom&, const Boom&) = default;
};
struct Ram {
    uint32_t mass = 0;
    uint32_t speed = 0;
    friend bool operator==(const Ram&, const Ram&) = default;
};
struct Teleport {
    std::variant<diag::ReproState, diag::ReproTeleport> target;
    friend bool operator==(const Teleport&, const Teleport&) = default;
};
// A trip to a place: 0..4 a walkable planet, 8 the home surface, 9 the depths, 10 the Moon.
struct Trip {
    uint8_t target = 8;
    friend bool operator==(const Trip&, const Trip&) = default;
};
// The worn emote, played by the avatar.
struct Emote {
    friend bool operator==(const Emote&, const Emote&) = default;
};
}  // namespace chat
using ChatRequest =
    std::variant<chat::GameMode, chat::ObtainItem, chat::TimeWeather, chat::Mobs, chat::Summon, chat::Ship,
                 chat::Spacecraft, chat::Vehicle, chat::Gun, chat::Arsenal, chat::Boom, chat::Ram,
                 chat::Teleport, chat::Trip, chat::Emote>;

// The colours of the chat's answers: informative, usage and refusals, results of requests, and the
// player's own words.
enum class ChatTone : uint8_t { Info, Usage, Result, Said };
struct ChatAnswer {
    std::string text;
    ChatTone tone = ChatTone::Info;
};

// The place a "/dim" word names (any case): the home surface, the depths, the Moon or one of the
// five walkable planets.
std::optional<uint8_t> parse_dim_target(std::string_view word);

// The creature kind a typed name asks for (the creatures' own reading of it), or none.
using SpeciesFromText = std::optional<uint16_t> (*)(std::string_view text);

// Interprets one sent line; its answers are appended to `answers`. "/summon" reads its creature
// with `species_from_text`; "/wear" lists and changes the player's worn set `worn`, and "/emote" asks
// for the emote worn in it.
std::optional<ChatRequest> run_chat_command(std::string_view text, bool dreamer,
                                            std::vector<ChatAnswer>& answers,
                                            SpeciesFromText species_from_text, cosmetics::Equipped& worn);

}  // namespace mf::game
