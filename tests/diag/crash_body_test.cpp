#include "diag/crash_body.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/json.h"

namespace {

namespace fs = std::filesystem;
namespace json = mf::base::json;
using namespace mf::diag;

json::Value parse_body(const std::string& text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : json::Value();
}

// Keys in the order they appear in the compact text.
std::vector<std::string> key_order(const std::string& text) {
    std::vector<std::string> keys;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') --depth;
        if (c == '"') {
            const std::size_t end = text.find('"', i + 1);
            if (depth == 1 && text[end + 1] == ':') keys.push_back(text.substr(i + 1, end - i - 1));
            i = end;
        }
    }
    return keys;
}

TEST(CrashBody, SortedKeysMaskedTextsAndNoPaths) {
    char tmpl[] = "/tmp/mf-diag-body-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    const fs::path log = dir / "run.log";
    std::string content;
    while (content.size() < 50000)
        content += "line with nothing personal\n";
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    content += std::string("[main] opened ") + home + "/world.json for ana@example.org\n";
    std::ofstream(log, std::ios::binary) << content;

    Record r;
    r.kind = "exception";
    r.code = 139;
    r.code_name = "SIGSEGV (segmentation fault) (0x0000008B)";
    r.summary = std::string("crash in ") + home + "/x " + std::string(2500, 's');
    r.time = 1741944605;
    r.version = "0.1.14";
    r.pid = 4321;
    r.log = log.string();
    r.dump = (dir / "tovalin-4321.dmp").string();
    r.uptime_s = 12;
    r.memory = R"({"heap_mib":3})";

    const std::string text = crash_report_body(r, true);
    const std::vector<std::string> keys = key_order(text);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys, (std::vector<std::string>{"code", "codeName", "compte", "cpu", "driver", "gpu", "hasDump",
                                              "kind", "logTail", "memory", "os", "ramMib", "summary",
                                              "threads", "time", "uptimeS", "version", "vramMib"}));
    EXPECT_EQ(text.find(dir.string()), std::string::npos);
    EXPECT_EQ(text.find("4321"), std::string::npos);

    const json::Value body = parse_body(text);
    const auto str = [&](std::string_view k) { return *body.find(k)->as_string(); };
    EXPECT_EQ(*body.find("code"), json::Value(139));
    EXPECT_EQ(*body.find("hasDump"), json::Value(true));
    EXPECT_EQ(*body.find("compte"), json::Value(true));
    EXPECT_EQ(*body.find("memory"), json::Value(json::Value::Object{{"heap_mib", json::Value(3)}}));
    EXPECT_EQ(*body.find("uptimeS"), json::Value(12));
    // Masked first, then cut: the mask counts as six characters.
    EXPECT_TRUE(str("summary").starts_with("crash in <home>/x sss"));
    EXPECT_EQ(str("summary").size(), 2000u);
    const std::string tail = str("logTail");
    EXPECT_LT(tail.size(), 41000u);
    EXPECT_TRUE(tail.starts_with("line with"));
    EXPECT_TRUE(tail.ends_with("opened <home>/world.json for <email>\n")) << tail.substr(tail.size() - 80);
    EXPECT_FALSE(str("cpu").empty());
    EXPECT_FALSE(str("os").empty());
    fs::remove_all(dir);
}

TEST(CrashBody, AbsentFactsAreNullAndTheGpuComesFromItsSlot) {
    Record r;
    r.kind = "unknown";
    r.summary = "gone";
    r.version = "0.1.14";
    const json::Value before = parse_body(crash_report_body(r, false));
    EXPECT_EQ(*before.find("logTail"), json::Value(""));
    EXPECT_EQ(*before.find("hasDump"), json::Value(false));
    EXPECT_EQ(*before.find("compte"), json::Value(false));
    for (const char* k : {"code", "codeName", "uptimeS", "memory"})
        EXPECT_TRUE(before.find(k)->is_null()) << k;
    if (!gpu_info_snapshot()) {
        for (const char* k : {"gpu", "driver", "vramMib"})
            EXPECT_TRUE(before.find(k)->is_null()) << k;
    }

    record_gpu_info({"llvmpipe (LLVM 15.0.6, 256 bits)", "22.3.6", 2048});
    const json::Value after = parse_body(crash_report_body(r, false));
    EXPECT_EQ(*after.find("gpu"), json::Value("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_EQ(*after.find("driver"), json::Value("22.3.6"));
    EXPECT_EQ(*after.find("vramMib"), json::Value(2048));
}

TEST(SystemDescription, LinuxSources) {
    EXPECT_EQ(tidy_cpu_brand(std::string("  Intel(R)  Core(TM)\ti7 CPU  \0\0\0", 33)),
              "Intel(R) Core(TM) i7 CPU");
    EXPECT_EQ(tidy_cpu_brand(std::string("\0\0 ", 3)), "x86_64");
    EXPECT_EQ(tidy_cpu_brand(""), "x86_64");
    EXPECT_EQ(os_release_pretty_name("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(os_release_pretty_name("PRETTY_NAME=Arch\n"), "Arch");
    EXPECT_EQ(os_release_pretty_name("NAME=x\n"), "");

    const SystemDescription d = windows_version();
    EXPECT_FALSE(d.os.empty());
    EXPECT_EQ(d.os, std::string(d.os.c_str()));
    EXPECT_GE(d.threads, 1u);
    EXPECT_GT(d.ram_mib, 0u);
    EXPECT_FALSE(d.cpu.empty());
}

}  // namespace
