#include "platform/fault.h"

#include <execinfo.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <link.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "base/files.h"
#include "base/thread.h"

namespace mf::platform {
namespace {

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Room for the handler's text buffers and the unwinder; the bottom page is a guard.
constexpr std::size_t alt_stack_size = 128 * 1024;

pid_t current_tid() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// ---- modules -------------------------------------------------------------------------------

struct ModuleEntry {
    uintptr_t start;
    uintptr_t end;
    uintptr_t base;
    char name[112];
};

constexpr int max_modules = 384;

struct ModuleTable {
    int count = 0;
    ModuleEntry entries[max_modules];
};

ModuleTable g_module_tables[2];
std::atomic<const ModuleTable*> g_modules{nullptr};
std::mutex g_modules_mutex;

void copy_file_name(char* out, std::size_t size, const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/') name = p + 1;
    }
    std::size_t i = 0;
    for (; name[i] && i + 1 < size; ++i)
        out[i] = name[i];
    out[i] = '\0';
}

int add_module(dl_phdr_info* info, size_t, void* data) {
    auto* table = static_cast<ModuleTable*>(data);
    if (table->count >= max_modules) return 1;
    uintptr_t lo = UINTPTR_MAX;
    uintptr_t hi = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        lo = start < lo ? start : lo;
        hi = start + ph.p_memsz > hi ? start + ph.p_memsz : hi;
    }
    if (lo >= hi) return 0;
    ModuleEntry& e = table->entries[table->count++];
    e.start = lo;
    e.end = hi;
    e.base = info->dlpi_addr;
    const char* path = info->dlpi_name;
    char exe[512];
    if (!path || !*path) {
        // The main program has no name in the list.
        const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        exe[n > 0 ? n : 0] = '\0';
        path = exe;
    }
    copy_file_name(e.name, sizeof e.name, path);
    return 0;
}

// ---- formatting without allocation ----------------------------------------------------------

template <std::size_t N>
struct Line {
    char data[N];
    std::size_t size = 0;

    template <class... A>
    void add(fmt::format_string<A...> f, A&&... args) {
        const auto r = fmt::format_to_n(data + size, N - size, f, std::forward<A>(args)...);
        size += r.size < N - size ? r.size : N - size;
    }
    bool write(int fd) const { return write_all(fd, data, size); }
};

// ---- handlers -------------------------------------------------------------------------------

std::atomic<FaultHandler> g_handler{nullptr};
std::atomic<pid_t> g_reporting_thread{0};

void raise_with_default_action(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    // Still blocked inside the handler: delivered, with the default action, when it returns.
    ::raise(sig);
}

FaultInfo fault_info(int sig, const siginfo_t* si, const void* context) {
    FaultInfo info;
    info.signal = sig;
    info.code = si ? si->si_code : 0;
    info.address = si ? reinterpret_cast<uintptr_t>(si->si_addr) : 0;
    info.thread = current_tid();
    info.context = context;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    if (uc) {
        info.pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
        info.sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
        if (sig == SIGSEGV) {
            // The page-fault error code: bit 1 a write, bit 4 an instruction fetch.
            const auto err = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_ERR]);
            info.access = (err & 0x10)  ? FaultAccess::Execute
                          : (err & 0x2) ? FaultAccess::Write
                                        : FaultAccess::Read;
        }
    }
#elif defined(__aarch64__)
    if (uc) {
        info.pc = static_cast<uintptr_t>(uc->uc_mcontext.pc);
        info.sp = static_cast<uintptr_t>(uc->uc_mcontext.sp);
    }
#endif
    // A fault within a page or so above, or 64 KiB below, the stack pointer is the stack running
    // into its guard area.
    if ((sig == SIGSEGV || sig == SIGBUS) && info.sp != 0 && info.address + 65536 >= info.sp &&
        info.address <= info.sp + 4096) {
        info.stack_overflow = true;
    }
    return info;
}

void on_fatal_signal(int sig, siginfo_t* si, void* context) {
    const int saved_errno = errno;
    const pid_t me = current_tid();
    pid_t first = 0;
    if (!g_reporting_thread.compare_exchange_strong(first, me)) {
        if (first != me) {
            // Another thread is writing its report and will end the process; wait for it.
            timespec pause{0, 100'000'000};
            for (int i = 0; i < 300; ++i)
                ::nanosleep(&pause, nullptr);
        }
        raise_with_default_action(sig);
        errno = saved_errno;
        return;
    }
    if (FaultHandler handler = g_handler.load()) handler(fault_info(sig, si, context));
    raise_with_default_action(sig);
    errno = saved_errno;
}

