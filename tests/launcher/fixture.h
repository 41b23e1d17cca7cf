#pragma once
// What the launcher tests share: a private data folder for the session, and an HTTP server of the
// test's own on 127.0.0.1 (an ephemeral port) that the service client is pointed at.
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>

namespace mf::launcher::testing {

// XDG_DATA_HOME in a fresh folder for the test's life; LOCALAPPDATA unset.
class ScratchData {
public:
    ScratchData() {
        char name[] = "/tmp/launch_test_XXXXXX";
        root_ = ::mkdtemp(name);
        ::unsetenv("LOCALAPPDATA");
        ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    }
    ~ScratchData() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::path brand() const { return root_ / "Tovalin"; }

private:
    std::filesystem::path root_;
};

// Register handlers on `http`, then start(); TOVALIN_API points at it until the server goes.
// Declare it after everything its handlers touch: going first, it finishes the requests in flight
// while those are still there.
class TestServer {
public:
    httplib::Server http;

    void start() {
        port_ = http.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http.listen_after_bind(); });
        ::setenv("TOVALIN_API", base().c_str(), 1);
    }
    ~TestServer() {
        if (!thread_.joinable()) return;
        while (!http.is_running())
            std::this_thread::yield();
        http.stop();
        thread_.join();
        ::unsetenv("TOVALIN_API");
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

private:
    int port_ = 0;
    std::thread thread_;
};

}  // namespace mf::launcher::testing
