#pragma once
// Broken invariants end the current thread, not the process: `panic` throws `Panic`, which
// spawn_named (and the entry, for the main thread) catches and reports through the panic hook.
#include <exception>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mf {

class Panic : public std::exception {
public:
    Panic(std::string message, std::source_location where, std::vector<void*> frames = {})
        : message_(std::move(message)), where_(where), frames_(std::move(frames)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    const std::source_location& where() const { return where_; }
    // Return addresses at the point of the panic, innermost first; the stack has unwound by the
    // time anyone reports it.
    std::span<void* const> frames() const { return frames_; }

private:
    std::string message_;
    std::source_location where_;
    std::vector<void*> frames_;
};

[[noreturn]] void panic(std::string message, std::source_location where = std::source_location::current());

struct PanicInfo {
    std::string_view thread;   // label of the panicking thread
    std::string_view message;
    std::string_view file;     // may be empty when the panic did not come from `panic`
    unsigned line = 0;
    unsigned column = 0;
    std::span<void* const> frames;  // where the panic happened; empty for other exceptions
};

// Runs for every panic caught by spawn_named or the entry. The default hook logs
// "[crash] thread '<label>' panicked at <file>:<line>: <message>".
using PanicHook = void (*)(const PanicInfo&);
void set_panic_hook(PanicHook hook);
void run_panic_hook(const PanicInfo& info);

// Reports whatever `current` holds (a Panic or any other exception) through the panic hook and
// returns its message.
std::string report_panic(std::exception_ptr current);

}  // namespace mf
