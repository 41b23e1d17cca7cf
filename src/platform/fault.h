#pragma once
// Fatal signals (the Linux stand-in for an unhandled-exception filter): handlers for SIGSEGV,
// SIGBUS, SIGILL, SIGFPE and SIGABRT that run on an alternate stack, so a stack overflow can
// still be reported; an allocation-free stack capture and code-module lookup usable inside them;
// and a dump helper thread, started ahead of time because no thread may be created in a signal
// handler, that writes a text dump of the faulting thread.
//
// Everything marked "signal-safe" uses only system calls and stack buffers.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace mf::platform {

// Access kinds of a memory fault, as the processor reports them.
enum class FaultAccess { Unknown, Read, Write, Execute };

struct FaultInfo {
    int signal = 0;
    int code = 0;           // si_code
    uintptr_t address = 0;  // the address accessed (memory faults) or the faulting instruction
    uintptr_t pc = 0;       // instruction pointer when the signal arrived
    uintptr_t sp = 0;       // stack pointer when the signal arrived
    FaultAccess access = FaultAccess::Unknown;
    bool stack_overflow = false;    // a memory fault right at the stack pointer
    pid_t thread = 0;               // kernel thread id of the faulting thread
    const void* context = nullptr;  // the ucontext_t of the signal
};

// Runs on the faulting thread, on its alternate stack, with the fault's facts. Must be
// signal-safe.
using FaultHandler = void (*)(const FaultInfo& info);

// Installs `handler` for the five fatal signals and gives the calling thread an alternate stack.
// The handler runs for the first fault of the process; a fault on another thread meanwhile waits
// for it. Afterwards the signal is raised again with its default action, so the process ends the
// way it would have without us (exit status, core dump).
void install_fault_handlers(FaultHandler handler);

// Restores the default actions (tests).
void uninstall_fault_handlers();

// Gives the calling thread its own 64 KiB alternate signal stack (freed when the thread ends).
// Each thread needs one to report the overflow of its own stack.
void ensure_alt_signal_stack();

// Up to `max_frames` return addresses of the calling thread, skipping `skip` innermost frames.
// Signal-safe once install_fault_handlers has run (the unwinder is loaded by then).
int capture_stack(uintptr_t* frames, int max_frames, int skip);

// The frames of the interrupted code when called from a signal handler: the capture starts at
// the frame of `pc` when it is found on the stack.
int capture_fault_stack(uintptr_t pc, uintptr_t* frames, int max_frames);

// The loaded module holding a code address: its file name (no folder) and load base.
struct CodeModule {
    const char* name = nullptr;
    uintptr_t base = 0;
};

// Re-reads the list of loaded modules (done by install_fault_handlers; call again after loading
// libraries at run time, such as a graphics driver).
void refresh_code_modules();

// Signal-safe lookup in the last list read.
bool find_code_module(uintptr_t address, CodeModule& out);

// Starts the dump helper thread, which writes the dump of a fault to `path` when asked.
void start_fault_dump_helper(const std::filesystem::path& path);

enum class DumpOutcome { NoHelper, Written, Failed };

// From the fault handler: has the helper write the dump and waits up to `timeout_ms` for it (a
// time-out is a failure). Signal-safe; NoHelper at once when this process has none.
DumpOutcome request_fault_dump(const FaultInfo& info, const uintptr_t* frames, int frame_count,
                               int timeout_ms);

// The dump itself, written to an open descriptor: the signal, its address, the registers, the
// faulting thread's frames with symbol names, and the memory map. Allocation-free.
bool write_fault_dump(int fd, const FaultInfo& info, const uintptr_t* frames, int frame_count);

// Writes all bytes, retrying on interruption. Signal-safe.
bool write_all(int fd, const char* data, std::size_t size);

// "SIGSEGV" and the like for the signals a crash report names; "signal" for any other.
// Safe in a signal handler.
const char* signal_name(int signo);

// "reading", "writing" or "executing" for a memory fault's access; "accessing" when it is not
// known. Safe in a signal handler.
const char* fault_access_text(FaultAccess access);

}  // namespace mf::platform
