#include "diag/markers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "diagb_support.h"
#include "support/gone_process.h"

namespace {

namespace fs = std::filesystem;
using namespace mf::diag;

// A private temporary service data folder for each test.
class RunMarkerTest : public diagb::LocalDataTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LocalDataTest::SetUp());
        data_ = root_ / "Tovalin";
        sessions_ = data_ / "sessions";
        fs::create_directories(sessions_);
    }

    void put(const fs::path& p, std::string_view text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    fs::path data_, sessions_;
};

// A process id that certainly belongs to no running process.
TEST_F(RunMarkerTest, MarkerRoundTripsAndReadsTheArrayForm) {
    Marker m;
    m.pid = 4242;
    m.started = 1700000000;
    m.version = "0.1.14";
    m.log = "/x/logs/tovalin.log";
    m.panic = "panic in thread 'main' at a.cpp:1:1: boom";
    m.memory = R"({"gauges":{"chunks":3},"heap_mib":null,"working_set_mib":12})";
    m.updated = 1700000060;
    const fs::path path = session_marker_path(4242);
    EXPECT_EQ(path, sessions_ / "session-4242.json");
    ASSERT_TRUE(write_run_marker(path, m));
    EXPECT_EQ(read_run_marker(path), m);
    EXPECT_FALSE(fs::exists(sessions_ / "session-4242.tmp"));
    const std::string text = diagb::read_text(path);
    EXPECT_LT(text.find("\"pid\""), text.find("\"started\""));
    EXPECT_LT(text.find("\"memory\""), text.find("\"updated\""));
    EXPECT_NE(text.find("\n  \"error\": null"), std::string::npos);

    EXPECT_EQ(parse_marker(R"({"pid": 7, "started": 5, "version": "0.1.13"})"),
              (Marker{7, 5, "0.1.13", {}, {}, {}, {}, 0}));
    EXPECT_EQ(parse_marker(R"([7, 5, "v", "l", null, "e", {"a": 1}, 9])"),
              (Marker{7, 5, "v", "l", {}, "e", R"({"a":1})", 9}));
    EXPECT_FALSE(parse_marker(R"({"pid": 7, "version": "v"})"));
    EXPECT_FALSE(parse_marker(R"({"pid": -7, "started": 5, "version": "v"})"));
    EXPECT_FALSE(parse_marker("{"));
    EXPECT_FALSE(read_run_marker(sessions_ / "session-1.json"));
}

