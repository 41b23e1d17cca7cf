#pragma once
// A render context on lavapipe with the Khronos validation layer on. Every diagnostic line is kept
// and echoed; a validation error ("niveau":"faute") anywhere during the test, including the
// context's teardown, fails it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "rendu/contexte.h"
#include "rendu/json.h"
#include "support/scoped_env.h"

namespace rendu_test {

inline constexpr const char* lavapipe_icd = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";

using mf::test::ScopedEnv;

// Catches the library's diagnostic lines for its lifetime (the callback may run on any thread).
class DiagnosticWatch {
public:
    DiagnosticWatch() {
        previous_ = rendu::set_diagnostic_sink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        });
    }
    ~DiagnosticWatch() { rendu::set_diagnostic_sink(std::move(previous_)); }
    DiagnosticWatch(const DiagnosticWatch&) = delete;
    DiagnosticWatch& operator=(const DiagnosticWatch&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> lines_with(std::string_view needle) const {
        std::vector<std::string> out;
        for (auto& l : lines()) {
            if (l.find(needle) != std::string::npos) out.push_back(l);
        }
        return out;
    }
    std::vector<std::string> validation_errors() const {
        std::vector<std::string> out;
        for (auto& l : lines_with("\"sujet\":\"validation\"")) {
            if (l.find("\"niveau\":\"faute\"") != std::string::npos) out.push_back(l);
        }
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    rendu::DiagnosticSink previous_;
};

// A headless context on lavapipe with validation requested and the pipeline cache off.
inline rendu::Result<std::unique_ptr<rendu::Contexte>> make_lavapipe_context(bool software = true) {
    ::setenv("VK_DRIVER_FILES", lavapipe_icd, 0);
    ScopedEnv validation("SELVANE_VALIDATION", "1");
    ScopedEnv cache("SELVANE_CACHE_PIPELINES", "off");
    return rendu::create_vulkan_context(software, {}, {});
}

class LavapipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        watch_ = std::make_unique<DiagnosticWatch>();
        auto made = make_lavapipe_context();
        ASSERT_TRUE(made.has_value()) << made.error().chain();
        ctx_ = std::move(*made);
        // The layer must really be there: a test run without it would prove nothing.
        ASSERT_TRUE(ctx_->validation()) << "VK_LAYER_KHRONOS_validation is not loaded";
        ASSERT_FALSE(watch_->lines_with("\"message\":\"couche active\"").empty());
    }

    void TearDown() override {
        ctx_.reset();
        for (const auto& line : watch_->validation_errors())
            ADD_FAILURE() << "validation: " << line;
        watch_.reset();
    }

    rendu::Contexte& ctx() { return *ctx_; }

    std::unique_ptr<DiagnosticWatch> watch_;
    std::unique_ptr<rendu::Contexte> ctx_;
};

}  // namespace rendu_test
