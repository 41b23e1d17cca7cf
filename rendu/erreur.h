#pragma once
// The render library's failure value. It is an `Error` of its own so that rendu depends on nothing
// of the game: a `context` text naming the failed step and an optional `source`, the cause (a Vulkan
// result code, a loader error, or a nested failure). Its display text is the context alone;
// `chain()` gives the context followed by every cause.
#include <vulkan/vulkan.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rendu {

class Error {
public:
    Error() = default;
    explicit Error(std::string context) : context_(std::move(context)) {}

    // A failure that is only a Vulkan result code: it displays as the code's text.
    static Error vulkan(VkResult result);
    // A step's context above a Vulkan result code.
    static Error vulkan(std::string context, VkResult result);
    // A complete message that names its result code itself; the code is kept for classification
    // (memory exhaustion, device loss) without becoming a separate cause.
    static Error message(std::string text, VkResult result);

    // The display text.
    const std::string& context() const { return context_; }
    const Error* source() const { return source_.get(); }
    // The Vulkan result this failure carries, looked up along the chain (device loss, memory
    // exhaustion... are classified from it).
    std::optional<VkResult> result() const;

    // Wraps this failure as the source of a new one whose text is `context`.
    Error with_context(std::string context) const&;
    Error with_context(std::string context) &&;

    // Context, then every cause, joined by ": ".
    std::string chain() const;
    // The debug form: names the type and both fields.
    std::string debug() const;

private:
    std::string context_;
    std::optional<VkResult> result_;
    std::shared_ptr<const Error> source_;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string text) {
    return std::unexpected(Error(std::move(text)));
}
inline std::unexpected<Error> fail(Error error) {
    return std::unexpected(std::move(error));
}
inline std::unexpected<Error> fail(VkResult result) {
    return std::unexpected(Error::vulkan(result));
}

// The name of a result code less its "VK_" prefix, e.g. "ERROR_OUT_OF_DEVICE_MEMORY".
std::string result_name(VkResult result);
// The text of a result code: the Vulkan description for the core codes -13 to 5, else its name.
std::string result_text(VkResult result);

// Text taken from the driver, decoded as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace rendu
