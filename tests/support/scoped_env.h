#pragma once
// One environment variable changed for a scope: the value it had before (or its absence) comes
// back when the scope ends, whatever the test did to it meanwhile.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace mf::test {

class ScopedEnv {
public:
    // Sets `name` to `value`, or unsets it with std::nullopt.
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        set(value);
    }
    // A null pointer unsets, as for the optional.
    ScopedEnv(std::string name, const char* value) : ScopedEnv(std::move(name), optional_of(value)) {}
    ~ScopedEnv() { put(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Changes the variable again; the end of the scope still brings back the first value.
    void set(const std::optional<std::string>& value) { put(value); }
    void set(const char* value) { put(optional_of(value)); }

private:
    static std::optional<std::string> optional_of(const char* value) {
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    void put(const std::optional<std::string>& value) const {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace mf::test
