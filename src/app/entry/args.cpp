#include "app/entry/args.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <sstream>
#include <thread>
#include <vector>

#include "diag/markers.h"

namespace mf::app {
namespace {

// Holds the option texts while CLI11 fills them. Numbers are converted here rather than by
// CLI11, whose integer reading takes "010" as octal, "0x10" as hexadecimal and wraps "-1" and
// out-of-range values to the maximum, which would silently give another seed or size.
struct RawOptions {
    std::optional<std::string> seed;
    std::optional<std::string> save_dir;
    std::optional<std::string> width;
    std::optional<std::string> height;
    std::optional<std::string> workers;
    std::optional<std::string> trace;
    std::optional<std::string> probe;
};

void describe(CLI::App& cli, Args& args, RawOptions& raw) {
    cli.add_option("--seed,--graine", raw.seed, "World seed");
    cli.add_option("--save-dir", raw.save_dir, "Folder for settings and worlds (made when missing)");
    cli.add_flag("--software,--logiciel", args.software, "Prefer the software Vulkan adapter");
    cli.add_flag("--skip-menu", args.skip_menu, "Go straight into the game");
    cli.add_option("--width", raw.width, "Window width, 320 to 3840 (default 1280)");
    cli.add_option("--height", raw.height, "Window height, 200 to 2160 (default 720)");
    cli.add_option(
        "--workers", raw.workers,
        "World worker threads, 1 to 12 (a value outside takes the nearest, said on standard error)");
    cli.add_option("--trace", raw.trace, "Write a JSON-lines diagnostics file (its folder must exist)");
    cli.add_option("--probe", raw.probe,
                   "Run the probe scenes offscreen, writing into this folder (made when missing)");
    cli.set_version_flag("-V,--version", "Tovalin " + std::string(diag::program_version));
}

// Decimal digits only (an optional leading "+"), within T's range; anything else is refused
// the way CLI11 refuses a value.
template <class T>
std::optional<T> decimal(const std::optional<std::string>& text, const char* option) {
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    T value{};
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        throw CLI::ConversionError(*text, std::string(option));
    }
    return value;
}

// The help's "Usage: …" line, so that a refusal shows how the command is written.
std::string usage_line(CLI::App& cli) {
    std::istringstream help(cli.help());
    for (std::string line; std::getline(help, line);) {
        if (line.starts_with("Usage:")) return line;
    }
    return "Usage: " + cli.get_name() + " [OPTIONS]";
}

// An empty path names nothing: refused like a missing value rather than left for the folder
// code to fail on later.
std::optional<std::filesystem::path> as_path(const std::optional<std::string>& text, const char* option) {
    if (!text) return std::nullopt;
    if (text->empty()) throw CLI::ValidationError(option, "the path is empty");
    return std::filesystem::path(*text);
}

}  // namespace

ParsedArgs parse_args(std::span<const char* const> argv) {
    const char* name = argv.empty() ? "morrowfen" : argv[0];
    CLI::App cli("Morrowfen", name);
    Args args;
    RawOptions raw;
    describe(cli, args, raw);

    // CLI11 wants the arguments after the program name, last first.
    std::vector<std::string> rest;
    for (std::size_t i = argv.size(); i > 1; --i)
        rest.emplace_back(argv[i - 1]);
    try {
        cli.parse(rest);
        args.seed = decimal<std::uint64_t>(raw.seed, "--seed");
        args.width = decimal<std::uint32_t>(raw.width, "--width").value_or(args.width);
        args.height = decimal<std::uint32_t>(raw.height, "--height").value_or(args.height);
        args.workers = decimal<std::uint64_t>(raw.workers, "--workers");
        args.save_dir = as_path(raw.save_dir, "--save-dir");
        args.trace = as_path(raw.trace, "--trace");
        args.probe = as_path(raw.probe, "--probe");
    } catch (const CLI::ParseError& e) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = cli.exit(e, out, err);
        if (code == 0) return ArgsExit{0, out.str()};
        return ArgsExit{kUsageExitCode, err.str() + usage_line(cli) + "\n"};
    }
    return args;
}

std::uint64_t default_worker_count(const Args& args, unsigned logical_cpus) {
    if (args.workers) return std::clamp<std::uint64_t>(*args.workers, kMinWorkers, kMaxWorkers);
    const std::int64_t spare = static_cast<std::int64_t>(logical_cpus) - 4;
    return static_cast<std::uint64_t>(std::max<std::int64_t>(2, std::min<std::int64_t>(spare, 10)));
}

std::optional<std::string> workers_note(const Args& args) {
    if (!args.workers || (*args.workers >= kMinWorkers && *args.workers <= kMaxWorkers)) return std::nullopt;
    return fmt::format("--workers {} is outside {}..{}: using {}", *args.workers, kMinWorkers, kMaxWorkers,
                       default_worker_count(args, 1));
}

std::uint64_t default_worker_count(const Args& args) {
    return default_worker_count(args, std::thread::hardware_concurrency());
}

}  // namespace mf::app
