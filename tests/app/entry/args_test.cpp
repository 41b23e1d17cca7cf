#include "app/entry/args.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace mf::app {
namespace {

ParsedArgs parse(std::initializer_list<const char*> rest) {
    std::vector<const char*> argv{"morrowfen"};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return parse_args(argv);
}

Args parse_ok(std::initializer_list<const char*> rest) {
    ParsedArgs parsed = parse(rest);
    if (const auto* exit = std::get_if<ArgsExit>(&parsed)) {
        ADD_FAILURE() << "parser refused: " << exit->text;
        return {};
    }
    return std::get<Args>(parsed);
}

TEST(Args, DefaultsWithNoOptions) {
    const Args args = parse_ok({});
    EXPECT_FALSE(args.seed);
    EXPECT_FALSE(args.save_dir);
    EXPECT_FALSE(args.software);
    EXPECT_FALSE(args.skip_menu);
    EXPECT_EQ(args.width, 1280u);
    EXPECT_EQ(args.height, 720u);
    EXPECT_FALSE(args.workers);
    EXPECT_FALSE(args.trace);
    EXPECT_FALSE(args.probe);
}

TEST(Args, FrenchAliasesMatchTheEnglishNames) {
    for (const char* name : {"--seed", "--graine"}) {
        const Args args = parse_ok({name, "18446744073709551615"});
        ASSERT_TRUE(args.seed) << name;
        EXPECT_EQ(*args.seed, 18446744073709551615ull) << name;
    }
    EXPECT_TRUE(parse_ok({"--software"}).software);
    EXPECT_TRUE(parse_ok({"--logiciel"}).software);
    EXPECT_EQ(*parse_ok({"--graine=42"}).seed, 42u);
    // Seeds are decimal: a leading zero is not octal.
    EXPECT_EQ(*parse_ok({"--seed", "010"}).seed, 10u);
    EXPECT_EQ(*parse_ok({"--seed", "0"}).seed, 0u);
}

TEST(Args, EveryOptionReachesItsField) {
    const Args args =
        parse_ok({"--save-dir", "/tmp/worlds", "--skip-menu", "--width", "1920", "--height=1080", "--workers",
                  "6", "--trace", "trace.jsonl", "--probe=out/probe"});
    EXPECT_EQ(args.save_dir->string(), "/tmp/worlds");
    EXPECT_TRUE(args.skip_menu);
    EXPECT_EQ(args.width, 1920u);
    EXPECT_EQ(args.height, 1080u);
    EXPECT_EQ(*args.workers, 6u);
    EXPECT_EQ(args.trace->string(), "trace.jsonl");
    EXPECT_EQ(args.probe->string(), "out/probe");
}

TEST(Args, RefusalsGiveANonZeroCodeAndTheParsersMessage) {
    struct Case {
        std::vector<const char*> argv;
        const char* mentions;
    };
    const std::vector<Case> cases{
        {{"--frobnicate"}, "frobnicate"},
        {{"--width", "wide"}, "wide"},
        {{"--height", "-5"}, "-5"},
        {{"--seed", "18446744073709551616"}, "18446744073709551616"},  // one past u64
        {{"--seed", "-1"}, "-1"},
        {{"--seed", "0x10"}, "0x10"},
        {{"--width", "4294967296"}, "4294967296"},  // one past u32
        {{"--width", "640.5"}, "640.5"},
        {{"--workers", ""}, "workers"},
        {{"--workers"}, "workers"},  // value missing
        {{"stray"}, "stray"},
        // An empty path names no folder: refused here, not left to fail once the game runs.
        {{"--save-dir", ""}, "--save-dir: the path is empty"},
        {{"--trace", ""}, "--trace: the path is empty"},
        {{"--probe", ""}, "--probe: the path is empty"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"morrowfen"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        const ParsedArgs parsed = parse_args(argv);
        const auto* exit = std::get_if<ArgsExit>(&parsed);
        ASSERT_NE(exit, nullptr) << c.mentions;
        EXPECT_EQ(exit->code, kUsageExitCode) << c.mentions;
        EXPECT_NE(exit->text.find(c.mentions), std::string::npos) << exit->text;
        EXPECT_NE(exit->text.find("\nUsage: morrowfen [OPTIONS]"), std::string::npos) << exit->text;
    }
}

TEST(Args, HelpAndVersionEndWithCodeZero) {
    for (const char* flag : {"--help", "-h"}) {
        const ParsedArgs parsed = parse({flag});
        const auto* exit = std::get_if<ArgsExit>(&parsed);
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->code, 0);
        EXPECT_NE(exit->text.find("--graine"), std::string::npos) << exit->text;
    }
    const ParsedArgs version = parse({"--version"});
    ASSERT_TRUE(std::holds_alternative<ArgsExit>(version));
    EXPECT_EQ(std::get<ArgsExit>(version).code, 0);
    EXPECT_NE(std::get<ArgsExit>(version).text.find("0.1.14"), std::string::npos);
}

TEST(Args, HelpGivesTheRanges) {
    const ParsedArgs parsed = parse({"--help"});
    ASSERT_TRUE(std::holds_alternative<ArgsExit>(parsed));
    const std::string& help = std::get<ArgsExit>(parsed).text;
    for (const char* range : {"1 to 12", "320 to 3840", "200 to 2160", "folder must exist"})
        EXPECT_NE(help.find(range), std::string::npos) << range << " in\n" << help;
}

// A --workers value outside 1..12 is clamped, not refused (a script passing its machine's core
// count keeps working), and the clamp is said.
TEST(Args, WorkersOutsideTheRangeAreClampedAndSaid) {
    struct Case {
        const char* value;
        std::uint64_t used;
        const char* note;  // none when inside the range
    };
    const Case cases[] = {
        {"0", 1, "--workers 0 is outside 1..12: using 1"},
        {"1000000", 12, "--workers 1000000 is outside 1..12: using 12"},
        {"13", 12, "--workers 13 is outside 1..12: using 12"},
        {"18446744073709551615", 12, "--workers 18446744073709551615 is outside 1..12: using 12"},
        {"1", 1, nullptr},
        {"12", 12, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Args args = parse_ok({"--workers", c.value});
        EXPECT_EQ(default_worker_count(args, 64), c.used);
        const auto note = workers_note(args);
        ASSERT_EQ(note.has_value(), c.note != nullptr) << note.value_or("");
        if (c.note) EXPECT_EQ(*note, c.note);
    }
    EXPECT_FALSE(workers_note(parse_ok({})));
}

TEST(Args, DefaultWorkerCount) {
    struct Case {
        std::optional<std::uint64_t> option;
        unsigned cpus;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {std::nullopt, 1, 2},
        {std::nullopt, 4, 2},
        {std::nullopt, 8, 4},
        {std::nullopt, 14, 10},
        {std::nullopt, 64, 10},
        {0, 8, 1},
        {5, 8, 5},
        {12, 2, 12},
        {99, 2, 12},
    };
    for (const Case& c : cases) {
        Args args;
        args.workers = c.option;
        EXPECT_EQ(default_worker_count(args, c.cpus), c.expected)
            << "option " << c.option.value_or(999) << " cpus " << c.cpus;
    }
}

}  // namespace
}  // namespace mf::app
