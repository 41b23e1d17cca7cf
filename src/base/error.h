#pragma once
// Failures as values: an Error is a context text with an optional cause, and each layer that
// passes one up adds its own context.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mf {

class Error {
public:
    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}

    // The outermost text of the chain.
    const std::string& message() const { return message_; }
    const Error* cause() const { return cause_.get(); }

    // Wraps this error as the cause of a new one whose text is `context`.
    Error context(std::string context) const&;
    Error context(std::string context) &&;

    // The whole chain, outermost first, joined by ": ".
    std::string chain() const;
    // The last cause of the chain (this error when it has none): what went wrong, without the
    // contexts that name where.
    const Error& innermost() const;

    // A Vulkan result code (VkResult) carried for classification, so that a lost device or
    // exhausted memory is told apart from other failures whatever the texts say. Looked up along
    // the chain.
    Error with_gpu_result(int32_t result) &&;
    std::optional<int32_t> gpu_result() const;

    // An error carrying the text of `errno`-style code `err` (as strerror gives it).
    static Error from_errno(int err);
    static Error from_errno(int err, std::string_view what);

private:
    std::string message_;
    std::shared_ptr<const Error> cause_;
    std::optional<int32_t> gpu_result_;
};

template <class T>
using Result = std::expected<T, Error>;

// `return fail("…")` reads better than spelling out std::unexpected.
inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> fail(Error error) {
    return std::unexpected(std::move(error));
}

// Adds context to the error of a Result, leaving a value untouched.
template <class T>
Result<T> with_context(Result<T> result, std::string context) {
    if (!result) return std::unexpected(std::move(result.error()).context(std::move(context)));
    return result;
}

}  // namespace mf
