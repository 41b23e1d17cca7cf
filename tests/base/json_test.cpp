#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <limits>

namespace jt {

namespace j = mf::base::json;

enum class Item : uint8_t { Stone, Dirt, Torch };
constexpr std::array<std::string_view, 3> json_names(j::Tag<Item>) {
    return {"Stone", "Dirt", "Torch"};
}

enum class Gear : uint8_t { Up, Down };
constexpr std::array<std::string_view, 2> json_names(j::Tag<Gear>) {
    return {"Up", "Down"};
}

enum class Lonely : uint8_t { Only };
constexpr std::array<std::string_view, 1> json_names(j::Tag<Lonely>) {
    return {"Only"};
}

struct Stack {
    Item item{};
    uint16_t amount = 0;
    bool operator==(const Stack&) const = default;
};
constexpr auto json_record(j::Tag<Stack>) {
    return j::record<Stack>("Stack", j::field<&Stack::item>("item"), j::field<&Stack::amount>("amount"));
}

struct Flying {
    bool operator==(const Flying&) const = default;
};
struct Landed {
    bool operator==(const Landed&) const = default;
};
struct Wreck {
    bool operator==(const Wreck&) const = default;
};
using State = std::variant<Flying, Landed, float, Wreck>;
constexpr std::array<std::string_view, 4> json_names(j::Tag<State>) {
    return {"Flying", "Landed", "Burning", "Wreck"};
}

struct Empty {
    bool operator==(const Empty&) const = default;
};
constexpr auto json_record(j::Tag<Empty>) {
    return j::record<Empty>("Empty");
}

// A record with one of each kind of field.
struct Craft {
    uint64_t kind = 0;
    std::string id;
    glm::vec3 position{0.0f};
    float heat = 0;
    double time = 0;
    int8_t notch = 0;
    int32_t depth = 0;
    bool gear = false;
    std::optional<Stack> cargo;
    std::vector<Stack> hold;
    std::array<int32_t, 3> cell{};
    std::vector<std::pair<uint16_t, glm::vec3>> flop;
    State state;
    Empty extra;
    glm::vec2 tilt{0.0f};
    glm::mat4 frame{1.0f};
    std::optional<Item> burning;
    bool operator==(const Craft&) const = default;
};
constexpr auto json_record(j::Tag<Craft>) {
    return j::record<Craft>(
        "Craft", j::field<&Craft::kind>("kind"), j::field<&Craft::id>("id"),
        j::field<&Craft::position>("position"), j::field<&Craft::heat>("heat"),
        j::field<&Craft::time>("time"), j::field<&Craft::notch>("notch"), j::field<&Craft::depth>("depth"),
        j::field<&Craft::gear>("gear"), j::field<&Craft::cargo>("cargo"), j::field<&Craft::hold>("hold"),
        j::field<&Craft::cell>("cell"), j::field<&Craft::flop>("flop"), j::field<&Craft::state>("state"),
        j::field<&Craft::extra>("extra"), j::field<&Craft::tilt>("tilt").or_default(),
        j::field<&Craft::frame>("frame").or_default(), j::field<&Craft::burning>("burning").omit_when_none());
}

std::string detected_language() {
    return "fr";
}

// Every field has a default, as in the settings file.
struct Prefs {
    bool finishers = true;
    int32_t view_distance = 6;
    uint8_t master_volume = 85;
    std::string language = "??";
    bool operator==(const Prefs&) const = default;
};
constexpr auto json_record(j::Tag<Prefs>) {
    return j::record<Prefs>("Prefs", j::field<&Prefs::finishers>("finishers").or_default(),
                            j::field<&Prefs::view_distance>("view_distance").or_default(),
                            j::field<&Prefs::master_volume>("master_volume").or_default(),
                            j::field<&Prefs::language>("language").or_else<&detected_language>());
}

struct Cube {
    uint8_t a = 0;
    float b = 0;
    bool operator==(const Cube&) const = default;
};
constexpr auto json_record(j::Tag<Cube>) {
    return j::tuple_record<Cube>("Cube", j::field<&Cube::a>(""), j::field<&Cube::b>(""));
}

struct Pockets {
    std::array<std::optional<Stack>, 4> bar{};
    std::optional<uint64_t> origin;
    bool operator==(const Pockets&) const = default;
};
constexpr auto json_record(j::Tag<Pockets>) {
    return j::record<Pockets>("Pockets", j::field<&Pockets::bar>("bar"),
                              j::field<&Pockets::origin>("origin"));
}

Craft sample_craft() {
    Craft c;
    c.kind = 18446744073709551615ull;
    c.id = "ship \"one\"\n";
    c.position = {1.5f, -0.0f, 1e13f};
    c.heat = 0.1f;
    c.time = 0.1;
    c.notch = -3;
    c.depth = -2147483647 - 1;
    c.gear = true;
    c.cargo = Stack{Item::Torch, 64};
    c.hold = {{Item::Stone, 1}, {Item::Dirt, 65535}};
    c.cell = {1, -2, 3};
    c.flop = {{7, {0.25f, 2.0f, -1.0f}}};
    c.state = 2.5f;
    c.tilt = {3.0f, 1e-7f};
    c.frame[3][0] = 5.0f;
    c.burning = Item::Dirt;
    return c;
}

std::string err_of(const auto& r) {
    return r ? std::string("<ok>") : r.error().message();
}

}  // namespace jt

