#pragma once
// Child processes (the watchdog starts the game again as its own child) and the path of the
// running executable.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace mf::platform {

// A change to the inherited environment: set `name` to `value`, or remove it when `value` is empty
// (nullopt).
struct EnvChange {
    std::string name;
    std::optional<std::string> value;
};

// How a child ended: its exit code, or the signal that ended it.
struct ProcessExit {
    std::optional<int> code;
    std::optional<int> signal;

    bool success() const { return code && *code == 0; }
};

class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Dropping a handle leaves the child running.
    ~ChildProcess() = default;

    pid_t id() const { return pid_; }

    // Waits for the child to end. After the first success the same answer is returned again.
    Result<ProcessExit> wait();
    // nullopt while the child still runs.
    Result<std::optional<ProcessExit>> try_wait();

private:
    pid_t pid_ = -1;
    std::optional<ProcessExit> exit_;
};

// Starts `program` (a path, not searched in PATH) with argv[0] = the program path followed by
// `args`, the inherited environment with `env` applied, and the inherited standard streams.
Result<ChildProcess> spawn_process(const std::filesystem::path& program, std::span<const std::string> args,
                                   std::span<const EnvChange> env = {});

// The running executable (/proc/self/exe).
Result<std::filesystem::path> current_executable();

// This process's command line as the kernel keeps it (/proc/self/cmdline), the program path
// first, each argument's bytes as given; empty when it cannot be read. At most 1 MiB is read.
std::vector<std::string> own_command_line();

}  // namespace mf::platform