// ---- alternate stacks -----------------------------------------------------------------------

struct AltStack {
    void* memory = nullptr;
    std::size_t size = 0;
    ~AltStack() {
        if (!memory) return;
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        ::sigaltstack(&ss, nullptr);
        ::munmap(memory, size);
    }
};

thread_local AltStack t_alt_stack;

// ---- dump helper ----------------------------------------------------------------------------

struct DumpRequest {
    FaultInfo info;
    uintptr_t frames[64];
    int frame_count = 0;
};

DumpRequest g_request;
int g_request_pipe[2] = {-1, -1};
int g_reply_pipe[2] = {-1, -1};
// The dump goes through the one safe writer, its names fixed when the helper starts.
base::PreparedWrite g_dump_write;
std::atomic<pid_t> g_helper_process{0};

bool fill_dump(int fd, const void* context) {
    const auto& request = *static_cast<const DumpRequest*>(context);
    return write_fault_dump(fd, request.info, request.frames, request.frame_count);
}

void dump_helper_body() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int sig : fatal_signals)
        sigaddset(&blocked, sig);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(g_request_pipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        const char result = g_dump_write.write(fill_dump, &g_request) ? 0 : 1;
        write_all(g_reply_pipe[1], &result, 1);
    }
}

}  // namespace

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void ensure_alt_signal_stack() {
    if (t_alt_stack.memory) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = alt_stack_size + page;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    ::mprotect(memory, page, PROT_NONE);
    stack_t ss{};
    ss.ss_sp = static_cast<char*>(memory) + page;
    ss.ss_size = alt_stack_size;
    if (::sigaltstack(&ss, nullptr) != 0) {
        ::munmap(memory, size);
        return;
    }
    t_alt_stack.memory = memory;
    t_alt_stack.size = size;
}

void refresh_code_modules() {
    std::lock_guard lock(g_modules_mutex);
    ModuleTable* next = g_modules.load() == &g_module_tables[0] ? &g_module_tables[1] : &g_module_tables[0];
    next->count = 0;
    dl_iterate_phdr(add_module, next);
    g_modules.store(next);
}

bool find_code_module(uintptr_t address, CodeModule& out) {
    const ModuleTable* table = g_modules.load();
    if (!table) return false;
    for (int i = 0; i < table->count; ++i) {
        const ModuleEntry& e = table->entries[i];
        if (address >= e.start && address < e.end) {
            out.name = e.name;
            out.base = e.base;
            return true;
        }
    }
    return false;
}

int capture_stack(uintptr_t* frames, int max_frames, int skip) {
    constexpr int room = 128;
    void* raw[room];
    // One more for this function's own frame.
    const int n = ::backtrace(raw, room);
    int out = 0;
    for (int i = 1 + skip; i < n && out < max_frames; ++i)
        frames[out++] = reinterpret_cast<uintptr_t>(raw[i]);
    return out;
}

int capture_fault_stack(uintptr_t pc, uintptr_t* frames, int max_frames) {
    constexpr int room = 160;
    void* raw[room];
    const int n = ::backtrace(raw, room);
    int first = 1;
    for (int i = 1; i < n; ++i) {
        if (reinterpret_cast<uintptr_t>(raw[i]) == pc) {
            first = i;
            break;
        }
    }
    int out = 0;
    for (int i = first; i < n && out < max_frames; ++i)
        frames[out++] = reinterpret_cast<uintptr_t>(raw[i]);
    return out;
}

void install_fault_handlers(FaultHandler handler) {
    // The first capture loads the unwinder; later ones, inside a handler, must not.
    void* prime[4];
    ::backtrace(prime, 4);
    refresh_code_modules();
    ensure_alt_signal_stack();
    g_handler.store(handler);
    g_reporting_thread.store(0);
    struct sigaction sa {};
    sa.sa_sigaction = on_fatal_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : fatal_signals)
        ::sigaction(sig, &sa, nullptr);
}

void uninstall_fault_handlers() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : fatal_signals)
        ::sigaction(sig, &sa, nullptr);
    g_handler.store(nullptr);
}

