#pragma once
// The parsed command line. Parsing is a pure function over argv so that tests can drive it; the
// entry prints what it answers and exits when asked to.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace mf::app {

struct Args {
    std::optional<std::uint64_t> seed;              // --seed, --graine
    std::optional<std::filesystem::path> save_dir;  // --save-dir: replaces the settings folder
    bool software = false;                          // --software, --logiciel: prefer the software adapter
    bool skip_menu = false;                         // --skip-menu
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    std::optional<std::uint64_t> workers;        // world worker count
    std::optional<std::filesystem::path> trace;  // JSON-lines diagnostics file
    std::optional<std::filesystem::path> probe;  // probe output folder; its presence selects probe mode
};

// The parser asked the process to end at once: help or version text (code 0, on standard output)
// or a usage error (kUsageExitCode, on standard error: the parser's message, then the usage line).
struct ArgsExit {
    int code = 0;
    std::string text;
};

using ParsedArgs = std::variant<Args, ArgsExit>;

// The exit code of a command line the parser refuses (the usual code for a usage error).
inline constexpr int kUsageExitCode = 2;

// argv[0] is the program path, as main receives it.
ParsedArgs parse_args(std::span<const char* const> argv);

// The range of --workers. A value outside is clamped rather than refused, so that a script
// passing its machine's core count keeps running on a larger machine.
inline constexpr std::uint64_t kMinWorkers = 1;
inline constexpr std::uint64_t kMaxWorkers = 12;

// World worker count: the option clamped to 1..12, else max(2, min(cpus - 4, 10)).
std::uint64_t default_worker_count(const Args& args, unsigned logical_cpus);
std::uint64_t default_worker_count(const Args& args);
// The line for standard error when --workers was clamped: the value given and the one used.
std::optional<std::string> workers_note(const Args& args);

}  // namespace mf::app
