#include "diag/codes.h"

#include "platform/fault.h"

#include <fmt/format.h>
#include <sys/wait.h>

#include <csignal>

namespace mf::diag {
namespace {

struct CodeRow {
    uint32_t code;
    std::string_view text;
    std::string_view category;
};

// Matched exactly. The Linux rows name a death by signal as a shell reports it (128 + signal).
constexpr CodeRow code_table[] = {
    {0x00000000, "exit 0 without a clean shutdown", "unknown"},
    {0x00000001, "exit 1 (error)", "error"},
    {0x00000003, "abort()", "abort"},
    {0x00000065, "exit 101 (the runtime ended the process after a panic)", "panic"},
    {0x40010004, "DBG_TERMINATE_PROCESS", "killed"},
    {0xC0000005, "ACCESS_VIOLATION", "exception"},
    {0xC0000006, "IN_PAGE_ERROR", "exception"},
    {0xC0000017, "NO_MEMORY", "out_of_memory"},
    {0xC000001D, "ILLEGAL_INSTRUCTION", "exception"},
    {0xC0000094, "INTEGER_DIVIDE_BY_ZERO", "exception"},
    {0xC00000FD, "STACK_OVERFLOW", "stack_overflow"},
    {0xC000012D, "COMMITMENT_LIMIT (page file full)", "out_of_memory"},
    {0xC000013A, "CONTROL_C_EXIT", "killed"},
    {0xC0000374, "HEAP_CORRUPTION", "exception"},
    {0xC0000409, "FAST_FAIL / STACK_BUFFER_OVERRUN (abort)", "abort"},
    {0xC0000602, "FAIL_FAST_EXCEPTION", "exception"},
    {0xE06D7363, "C++ exception (driver)", "exception"},
    {signal_exit_code(SIGSEGV), "SIGSEGV (segmentation fault)", "exception"},
    {signal_exit_code(SIGBUS), "SIGBUS (bus error)", "exception"},
    {signal_exit_code(SIGILL), "SIGILL (illegal instruction)", "exception"},
    {signal_exit_code(SIGFPE), "SIGFPE (arithmetic fault)", "exception"},
    {signal_exit_code(SIGABRT), "SIGABRT (abort)", "abort"},
    {signal_exit_code(SIGKILL), "SIGKILL (killed)", "killed"},
    {signal_exit_code(SIGTERM), "SIGTERM (terminated)", "killed"},
    {signal_exit_code(SIGINT), "SIGINT (interrupted)", "killed"},
};

}  // namespace

ExitCodeName exit_code_name(std::optional<uint32_t> code) {
    if (!code) return {"unknown", "no exit code"};
    std::string_view text = "exit code";
    std::string_view category = "unknown";
    if (*code >= 0xC0000000u) {
        text = "NTSTATUS";
        category = "exception";
    }
    for (const CodeRow& row : code_table) {
        if (row.code == *code) {
            text = row.text;
            category = row.category;
            break;
        }
    }
    return {category, fmt::format("{} (0x{:08X})", text, *code)};
}

uint32_t exit_code_from_wait_status(int status) {
    if (WIFSIGNALED(status)) return signal_exit_code(WTERMSIG(status));
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    return 0;
}

std::string_view signal_name(int signo) { return platform::signal_name(signo); }

}  // namespace mf::diag