void start_fault_dump_helper(const std::filesystem::path& path) {
    if (g_helper_process.load() == ::getpid()) return;
    auto prepared = base::PreparedWrite::prepare(path);
    if (!prepared) return;
    g_dump_write = *prepared;
    if (::pipe2(g_request_pipe, O_CLOEXEC) != 0) return;
    if (::pipe2(g_reply_pipe, O_CLOEXEC) != 0) return;
    auto helper = spawn_named("tovalin-dump", dump_helper_body);
    if (!helper) return;
    helper->detach();
    g_helper_process.store(::getpid());
}

DumpOutcome request_fault_dump(const FaultInfo& info, const uintptr_t* frames, int frame_count,
                               int timeout_ms) {
    // A forked child has no helper thread even though the parent had one.
    if (g_helper_process.load() != ::getpid()) return DumpOutcome::NoHelper;
    g_request.info = info;
    g_request.frame_count = frame_count < 64 ? frame_count : 64;
    for (int i = 0; i < g_request.frame_count; ++i)
        g_request.frames[i] = frames[i];
    const char go = 1;
    if (!write_all(g_request_pipe[1], &go, 1)) return DumpOutcome::Failed;
    pollfd reply{g_reply_pipe[0], POLLIN, 0};
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
        if (elapsed >= timeout_ms) return DumpOutcome::Failed;
        const int ready = ::poll(&reply, 1, static_cast<int>(timeout_ms - elapsed));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return DumpOutcome::Failed;
        char result = 1;
        const bool written = ::read(g_reply_pipe[0], &result, 1) == 1 && result == 0;
        return written ? DumpOutcome::Written : DumpOutcome::Failed;
    }
}

bool write_fault_dump(int fd, const FaultInfo& info, const uintptr_t* frames, int frame_count) {
    Line<512> head;
    head.add("Tovalin fault dump\nprocess {}, thread {}\n", ::getpid(), info.thread);
    head.add("signal {} ({}), code {}", info.signal, signal_name(info.signal), info.code);
    // Only faults carry an address; for a signal sent by a process the field holds its id.
    if (info.signal != SIGABRT) head.add(", address 0x{:X}", info.address);
    if (info.signal == SIGSEGV || info.signal == SIGBUS)
        head.add(" while {}", fault_access_text(info.access));
    if (info.stack_overflow) head.add(", stack overflow");
    head.add("\npc 0x{:X}, sp 0x{:X}\n", info.pc, info.sp);
    if (!head.write(fd)) return false;

#if defined(__x86_64__)
    if (const auto* uc = static_cast<const ucontext_t*>(info.context)) {
        static constexpr const char* names[NGREG] = {
            "r8",  "r9",  "r10", "r11", "r12", "r13", "r14",    "r15", "rdi",    "rsi",     "rbp", "rbx",
            "rdx", "rax", "rcx", "rsp", "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
        Line<1024> regs;
        regs.add("registers:\n");
        for (int i = 0; i < NGREG; ++i) {
            regs.add("  {:<7} 0x{:016X}\n", names[i], static_cast<uint64_t>(uc->uc_mcontext.gregs[i]));
        }
        if (!regs.write(fd)) return false;
    }
#endif

    Line<64> title;
    title.add("frames of the faulting thread:\n");
    if (!title.write(fd)) return false;
    for (int i = 0; i < frame_count; ++i) {
        Line<256> frame;
        CodeModule module;
        if (find_code_module(frames[i], module)) {
            frame.add("  #{:02} {}+0x{:X}  ", i, module.name, frames[i] - module.base);
        } else {
            frame.add("  #{:02} 0x{:X}  ", i, frames[i]);
        }
        if (!frame.write(fd)) return false;
        // The symbol name as the dynamic symbol tables give it ("module(symbol+0x…) [address]").
        void* address = reinterpret_cast<void*>(frames[i]);
        ::backtrace_symbols_fd(&address, 1, fd);
    }

    Line<32> maps_title;
    maps_title.add("memory map:\n");
    if (!maps_title.write(fd)) return false;
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(maps, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || !write_all(fd, buf, static_cast<std::size_t>(n))) break;
        }
        ::close(maps);
    }
    return true;
}

const char* signal_name(int signo) {
    switch (signo) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        case SIGKILL:
            return "SIGKILL";
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        default:
            return "signal";
    }
}

const char* fault_access_text(FaultAccess access) {
    switch (access) {
        case FaultAccess::Read:
            return "reading";
        case FaultAccess::Write:
            return "writing";
        case FaultAccess::Execute:
            return "executing";
        default:
            return "accessing";
    }
}

}  // namespace mf::platform