namespace {

using namespace jt;

std::string f32_text(float v) {
    char buf[40];
    return std::string(buf, j::format_f32(v, buf));
}
std::string f64_text(double v) {
    char buf[40];
    return std::string(buf, j::format_f64(v, buf));
}

TEST(JsonWriter, FloatTextPerWidth) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, const char*> f32_cases[] = {
        {0.1f, "0.1"},
        {1e13f, "1e+13"},
        {1e12f, "1000000000000.0"},
        {1e-6f, "0.000001"},
        {1e-7f, "1e-7"},
        {-0.0f, "-0.0"},
        {0.0f, "0.0"},
        {3.0f, "3.0"},
        {150.0f, "150.0"},
        {2.5f, "2.5"},
        {0.001f, "0.001"},
        {2.5e-8f, "2.5e-8"},
        {-1.25f, "-1.25"},
        {123456.79f, "123456.79"},
        {3.4028235e38f, "3.4028235e+38"},
        {1.5e-45f, "1e-45"},
        {nan, "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const auto& [v, text] : f32_cases)
        EXPECT_EQ(f32_text(v), text) << v;

    const std::pair<double, const char*> f64_cases[] = {
        {0.1, "0.1"},       {1e15, "1000000000000000.0"},  {1e16, "1e+16"},        {1e-5, "0.00001"},
        {1e-6, "1e-6"},     {0.1f, "0.10000000149011612"}, {-0.0, "-0.0"},         {1e300, "1e+300"},
        {5e-324, "5e-324"}, {12345.678, "12345.678"},      {std::nan(""), "null"},
    };
    for (const auto& [v, text] : f64_cases)
        EXPECT_EQ(f64_text(v), text) << v;
}

TEST(JsonWriter, StringsEscapeOnlyQuotesBackslashesAndControls) {
    EXPECT_EQ(j::to_compact(std::string("a\"b\\c/d\b\f\n\r\t\x01\x1f\x7f é")),
              "\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\\u0001\\u001f\x7f é\"");
}

TEST(JsonWriter, PrettyLayout) {
    Craft c;
    c.hold = {{Item::Dirt, 2}};
    c.position = {1.0f, 2.5f, -3.0f};
    const std::string expected = R"({
  "kind": 0,
  "id": "",
  "position": [
    1.0,
    2.5,
    -3.0
  ],
  "heat": 0.0,
  "time": 0.0,
  "notch": 0,
  "depth": 0,
  "gear": false,
  "cargo": null,
  "hold": [
    {
      "item": "Dirt",
      "amount": 2
    }
  ],
  "cell": [
    0,
    0,
    0
  ],
  "flop": [],
  "state": "Flying",
  "extra": {},
  "tilt": [
    0.0,
    0.0
  ],
  "frame": [
    1.0,
    0.0,
    0.0,
    0.0,
    0.0,
    1.0,
    0.0,
    0.0,
    0.0,
    0.0,
    1.0,
    0.0,
    0.0,
    0.0,
    0.0,
    1.0
  ]
})";
    EXPECT_EQ(j::to_pretty(c), expected);
}

