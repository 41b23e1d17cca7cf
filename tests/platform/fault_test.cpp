#include "platform/fault.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace mf::platform {
namespace {

namespace fs = std::filesystem;

// Addresses read through volatile globals, so the compiler cannot see the faults coming.
volatile uintptr_t g_null_address = 0;
volatile uintptr_t g_low_address = 0x10;
volatile int g_zero = 0;
volatile int g_ten = 10;
volatile int g_stack_end = -1;

[[gnu::noinline]] int overflow_stack(int depth) {
    if (depth == g_stack_end) return 0;
    volatile char block[4096];
    for (std::size_t i = 0; i < sizeof block; i += 512)
        block[i] = static_cast<char>(depth);
    return overflow_stack(depth + 1) + block[depth % sizeof block];
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh folder, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "mf-fault-XXXXXX").string();
        if (::mkdtemp(templ.data())) path = templ;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The "  #NN " frame lines of a dump.
int frame_lines(const std::string& dump) {
    int count = 0;
    for (std::size_t at = dump.find("\n  #"); at != std::string::npos; at = dump.find("\n  #", at + 1))
        ++count;
    return count;
}

TEST(Fault, CodeModulesCoverLoadedCodeOnly) {
    refresh_code_modules();
    struct Case {
        const char* what;
        uintptr_t address;
        const char* module;  // nullptr: no module
    };
    void* anonymous = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anonymous, MAP_FAILED);
    const Case cases[] = {
        {"a function of the test", reinterpret_cast<uintptr_t>(&overflow_stack), "test_platform"},
        // One no sanitizer replaces with its own (the address sanitizer's write lives in the test).
        {"a function of the C library", reinterpret_cast<uintptr_t>(&::getpid), "libc.so.6"},
        {"zero", 0, nullptr},
        {"the highest address", UINTPTR_MAX, nullptr},
        {"an anonymous page", reinterpret_cast<uintptr_t>(anonymous), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodeModule module;
        const bool found = find_code_module(c.address, module);
        ASSERT_EQ(found, c.module != nullptr);
        if (!found) continue;
        EXPECT_STREQ(module.name, c.module);
        // The base is where the module's file starts in memory, so that module+offset names the
        // same code in every run.
        Dl_info dl{};
        ASSERT_NE(::dladdr(reinterpret_cast<void*>(c.address), &dl), 0);
        EXPECT_EQ(module.base, reinterpret_cast<uintptr_t>(dl.dli_fbase));
    }
    ::munmap(anonymous, 4096);
}

// The dump written straight to a descriptor, as the helper does: a fault's facts without a
// context (no registers), a frame outside every module by its bare address, and the whole memory
// map to the end of the file.
TEST(Fault, DumpTextWithoutContextEndsWithTheMemoryMap) {
    refresh_code_modules();
    const int fd = ::memfd_create("fault-dump", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    FaultInfo info;
    info.signal = SIGBUS;
    info.code = BUS_ADRERR;
    info.address = 0x7F00;
    info.access = FaultAccess::Read;
    info.stack_overflow = true;
    info.thread = 77;
    info.pc = 0xAB;
    info.sp = 0xCD;
    const uintptr_t frames[] = {1, reinterpret_cast<uintptr_t>(&overflow_stack)};
    // A stale interruption left by an earlier call is no reason to read the map again at its end.
    errno = EINTR;
    ASSERT_TRUE(write_fault_dump(fd, info, frames, 2));
    std::string dump(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    ASSERT_EQ(::pread(fd, dump.data(), dump.size(), 0), static_cast<ssize_t>(dump.size()));
    ::close(fd);

    const std::string head = "Tovalin fault dump\nprocess " + std::to_string(::getpid()) +
                             ", thread 77\nsignal 7 (SIGBUS), code 2, address 0x7F00 while reading, stack "
                             "overflow\npc 0xAB, sp 0xCD\nframes of the faulting thread:\n  #00 0x1  ";
    EXPECT_TRUE(dump.starts_with(head)) << dump.substr(0, 300);
    EXPECT_EQ(dump.find("registers:"), std::string::npos);
    EXPECT_NE(dump.find("\n  #01 test_platform+0x"), std::string::npos);
    const std::size_t map = dump.find("memory map:\n");
    ASSERT_NE(map, std::string::npos);
    EXPECT_NE(dump.find("[stack]", map), std::string::npos);
    EXPECT_TRUE(dump.ends_with("\n"));
}

// In a child of its own, since a process starts its helper once: a dump of 65 frames, kept under
// a second name, then a dump of 3 frames over the first. The exit code holds both outcomes.
int two_dumps_in_child(const fs::path& path, const fs::path& first_copy, FaultInfo info) {
    const pid_t child = ::fork();
    if (child != 0) {
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    refresh_code_modules();
    start_fault_dump_helper(path);
    // One frame more than a dump holds; the last one must not be written.
    std::array<uintptr_t, 65> frames{};
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = reinterpret_cast<uintptr_t>(&overflow_stack) + i;
    frames[64] = 0;
    const auto first = request_fault_dump(info, frames.data(), 65, 20'000);
    ::link(path.c_str(), first_copy.c_str());
    info.signal = SIGABRT;
    const auto second = request_fault_dump(info, frames.data(), 3, 20'000);
    ::_exit(static_cast<int>(first) * 4 + static_cast<int>(second));
}

TEST(Fault, DumpHelperWritesTheRequestedDump) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const fs::path path = dir.path / "tovalin-1.dmp";
    const fs::path first_copy = dir.path / "first.dmp";
    FaultInfo info;
    info.signal = SIGSEGV;
    info.code = SEGV_ACCERR;
    info.address = 0xDEAD0;
    info.access = FaultAccess::Write;
    info.thread = 4321;
    // This process started no helper.
    EXPECT_EQ(request_fault_dump(info, nullptr, 0, 20'000), DumpOutcome::NoHelper);

    const int outcomes = two_dumps_in_child(path, first_copy, info);
    EXPECT_EQ(outcomes, static_cast<int>(DumpOutcome::Written) * 5);

    const std::string first = read_text(first_copy);
    EXPECT_TRUE(first.starts_with("Tovalin fault dump\nprocess ")) << first.substr(0, 200);
    EXPECT_NE(first.find(", thread 4321\nsignal 11 (SIGSEGV), code 2, address 0xDEAD0 while writing\n"),
              std::string::npos)
        << first.substr(0, 200);
    EXPECT_NE(first.find("\n  #00 test_platform+0x"), std::string::npos);
    EXPECT_NE(first.find("\n  #63 test_platform+0x"), std::string::npos);
    EXPECT_EQ(frame_lines(first), 64);
    EXPECT_NE(first.find("memory map:\n"), std::string::npos);

    // The second dump replaced the first, and no temporary is left.
    const std::string second = read_text(path);
    EXPECT_NE(second.find("signal 6 (SIGABRT), code 2\n"), std::string::npos) << second.substr(0, 200);
    EXPECT_EQ(frame_lines(second), 3);
    int others = 0;
    for (const auto& entry : fs::directory_iterator(dir.path))
        others += entry.path() != path && entry.path() != first_copy;
    EXPECT_EQ(others, 0);
}

// What the handler of a faulting child sends its parent.
struct ChildReport {
    FaultInfo info;
    DumpOutcome dump = DumpOutcome::Failed;
    int frame_count = 0;
    uintptr_t first_frame = 0;
};

int g_report_fd = -1;

void report_to_parent(const FaultInfo& info) {
    ChildReport report;
    report.info = info;
    uintptr_t frames[64];
    report.frame_count = capture_fault_stack(info.pc, frames, 64);
    report.first_frame = report.frame_count > 0 ? frames[0] : 0;
    report.dump = request_fault_dump(info, frames, report.frame_count, 20'000);
    write_all(g_report_fd, reinterpret_cast<const char*>(&report), sizeof report);
}

enum class Crash { WriteLow, ReadNull, Execute, DivideByZero, Abort, StackOverflow };

// The faults are meant: the undefined-behaviour sanitizer must let the division reach the processor.
[[noreturn]] __attribute__((no_sanitize("integer-divide-by-zero"))) void crash(Crash kind, void* data_page) {
    switch (kind) {
        case Crash::WriteLow:
            *reinterpret_cast<volatile int*>(g_low_address) = 1;
            break;
        case Crash::ReadNull: {
            volatile int sink = *reinterpret_cast<volatile int*>(g_null_address);
            (void)sink;
            break;
        }
        case Crash::Execute:
            reinterpret_cast<void (*)()>(data_page)();
            break;
        case Crash::DivideByZero: {
            volatile int sink = g_ten / g_zero;
            (void)sink;
            break;
        }
        case Crash::Abort:
            std::abort();
        case Crash::StackOverflow: {
            volatile int sink = overflow_stack(0);
            (void)sink;
            break;
        }
    }
    ::_exit(3);
}

TEST(Fault, InstalledHandlerReportsARealFaultAndTheProcessEndsByItsSignal) {
    struct Case {
        const char* what;
        Crash crash;
        int signal;
        int code;
        FaultAccess access;
        bool stack_overflow;
        bool with_helper;
    };
    const Case cases[] = {
        {"write to 0x10", Crash::WriteLow, SIGSEGV, SEGV_MAPERR, FaultAccess::Write, false, true},
        {"read of null", Crash::ReadNull, SIGSEGV, SEGV_MAPERR, FaultAccess::Read, false, false},
        {"jump into data", Crash::Execute, SIGSEGV, SEGV_ACCERR, FaultAccess::Execute, false, false},
        {"divide by zero", Crash::DivideByZero, SIGFPE, FPE_INTDIV, FaultAccess::Unknown, false, false},
        {"abort", Crash::Abort, SIGABRT, SI_TKILL, FaultAccess::Unknown, false, false},
        {"stack overflow", Crash::StackOverflow, SIGSEGV, SEGV_MAPERR, FaultAccess::Write, true, false},
    };
    // Loads the unwinder before the fork, so no child needs the loader's lock.
    uintptr_t prime[4];
    capture_stack(prime, 4, 0);
    refresh_code_modules();
    void* data_page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(data_page, MAP_FAILED);
    const TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dump_path = dir.path / (std::string("child-") + std::to_string(int(c.crash)) + ".dmp");
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            g_report_fd = pipe_fds[1];
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            if (c.with_helper) start_fault_dump_helper(dump_path);
            install_fault_handlers(report_to_parent);
            crash(c.crash, data_page);
        }
        ::close(pipe_fds[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ChildReport report;
        const ssize_t got = ::read(pipe_fds[0], &report, sizeof report);
        ::close(pipe_fds[0]);

        // The process ends as it would have without a handler.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        ASSERT_EQ(got, static_cast<ssize_t>(sizeof report)) << "the handler did not run";

        const FaultInfo& info = report.info;
        EXPECT_EQ(info.signal, c.signal);
        EXPECT_EQ(info.code, c.code);
        EXPECT_EQ(info.thread, child);
        EXPECT_EQ(info.stack_overflow, c.stack_overflow);
        if (c.signal == SIGSEGV) {
            EXPECT_EQ(info.access, c.access);
        }
        EXPECT_NE(info.sp, 0u);
        EXPECT_NE(info.context, nullptr);
        switch (c.crash) {
            case Crash::WriteLow:
                EXPECT_EQ(info.address, 0x10u);
                break;
            case Crash::ReadNull:
                EXPECT_EQ(info.address, 0u);
                break;
            case Crash::Execute:
                EXPECT_EQ(info.address, reinterpret_cast<uintptr_t>(data_page));
                EXPECT_EQ(info.pc, info.address);
                break;
            case Crash::DivideByZero:
                // A trap names the faulting instruction.
                EXPECT_EQ(info.address, info.pc);
                break;
            default:
                break;
        }
        if (c.crash != Crash::Execute && c.crash != Crash::Abort) {
            // The faulting instruction is in the test's own code, and the stack starts there.
            CodeModule module;
            ASSERT_TRUE(find_code_module(info.pc, module));
            EXPECT_STREQ(module.name, "test_platform");
            EXPECT_EQ(report.first_frame, info.pc);
        }
        EXPECT_GT(report.frame_count, 0);

        if (c.with_helper) {
            EXPECT_EQ(report.dump, DumpOutcome::Written);
            const std::string dump = read_text(dump_path);
            EXPECT_NE(
                dump.find("process " + std::to_string(child) + ", thread " + std::to_string(child) + "\n"),
                std::string::npos)
                << dump.substr(0, 200);
            EXPECT_NE(dump.find("signal 11 (SIGSEGV), code 1, address 0x10 while writing\n"),
                      std::string::npos)
                << dump.substr(0, 200);
            EXPECT_NE(dump.find("frames of the faulting thread:\n  #00 test_platform+0x"), std::string::npos);
            EXPECT_EQ(frame_lines(dump), report.frame_count);
        } else {
            // A forked child has no helper of its own, whatever its parent started.
            EXPECT_EQ(report.dump, DumpOutcome::NoHelper);
        }
    }
    ::munmap(data_page, 4096);
}

}  // namespace
}  // namespace mf::platform
