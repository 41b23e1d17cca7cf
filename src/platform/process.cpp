#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace mf::platform {
namespace {

ProcessExit exit_from_status(int status) {
    ProcessExit exit;
    if (WIFEXITED(status)) exit.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
    return exit;
}

// The inherited environment with `changes` applied; later changes win.
std::vector<std::string> child_environment(std::span<const EnvChange> changes) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const EnvChange& c : changes)
            changed = changed || c.name == name;
        if (!changed) env.emplace_back(entry);
    }
    for (size_t i = 0; i < changes.size(); ++i) {
        bool overridden = false;
        for (size_t j = i + 1; j < changes.size(); ++j)
            overridden = overridden || changes[j].name == changes[i].name;
        if (!overridden && changes[i].value) env.push_back(changes[i].name + "=" + *changes[i].value);
    }
    return env;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exit_(std::exchange(other.exit_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    pid_ = std::exchange(other.pid_, -1);
    exit_ = std::exchange(other.exit_, std::nullopt);
    return *this;
}

Result<ProcessExit> ChildProcess::wait() {
    if (exit_) return *exit_;
    if (pid_ <= 0) return fail("no child process to wait for");
    int status = 0;
    for (;;) {
        if (::waitpid(pid_, &status, 0) == pid_) break;
        if (errno != EINTR)
            return fail(Error::from_errno(errno, "waiting for process " + std::to_string(pid_)));
    }
    exit_ = exit_from_status(status);
    return *exit_;
}

Result<std::optional<ProcessExit>> ChildProcess::try_wait() {
    if (exit_) return exit_;
    if (pid_ <= 0) return fail("no child process to wait for");
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == 0) return std::optional<ProcessExit>();
        if (r == pid_) break;
        if (errno != EINTR)
            return fail(Error::from_errno(errno, "waiting for process " + std::to_string(pid_)));
    }
    exit_ = exit_from_status(status);
    return exit_;
}

Result<ChildProcess> spawn_process(const std::filesystem::path& program, std::span<const std::string> args,
                                   std::span<const EnvChange> env) {
    for (const EnvChange& c : env) {
        if (c.name.empty() || c.name.find('=') != std::string::npos || c.name.find('\0') != std::string::npos)
            return fail("invalid environment variable name '" + c.name + "'");
    }
    const std::string path = program.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const std::vector<std::string> env_strings = child_environment(env);
    std::vector<char*> envp;
    for (const std::string& e : env_strings)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    // The child starts with default signal dispositions and an empty mask, whatever this process
    // blocks or ignores.
    posix_spawnattr_t attr;
    if (int err = posix_spawnattr_init(&attr); err != 0)
        return fail(Error::from_errno(err, "starting " + path));
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int err = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    if (err != 0) return fail(Error::from_errno(err, "starting " + path));
    return ChildProcess(pid);
}

Result<std::filesystem::path> current_executable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(Error(ec.message()).context("finding the running executable"));
    return path;
}

// /proc files state no size, so the file is read until its end rather than through the sized
// whole-file reader.
std::vector<std::string> own_command_line() {
    constexpr std::size_t kMaxBytes = std::size_t{1} << 20;
    std::vector<std::string> args;
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return args;
    std::string bytes;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || bytes.size() + std::size_t(n) > kMaxBytes) break;
        bytes.append(buf, std::size_t(n));
    }
    ::close(fd);
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        args.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

}  // namespace mf::platform