TEST(JsonWriter, CompactHasTheSameTokens) {
    const Craft c = sample_craft();
    EXPECT_EQ(
        j::to_compact(c),
        R"({"kind":18446744073709551615,"id":"ship \"one\"\n","position":[1.5,-0.0,1e+13],"heat":0.1,)"
        R"("time":0.1,"notch":-3,"depth":-2147483648,"gear":true,"cargo":{"item":"Torch","amount":64},)"
        R"("hold":[{"item":"Stone","amount":1},{"item":"Dirt","amount":65535}],"cell":[1,-2,3],)"
        R"("flop":[[7,[0.25,2.0,-1.0]]],"state":{"Burning":2.5},"extra":{},"tilt":[3.0,1e-7],)"
        R"("frame":[1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,5.0,0.0,0.0,1.0],"burning":"Dirt"})");
    std::string pretty = j::to_pretty(c);
    std::string squeezed;
    bool in_string = false;
    for (size_t i = 0; i < pretty.size(); ++i) {
        const char ch = pretty[i];
        if (ch == '"' && (i == 0 || pretty[i - 1] != '\\')) in_string = !in_string;
        if (in_string || (ch != ' ' && ch != '\n')) squeezed += ch;
    }
    EXPECT_EQ(squeezed, j::to_compact(c));
}

TEST(JsonWriter, NonFiniteFloatsAreNullInEveryOutput) {
    Craft c;
    c.heat = std::numeric_limits<float>::quiet_NaN();
    c.time = -std::numeric_limits<double>::infinity();
    EXPECT_NE(j::to_compact(c).find(R"("heat":null,"time":null)"), std::string::npos);
    EXPECT_NE(j::to_pretty(c).find("\"heat\": null,\n  \"time\": null,"), std::string::npos);
    const j::Value v = j::to_value(c);
    EXPECT_TRUE(v.find("heat")->is_null());
    EXPECT_TRUE(v.find("time")->is_null());
}

TEST(JsonValue, TreeHoldsWidenedFloatsSortedKeysAndEnumForms) {
    const Craft c = sample_craft();
    const j::Value v = j::to_value(c);
    EXPECT_EQ(std::get<double>(v.find("heat")->data), 0.10000000149011612);
    const auto& obj = *v.as_object();
    std::vector<std::string> keys;
    for (const auto& [k, _] : obj)
        keys.push_back(k);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(j::to_compact(*v.find("state")), R"({"Burning":2.5})");
    EXPECT_EQ(*v.find("burning"), j::Value("Dirt"));
    EXPECT_EQ(std::get<int64_t>(v.find("notch")->data), -3);
    EXPECT_EQ(std::get<uint64_t>(v.find("kind")->data), 18446744073709551615ull);
    // A record written from its tree lists keys sorted; read back it is the same record.
    auto back = j::from_value<Craft>(v);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, c);
}

TEST(JsonRead, RoundTripsAndReadsKeysInAnyOrder) {
    const Craft c = sample_craft();
    auto from_pretty = j::from_text<Craft>(j::to_pretty(c));
    ASSERT_TRUE(from_pretty) << from_pretty.error().message();
    EXPECT_EQ(*from_pretty, c);

    // Keys in reverse order.
    const j::Value v = j::to_value(c);
    std::string reversed = "{";
    const auto& obj = *v.as_object();
    std::vector<std::string> members;
    for (const auto& [k, e] : obj)
        members.push_back(j::to_compact(k) + ": " + j::to_compact(e));
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        reversed += (it == members.rbegin() ? "" : ", ") + *it;
    reversed += "}";
    auto from_reversed = j::from_text<Craft>(reversed);
    ASSERT_TRUE(from_reversed) << from_reversed.error().message();
    EXPECT_EQ(*from_reversed, c);
}

TEST(JsonRead, ExtraKeysAreSkippedButChecked) {
    auto ok = j::from_text<Stack>(
        R"({"x": {"a": [1, {"b": [[], {}]}, "s\u00e9\n"], "c": null}, "item": "Dirt", "x": -1.5e3, "amount": 7, "y": [true, false]})");
    ASSERT_TRUE(ok) << ok.error().message();
    EXPECT_EQ(*ok, (Stack{Item::Dirt, 7}));
    // Keys are compared after their escapes are resolved.
    EXPECT_EQ(*j::from_text<Stack>(R"({"it\u0065m": "Torch", "amount": 2})"), (Stack{Item::Torch, 2}));
    // Skipped values take no nesting level.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    EXPECT_TRUE(j::from_text<Stack>(R"({"deep": )" + deep + R"(, "item": "Stone", "amount": 1})"));
    EXPECT_EQ(err_of(j::from_text<Stack>(R"({"x": [1, 2,], "item": "Dirt", "amount": 7})")),
              "expected value at line 1 column 13");
    EXPECT_EQ(err_of(j::from_text<Stack>(R"({"x": {"a" 1}, "item": "Dirt", "amount": 7})")),
              "expected `:` at line 1 column 12");
}