TEST_F(RunMarkerTest, VerdictTable) {
    struct Case {
        std::string_view what;
        std::optional<Marker> marker;
        std::optional<std::string_view> fatal;
        std::optional<std::string_view> log;
        std::optional<uint32_t> code;
        std::optional<std::string_view> kind;  // none: no verdict
        std::string_view summary;
    };
    const Marker plain{1, 100, "0.1.13", {}, {}, {}, {}, 160};
    auto with_log = [&](Marker m) {
        m.log = (root_ / "run.log").string();
        return m;
    };
    auto with_panic = [](Marker m) {
        m.panic = "panic in thread 'main' at a.cpp:3:4: boom";
        return m;
    };
    auto with_error = [](Marker m, std::string e) {
        m.error = std::move(e);
        return m;
    };
    const Case cases[] = {
        {"clean exit", {}, {}, {}, 0u, {}, ""},
        {"vanished without traces", {}, {}, {}, {}, {}, ""},
        {"exit 0 with its marker left",
         plain,
         {},
         {},
         0u,
         "unknown",
         "the game stopped: exit 0 without a clean shutdown (0x00000000)"},
        {"bare signal",
         {},
         {},
         {},
         139u,
         "exception",
         "the game stopped: SIGSEGV (segmentation fault) (0x0000008B)"},
        {"fatal stack overflow beats the code",
         plain,
         "FATAL STACK_OVERFLOW (0xC00000FD) at x+0x1\n",
         {},
         139u,
         "stack_overflow",
         "FATAL STACK_OVERFLOW (0xC00000FD) at x+0x1"},
        {"out of memory, first non-blank line trimmed",
         {},
         "\n   \n  OUT OF MEMORY: an allocation of 8 bytes  \nx\n",
         {},
         {},
         "out_of_memory",
         "OUT OF MEMORY: an allocation of 8 bytes"},
        {"access violation keeps the code's kind",
         plain,
         "FATAL ACCESS_VIOLATION (0xC0000005) at 0x10\n",
         {},
         0xC0000005u,
         "exception",
         "FATAL ACCESS_VIOLATION (0xC0000005) at 0x10"},
        {"blank fatal file is no evidence", {}, " \n\t\n", {}, {}, {}, ""},
        {"stack overflow printed in the log",
         with_panic(with_log(plain)),
         {},
         "a\r\nthread 'main' has overflowed its stack\r\nmemory allocation of 5 bytes failed\nz\n",
         134u,
         "stack_overflow",
         "thread 'main' has overflowed its stack"},
        {"allocation failure printed in the log",
         with_log(plain),
         {},
         "memory allocation of 1 bytes failed\n  memory allocation of 99 bytes failed  \n",
         {},
         "out_of_memory",
         "memory allocation of 99 bytes failed"},
        {"log without evidence falls through to the panic",
         with_panic(with_log(plain)),
         {},
         "all quiet\n",
         101u,
         "panic",
         "panic in thread 'main' at a.cpp:3:4: boom"},
        {"panic beats error",
         with_error(with_panic(plain), "it failed"),
         {},
         {},
         1u,
         "panic",
         "panic in thread 'main' at a.cpp:3:4: boom"},
        {"device lost",
         with_error(plain, "rendering: vkQueueSubmit: ERROR_DEVICE_LOST"),
         {},
         {},
         1u,
         "device_lost",
         "rendering: vkQueueSubmit: ERROR_DEVICE_LOST"},
        {"error",
         with_error(plain, "opening the world: no such file"),
         {},
         {},
         1u,
         "error",
         "opening the world: no such file"},
        {"marker without a code",
         plain,
         {},
         {},
         {},
         "unknown",
         "the game stopped without closing (killed, power loss or a hard crash)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t pid = 777001;
        remove_run_files(pid);
        fs::remove(root_ / "run.log");
        if (c.marker) {
            Marker m = *c.marker;
            m.pid = pid;
            ASSERT_TRUE(write_run_marker(session_marker_path(pid), m));
        }
        if (c.fatal) put(fatal_file_path(pid), *c.fatal);
        if (c.log) put(root_ / "run.log", *c.log);

        const std::optional<Record> r = classify_last_run(pid, c.code);
        ASSERT_EQ(r.has_value(), c.kind.has_value());
        if (!r) continue;
        EXPECT_EQ(r->kind, *c.kind);
        EXPECT_EQ(r->summary, c.summary);
        EXPECT_EQ(r->pid, pid);
        EXPECT_EQ(r->version, c.marker ? "0.1.13" : "0.1.14");
        EXPECT_EQ(r->code.has_value(), c.code.has_value());
        EXPECT_EQ(r->code_name.has_value(), c.code.has_value());
        if (c.code) {
            EXPECT_EQ(*r->code, static_cast<int64_t>(*c.code));
        }
        EXPECT_EQ(r->uptime_s, c.marker ? std::optional<uint64_t>(60) : std::nullopt);
        EXPECT_GT(r->time, 1'600'000'000u);
        EXPECT_FALSE(r->dump);
    }
}

TEST_F(RunMarkerTest, RecordCarriesMarkerFactsAndAnExistingDump) {
    const uint32_t pid = 777002;
    Marker m{pid, 500, "", "/some/log", {}, {}, R"({"heap_mib":4})", 400};
    ASSERT_TRUE(write_run_marker(session_marker_path(pid), m));
    put(data_ / "dumps" / "tovalin-777002.dmp", "MDMP");
    const auto r = classify_last_run(pid, 3221225477u);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->version, "0.1.14");  // an empty version in the marker
    EXPECT_EQ(r->uptime_s, 0u);       // updated before started
    EXPECT_EQ(r->log, "/some/log");
    EXPECT_EQ(r->memory, R"({"heap_mib":4})");
    EXPECT_EQ(r->dump, (data_ / "dumps" / "tovalin-777002.dmp").string());
    EXPECT_EQ(r->code_name, "ACCESS_VIOLATION (0xC0000005)");
    EXPECT_EQ(r->summary, "the game stopped: ACCESS_VIOLATION (0xC0000005)");

    m.started = 0;
    ASSERT_TRUE(write_run_marker(session_marker_path(pid), m));
    EXPECT_FALSE(classify_last_run(pid, {})->uptime_s);
}

TEST_F(RunMarkerTest, StaleScanClassifiesGoneProcessesOnly) {
    const uint32_t gone = static_cast<uint32_t>(mf::test::gone_process_id());
    const uint32_t self = static_cast<uint32_t>(getpid());
    const uint32_t alive = static_cast<uint32_t>(getppid());
    put(sessions_ / fmt::format("session-{}.json", gone),
        fmt::format(R"({{"pid": {}, "started": 10, "version": "0.1.14", "updated": 25}})", gone));
    put(sessions_ / fmt::format("fatal-{}.txt", gone), "FATAL ACCESS_VIOLATION (0xC0000005) at 0x0\n");
    for (uint32_t id : {self, alive}) {
        put(sessions_ / fmt::format("session-{}.json", id),
            fmt::format(R"({{"pid": {}, "started": 10, "version": "0.1.14"}})", id));
    }
    for (const char* odd : {"session-abc.json", "fatal-.txt", "session-12x.json", "notes.txt"})
        put(sessions_ / odd, "x");

    check_stale_sessions();

    EXPECT_FALSE(fs::exists(sessions_ / fmt::format("session-{}.json", gone)));
    EXPECT_FALSE(fs::exists(sessions_ / fmt::format("fatal-{}.txt", gone)));
    EXPECT_TRUE(fs::exists(sessions_ / fmt::format("session-{}.json", self)));
    EXPECT_TRUE(fs::exists(sessions_ / fmt::format("session-{}.json", alive)));
    for (const char* odd : {"session-abc.json", "fatal-.txt", "session-12x.json", "notes.txt"})
        EXPECT_TRUE(fs::exists(sessions_ / odd)) << odd;

    const auto pending = read_pending_report();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->pid, gone);
    EXPECT_EQ(pending->kind, "unknown");  // no exit code is known for a vanished run
    EXPECT_EQ(pending->summary, "FATAL ACCESS_VIOLATION (0xC0000005) at 0x0");
    EXPECT_EQ(pending->uptime_s, 15u);
}