TEST(JsonRead, StrictErrorsWithPositions) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"item":"Stone","amount":1,"item":"Dirt"})", "duplicate field `item` at line 1 column 33"},
        {R"({"item":"Stone","amount":1,"amount":1})", "duplicate field `amount` at line 1 column 35"},
        {R"({"item":"Stone","amount":1} x)", "trailing characters at line 1 column 29"},
        {R"({"item":"Stone","amount":"5"})", "invalid type: string \"5\", expected u16 at line 1 column 28"},
        {R"({"item":"Stone","amount":65536})",
         "invalid value: integer `65536`, expected u16 at line 1 column 30"},
        {R"({"item":"Stone","amount":-1})", "invalid value: integer `-1`, expected u16 at line 1 column 27"},
        {R"({"item":"Stone","amount":1.0})",
         "invalid type: floating point `1.0`, expected u16 at line 1 column 28"},
        {R"({"item":"Stone","amount":1e2})",
         "invalid type: floating point `100.0`, expected u16 at line 1 column 28"},
        {R"({"item":"Stone","amount":null})", "invalid type: null, expected u16 at line 1 column 29"},
        {R"({"item":"Stone"})", "missing field `amount` at line 1 column 16"},
        {"{\n  \"item\": \"Stone\",\n  \"amount\": 1\n", "EOF while parsing an object at line 4 column 0"},
        {R"({"item":"Stone","amount":1,})", "trailing comma at line 1 column 28"},
        {R"({"item":"Stone" "amount":1})", "expected `,` or `}` at line 1 column 17"},
        {R"({"item" "Stone"})", "expected `:` at line 1 column 9"},
        {R"({item:1})", "key must be a string at line 1 column 2"},
        {R"({"item":"Stone","amount":01})", "invalid number at line 1 column 27"},
        {R"({"item":"Stone","amount":-})", "invalid number at line 1 column 27"},
        {R"({"item":"Stone","amount":nul})", "expected ident at line 1 column 29"},
        {R"({"item":nul})", "expected value at line 1 column 9"},
        {R"({"item":"Sto)", "EOF while parsing a string at line 1 column 12"},
        {"{\"item\":\"St\x01one\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
        {R"({"item":"St\qone"})", "invalid escape at line 1 column 13"},
        {R"({"item":"\ud800"})", "unexpected end of hex escape at line 1 column 16"},
        {R"({"item":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 15"},
        {R"({"item":"\u12"})", "invalid escape at line 1 column 15"},
        {R"({"item":"\u12)", "EOF while parsing a string at line 1 column 13"},
        {"{\"item\":\"\xff\"}", "invalid unicode code point at line 1 column 11"},
        {R"({"item":5})", "expected value at line 1 column 9"},
        {R"({"item":"Rock","amount":1})",
         "unknown variant `Rock`, expected one of `Stone`, `Dirt`, `Torch` at line 1 column 14"},
        {R"(5)", "invalid type: integer `5`, expected struct Stack at line 1 column 1"},
        {R"("Stone")", "invalid type: string \"Stone\", expected struct Stack at line 1 column 7"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"({"item":"Stone","amount":1e999})", "number out of range at line 1 column 30"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(err_of(j::from_text<Stack>(text)), message) << text;
}

TEST(JsonRead, NullForAFloatPointsAtTheLastLetter) {
    const std::string text = "{\n  \"kind\": 1,\n  \"heat\": null,\n  \"time\": 1\n}";
    EXPECT_EQ(err_of(j::from_text<Craft>(text)), "invalid type: null, expected f32 at line 3 column 14");
    EXPECT_EQ(err_of(j::from_text<double>("  null")), "invalid type: null, expected f64 at line 1 column 6");
    EXPECT_EQ(err_of(j::from_text<glm::vec3>("[1, null, 2]")),
              "invalid type: null, expected f32 at line 1 column 8");
}

TEST(JsonRead, ScalarsAcceptTheirForms) {
    EXPECT_EQ(*j::from_text<float>("3"), 3.0f);
    EXPECT_EQ(*j::from_text<float>("-3"), -3.0f);
    EXPECT_EQ(*j::from_text<float>("0.1"), 0.1f);
    EXPECT_EQ(*j::from_text<double>("16777217"), 16777217.0);
    EXPECT_EQ(*j::from_text<float>("1e-400"), 0.0f);
    EXPECT_EQ(*j::from_text<int8_t>("-128"), -128);
    EXPECT_EQ(err_of(j::from_text<int8_t>("128")),
              "invalid value: integer `128`, expected i8 at line 1 column 3");
    EXPECT_EQ(*j::from_text<uint64_t>("18446744073709551615"), 18446744073709551615ull);
    EXPECT_EQ(err_of(j::from_text<uint64_t>("18446744073709551616")),
              "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 20");
    EXPECT_EQ(*j::from_text<int64_t>("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(err_of(j::from_text<int32_t>("-0")),
              "invalid type: floating point `-0.0`, expected i32 at line 1 column 2");
    EXPECT_EQ(err_of(j::from_text<bool>("1")),
              "invalid type: integer `1`, expected a boolean at line 1 column 1");
    EXPECT_EQ(err_of(j::from_text<std::string>("[")),
              "invalid type: sequence, expected a string at line 1 column 0");
    EXPECT_EQ(*j::from_text<std::string>(R"("caf\u00e9 \ud83d\ude00 \/")"), "café 😀 /");
    EXPECT_EQ(err_of(j::from_text<std::vector<int32_t>>("{}")),
              "invalid type: map, expected a sequence at line 1 column 0");
    EXPECT_EQ(err_of(j::from_text<std::vector<int32_t>>("[1,]")), "trailing comma at line 1 column 4");
    EXPECT_EQ(err_of(j::from_text<std::vector<int32_t>>("[1 2]")), "expected `,` or `]` at line 1 column 4");
    EXPECT_EQ(err_of(j::from_text<std::vector<int32_t>>("[1,2")),
              "EOF while parsing a list at line 1 column 4");
    EXPECT_EQ(*j::from_text<std::optional<float>>(" null "), std::nullopt);
}

TEST(JsonRead, NestingLimit) {
    const auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    EXPECT_TRUE(j::parse(nested(127)));
    EXPECT_EQ(err_of(j::parse(nested(128))), "recursion limit exceeded at line 1 column 128");
    std::string objects;
    for (int i = 0; i < 128; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(128, '}');
    EXPECT_EQ(err_of(j::parse(objects)), "recursion limit exceeded at line 1 column 636");
    using Deep = std::vector<std::vector<std::vector<int>>>;
    EXPECT_TRUE(j::from_text<Deep>("[[[1]]]"));
}

TEST(JsonRead, ArrayFormAndInvalidLengths) {
    EXPECT_EQ(*j::from_text<Stack>(R"(["Torch", 3])"), (Stack{Item::Torch, 3}));
    EXPECT_EQ(err_of(j::from_text<Stack>(R"(["Stone"])")),
              "invalid length 1, expected struct Stack with 2 elements at line 1 column 9");
    EXPECT_EQ(err_of(j::from_text<Stack>("[]")),
              "invalid length 0, expected struct Stack with 2 elements at line 1 column 2");
    EXPECT_EQ(err_of(j::from_text<Stack>(R"(["Stone",2,3])")), "trailing characters at line 1 column 12");
    EXPECT_EQ(err_of(j::from_text<Stack>(R"(["Stone",2,])")), "trailing comma at line 1 column 12");

    EXPECT_EQ(err_of(j::from_value<Stack>(*j::parse(R"(["Stone",2,3])"))),
              "invalid length 3, expected fewer elements in array");
    EXPECT_EQ(err_of(j::from_value<Stack>(*j::parse(R"(["Stone"])"))),
              "invalid length 1, expected struct Stack with 2 elements");
    EXPECT_EQ(err_of(j::from_value<Stack>(*j::parse("true"))),
              "invalid type: boolean `true`, expected struct Stack");

    // A fixed array inside a record read by position.
    EXPECT_EQ(err_of(j::from_text<Pockets>(R"([[null, null, ["Dirt", 1]], 5])")),
              "invalid length 3, expected an array of length 4 at line 1 column 26");
    EXPECT_EQ(err_of(j::from_value<Pockets>(*j::parse(R"([[null, null, ["Dirt", 1]], 5])"))),
              "invalid length 3, expected an array of length 4");
    // An optional field is excused by name, not by position.
    EXPECT_EQ(j::from_text<Pockets>(R"({"bar": [null, null, null, null]})")->origin, std::nullopt);
    EXPECT_EQ(err_of(j::from_text<Pockets>(R"([[null, null, null, null]])")),
              "invalid length 1, expected struct Pockets with 2 elements at line 1 column 26");

    EXPECT_EQ(err_of(j::from_text<glm::vec3>("[1, 2]")),
              "invalid length 2, expected a sequence of 3 f32 values at line 1 column 6");
    EXPECT_EQ(err_of(j::from_text<glm::mat4>("[]")),
              "invalid length 0, expected a sequence of 16 f32values at line 1 column 2");
    EXPECT_EQ(err_of(j::from_text<std::pair<uint16_t, glm::vec3>>("[1]")),
              "invalid length 1, expected a tuple of size 2 at line 1 column 3");
    EXPECT_EQ(err_of(j::from_value<glm::vec2>(*j::parse("[1, 2, 3]"))),
              "invalid length 3, expected fewer elements in array");
    EXPECT_EQ(err_of(j::from_value<glm::vec2>(*j::parse("{}"))),
              "invalid type: map, expected a sequence of 2 f32 values");
}

TEST(JsonRead, AllDefaultRecordTakesAnyPrefix) {
    const Prefs defaults{true, 6, 85, "fr"};
    EXPECT_EQ(*j::from_text<Prefs>("{}"), defaults);
    EXPECT_EQ(*j::from_text<Prefs>("[]"), defaults);
    EXPECT_EQ(*j::from_text<Prefs>("[false, 12]"), (Prefs{false, 12, 85, "fr"}));
    EXPECT_EQ(*j::from_text<Prefs>(R"({"language": "de", "other": 1})"), (Prefs{true, 6, 85, "de"}));
    EXPECT_EQ(*j::from_value<Prefs>(j::Value::Array{}), defaults);
    EXPECT_EQ(err_of(j::from_text<Prefs>(R"([true, 1, 2, "en", 5])")),
              "trailing characters at line 1 column 20");
    EXPECT_EQ(err_of(j::from_text<Prefs>(R"({"master_volume": 300})")),
              "invalid value: integer `300`, expected u8 at line 1 column 21");
}

TEST(JsonRead, EnumForms) {
    EXPECT_EQ(*j::from_text<State>(R"("Wreck")"), State(Wreck{}));
    EXPECT_EQ(*j::from_text<State>(R"({"Wreck": null})"), State(Wreck{}));
    EXPECT_EQ(*j::from_text<State>(R"( { "Burning" : 2.5 } )"), State(2.5f));
    EXPECT_EQ(*j::from_text<Item>(R"({"Torch":null})"), Item::Torch);

    const std::pair<std::string, std::string> text_errors[] = {
        {R"({"Wreck": 5})", "invalid type: integer `5`, expected unit at line 1 column 11"},
        {R"("Burning")", "invalid type: unit variant, expected newtype variant at line 1 column 9"},
        {R"("wreck")",
         "unknown variant `wreck`, expected one of `Flying`, `Landed`, `Burning`, `Wreck` at line 1 column "
         "7"},
        {R"({"Wreck": null, "Flying": null})", "expected value at line 1 column 14"},
        {R"({"Wreck": null)", "EOF while parsing an object at line 1 column 14"},
        {R"({})", "expected value at line 1 column 2"},
        {R"({5: null})", "invalid type: integer `5`, expected variant identifier at line 1 column 2"},
        {R"(null)", "expected value at line 1 column 1"},
        {R"([])", "expected value at line 1 column 1"},
    };
    for (const auto& [text, message] : text_errors)
        EXPECT_EQ(err_of(j::from_text<State>(text)), message) << text;
    EXPECT_EQ(err_of(j::from_text<Gear>(R"("Middle")")),
              "unknown variant `Middle`, expected `Up` or `Down` at line 1 column 8");
    EXPECT_EQ(err_of(j::from_text<Lonely>(R"("Other")")),
              "unknown variant `Other`, expected `Only` at line 1 column 7");

    EXPECT_EQ(*j::from_value<State>(*j::parse(R"({"Burning": 3})")), State(3.0f));
    const std::pair<std::string, std::string> tree_errors[] = {
        {R"({"Wreck": 5})", "invalid type: integer `5`, expected unit"},
        {R"("Burning")", "invalid type: unit variant, expected newtype variant"},
        {R"({"Wreck": null, "Flying": null})", "invalid value: map, expected map with a single key"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"(5)", "invalid type: integer `5`, expected string or map"},
        {R"(["Wreck"])", "invalid type: sequence, expected string or map"},
        {R"("Sunk")", "unknown variant `Sunk`, expected one of `Flying`, `Landed`, `Burning`, `Wreck`"},
    };
    for (const auto& [text, message] : tree_errors) {
        EXPECT_EQ(err_of(j::from_value<State>(*j::parse(text))), message) << text;
    }
}

TEST(JsonRead, TupleRecordsAreArraysOnly) {
    EXPECT_EQ(j::to_compact(Cube{3, 0.5f}), "[3,0.5]");
    EXPECT_EQ(*j::from_text<Cube>("[3, 0.5]"), (Cube{3, 0.5f}));
    EXPECT_EQ(err_of(j::from_text<Cube>("{}")),
              "invalid type: map, expected tuple struct Cube at line 1 column 0");
    EXPECT_EQ(err_of(j::from_text<Cube>("[3]")),
              "invalid length 1, expected tuple struct Cube with 2 elements at line 1 column 3");
}

TEST(JsonValue, ParseKeepsNumberFormsAndLastDuplicate) {
    auto v = j::parse(R"({"b": [1, -2, 2.5, -0], "a": {"x": 1, "x": 2}, "s": "\u0041"})");
    ASSERT_TRUE(v) << v.error().message();
    const auto& b = *v->find("b")->as_array();
    EXPECT_EQ(std::get<uint64_t>(b[0].data), 1u);
    EXPECT_EQ(std::get<int64_t>(b[1].data), -2);
    EXPECT_EQ(std::get<double>(b[2].data), 2.5);
    EXPECT_TRUE(std::signbit(std::get<double>(b[3].data)));
    EXPECT_EQ(*v->find("a")->find("x"), j::Value(2));
    EXPECT_EQ(j::to_compact(*v), R"({"a":{"x":2},"b":[1,-2,2.5,-0.0],"s":"A"})");
    EXPECT_EQ(err_of(j::parse("[1] [2]")), "trailing characters at line 1 column 5");
    EXPECT_EQ(err_of(j::parse("\n\n  [1,\n tru]")), "expected ident at line 4 column 5");
}

// The doubled-key option: refused at the second key at any depth and however it is spelled,
// keys repeated across sibling objects are fine, and without the option the last value wins.
TEST(JsonWriter, QuaternionsAreWrittenXyzw) {
    const glm::quat q(4.0f, 1.0f, 2.0f, 3.0f);  // w first in glm's constructor
    EXPECT_EQ(j::to_compact(q), "[1.0,2.0,3.0,4.0]");
    EXPECT_EQ(j::to_compact(j::to_value(q)), "[1.0,2.0,3.0,4.0]");
    const auto back = j::from_text<glm::quat>("[1, 2, 3, 4]");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, q);
    EXPECT_EQ(*j::from_value<glm::quat>(*j::parse("[1, 2, 3, 4]")), q);
}

// A damaged file may hold a NUL byte where a value belongs: that is no end of the text.
TEST(JsonRead, ANulByteIsNoEndOfTheText) {
    const std::string_view nul("\0", 1);
    const std::string expected = "expected value at line 1 column 1";
    EXPECT_EQ(err_of(j::from_text<int32_t>(nul)), expected);
    EXPECT_EQ(err_of(j::from_text<uint16_t>(nul)), expected);
    EXPECT_EQ(err_of(j::from_text<double>(nul)), expected);
    EXPECT_EQ(err_of(j::from_text<std::vector<int32_t>>(nul)), expected);
    EXPECT_EQ(err_of(j::from_text<Stack>(nul)), expected);
    EXPECT_EQ(err_of(j::parse(nul)), expected);
}

// A reader given a view into a longer buffer never looks past the view's end.
TEST(JsonRead, NumbersEndWithTheirView) {
    const std::string buffer = "12e3 1.5e2";
    EXPECT_EQ(*j::parse(std::string_view(buffer).substr(0, 2)), j::Value(12));
    EXPECT_EQ(*j::parse(std::string_view(buffer).substr(5, 3)), j::Value(1.5));
    EXPECT_EQ(*j::from_text<float>(std::string_view(buffer).substr(5, 3)), 1.5f);
}

TEST(JsonRead, AFaultInAKeyKeepsItsOwnMessage) {
    EXPECT_EQ(err_of(j::from_text<Stack>(R"({"it\qem": 1})")), "invalid escape at line 1 column 6");
    EXPECT_EQ(err_of(j::parse(R"({"it\qem": 1})")), "invalid escape at line 1 column 6");
    EXPECT_EQ(err_of(j::parse("{\"it\xff"
                              "em\": 1}")),
              "invalid unicode code point at line 1 column 8");
}

// A map's members reach the entry reader in text order, duplicates too, each with a key of its own:
// an escaped key is unescaped into scratch space that an escaped value overwrites. The first fault
// ends the map with its own message.
TEST(JsonRead, MapEntriesComeInTextOrderAndStopAtTheFirstFault) {
    using Members = std::vector<std::pair<std::string, std::string>>;
    const auto read = [](std::string_view text, Members& out) -> std::string {
        j::TextReader r(text);
        const bool ok = j::read_map_entries(r,
                                            [&](std::string key) {
                                                std::string value;
                                                if (!r.read_string(value)) return false;
                                                out.emplace_back(std::move(key), std::move(value));
                                                return true;
                                            }) &&
                        r.finish();
        return ok ? "<ok>" : r.error().message();
    };
    Members members;
    EXPECT_EQ(read(R"({"ba": "xy", "ab": "z", "ba": ""})", members), "<ok>");
    EXPECT_EQ(members, (Members{{"ba", "xy"}, {"ab", "z"}, {"ba", ""}}));
    members.clear();
    EXPECT_EQ(read(" {} ", members), "<ok>");
    EXPECT_TRUE(members.empty());
    const std::pair<std::string_view, std::string_view> faults[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"(["a"])", "invalid type: sequence, expected a map at line 1 column 0"},
        {R"({"a": "x",})", "trailing comma at line 1 column 11"},
        {R"({"a" "x"})", "expected `:` at line 1 column 6"},
        {R"({"a": 1})", "invalid type: integer `1`, expected a string at line 1 column 7"},
        {R"({"a": "x")", "EOF while parsing an object at line 1 column 9"},
    };
    for (const auto& [text, message] : faults) {
        Members ignored;
        EXPECT_EQ(read(text, ignored), message) << text;
    }
}

TEST(JsonRead, WideUnsignedTypesAreNamedU64) {
    EXPECT_EQ(err_of(j::from_text<unsigned long long>("-1")),
              "invalid value: integer `-1`, expected u64 at line 1 column 2");
    EXPECT_EQ(*j::from_text<unsigned long long>("18446744073709551615"), 18446744073709551615ull);
}

TEST(JsonUtf8, WellFormedAndMalformedSequences) {
    const std::pair<std::string, bool> cases[] = {
        {"plain ascii text", true},
        {"caf\xc3\xa9", true},               // two bytes
        {"\xe0\xa4\xa8\xe0\xa4\xae", true},  // three bytes after E0 (Devanagari)
        {"\xe2\x82\xac", true},              // euro sign
        {"\xef\xbf\xbd", true},              // last three-byte lead
        {"\xf0\x9f\x98\x80", true},          // four bytes
        {"\xf4\x8f\xbf\xbf", true},          // U+10FFFF
        {"\xc1\xbf", false},                 // overlong two bytes
        {"\xe0\x9f\xbf", false},             // overlong three bytes
        {"\xed\xa0\x80", false},             // a surrogate
        {"\xf0\x8f\xbf\xbf", false},         // overlong four bytes
        {"\xf4\x90\x80\x80", false},         // past U+10FFFF
        {"\xf5\x80\x80\x80", false},         // no such lead
        {"\xe0\xa4", false},                 // cut short
        {"\xc3(", false},                    // bad continuation
        {"ascii then \x80", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(j::valid_utf8(text), valid) << ::testing::PrintToString(text);
}

TEST(JsonValue, DoubledKeysRefusedOnlyWhenAsked) {
    const j::ReadOptions strict{.refuse_doubled_keys = true};
    const struct {
        const char* text;
        const char* fault;  // null: parses under the option too
    } cases[] = {
        {R"({"x": 1, "x": 2})", "duplicate field `x` at line 1 column 12"},
        {"[{\"a\": [{\"k\": 1,\n  \"k\": 1}]}]", "duplicate field `k` at line 2 column 5"},
        {R"({"x": 1, "\u0078": 2})", "duplicate field `x` at line 1 column 17"},
        {R"({"x": {"x": 1}, "y": {"x": 2}})", nullptr},
        {R"([{"x": 1}, {"x": 2}])", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(j::parse(c.text)) << "the default reader keeps the last value";
        if (c.fault)
            EXPECT_EQ(err_of(j::parse(c.text, strict)), c.fault);
        else
            EXPECT_TRUE(j::parse(c.text, strict));
    }
    EXPECT_EQ(*j::parse(R"({"x": 1, "x": 2})")->find("x"), j::Value(2));
    // A typed read of trees under the option refuses the doubled key inside them.
    EXPECT_TRUE(j::from_text<std::vector<j::Value>>(R"([{"x": 1, "x": 2}])"));
    EXPECT_EQ(err_of(j::from_text<std::vector<j::Value>>(R"([{"x": 1, "x": 2}])", strict)),
              "duplicate field `x` at line 1 column 13");
}

}  // namespace