TEST(RunMarkerIds, DecimalIdsWithAnOptionalPlus) {
    EXPECT_EQ(parse_u32_decimal("+12"), 12u);
    EXPECT_EQ(parse_u32_decimal("4294967295"), 4294967295u);
    EXPECT_FALSE(parse_u32_decimal("4294967296"));
    EXPECT_FALSE(parse_u32_decimal(""));
    EXPECT_FALSE(parse_u32_decimal("+"));
    EXPECT_FALSE(parse_u32_decimal("-1"));
    EXPECT_FALSE(parse_u32_decimal("12a"));
}

TEST_F(RunMarkerTest, OwnMarkerLifecycle) {
    test_hooks::forget_fatal_file_path();
    start_run_marker();
    const uint32_t self = static_cast<uint32_t>(getpid());
    const auto started = read_run_marker(session_marker_path(self));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->pid, self);
    EXPECT_EQ(started->version, "0.1.14");
    EXPECT_EQ(started->started, started->updated);
    EXPECT_FALSE(started->panic);
    ASSERT_NE(own_fatal_file_path(), nullptr);
    EXPECT_EQ(fs::path(own_fatal_file_path()), sessions_ / fmt::format("fatal-{}.txt", self));
    EXPECT_FALSE(fs::exists(own_fatal_file_path()));

    record_run_panic("first");
    record_run_panic("second");
    record_run_error(std::string(4100, 'e'));
    record_marker_memory(R"({"working_set_mib": 5})");
    append_fatal_line("FATAL one");
    append_fatal_line("FATAL two");

    const auto m = read_run_marker(session_marker_path(self));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->panic, "first");
    EXPECT_EQ(m->error, std::string(4000, 'e'));
    EXPECT_EQ(m->memory, R"({"working_set_mib":5})");
    EXPECT_EQ(diagb::read_text(own_fatal_file_path()), "FATAL one\nFATAL two\n");

    remove_own_run_files();
    EXPECT_FALSE(fs::exists(session_marker_path(self)));
    EXPECT_FALSE(fs::exists(fatal_file_path(self)));
    // Without a marker the writers recreate nothing.
    record_run_error("late");
    EXPECT_FALSE(fs::exists(session_marker_path(self)));
    test_hooks::forget_fatal_file_path();
}

}  // namespace
