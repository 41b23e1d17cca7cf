#include "rendu/erreur.h"

#include <cstdio>

namespace rendu {

Error Error::vulkan(VkResult result) {
    Error e(result_text(result));
    e.result_ = result;
    return e;
}

Error Error::vulkan(std::string context, VkResult result) {
    return Error::vulkan(result).with_context(std::move(context));
}

Error Error::message(std::string text, VkResult result) {
    Error e(std::move(text));
    e.result_ = result;
    return e;
}

std::optional<VkResult> Error::result() const {
    for (const Error* e = this; e; e = e->source_.get()) {
        if (e->result_) return e->result_;
    }
    return std::nullopt;
}

Error Error::with_context(std::string context) const& {
    Error outer(std::move(context));
    outer.source_ = std::make_shared<const Error>(*this);
    return outer;
}

Error Error::with_context(std::string context) && {
    Error outer(std::move(context));
    outer.source_ = std::make_shared<const Error>(std::move(*this));
    return outer;
}

std::string Error::chain() const {
    std::string out = context_;
    for (const Error* e = source_.get(); e; e = e->source_.get()) {
        out += ": ";
        out += e->context_;
    }
    return out;
}

std::string Error::debug() const {
    std::string out = "Error { context: \"" + context_ + "\", source: ";
    if (source_) {
        out += source_->debug();
    } else if (result_) {
        out += result_name(*result_);
    } else {
        out += "None";
    }
    return out + " }";
}

namespace {

struct ResultEntry {
    VkResult code;
    const char* name;
    const char* text;  // null: the name serves as text
};

constexpr ResultEntry result_table[] = {
    {VK_SUCCESS, "SUCCESS", "Command completed successfully"},
    {VK_NOT_READY, "NOT_READY", "A fence or query has not yet completed"},
    {VK_TIMEOUT, "TIMEOUT", "A wait operation has not completed in the specified time"},
    {VK_EVENT_SET, "EVENT_SET", "An event is signaled"},
    {VK_EVENT_RESET, "EVENT_RESET", "An event is unsignaled"},
    {VK_INCOMPLETE, "INCOMPLETE", "A return array was too small for the result"},
    {VK_ERROR_OUT_OF_HOST_MEMORY, "ERROR_OUT_OF_HOST_MEMORY", "A host memory allocation has failed"},
    {VK_ERROR_OUT_OF_DEVICE_MEMORY, "ERROR_OUT_OF_DEVICE_MEMORY", "A device memory allocation has failed"},
    {VK_ERROR_INITIALIZATION_FAILED, "ERROR_INITIALIZATION_FAILED",
     "Initialization of an object could not be completed for implementation-specific reasons"},
    {VK_ERROR_DEVICE_LOST, "ERROR_DEVICE_LOST", "The logical or physical device has been lost"},
    {VK_ERROR_MEMORY_MAP_FAILED, "ERROR_MEMORY_MAP_FAILED", "Mapping of a memory object has failed"},
    {VK_ERROR_LAYER_NOT_PRESENT, "ERROR_LAYER_NOT_PRESENT",
     "A requested layer is not present or could not be loaded"},
    {VK_ERROR_EXTENSION_NOT_PRESENT, "ERROR_EXTENSION_NOT_PRESENT", "A requested extension is not supported"},
    {VK_ERROR_FEATURE_NOT_PRESENT, "ERROR_FEATURE_NOT_PRESENT", "A requested feature is not supported"},
    {VK_ERROR_INCOMPATIBLE_DRIVER, "ERROR_INCOMPATIBLE_DRIVER",
     "The requested version of Vulkan is not supported by the driver or is otherwise incompatible for "
     "implementation-specific reasons"},
    {VK_ERROR_TOO_MANY_OBJECTS, "ERROR_TOO_MANY_OBJECTS",
     "Too many objects of the type have already been created"},
    {VK_ERROR_FORMAT_NOT_SUPPORTED, "ERROR_FORMAT_NOT_SUPPORTED",
     "A requested format is not supported on this device"},
    {VK_ERROR_FRAGMENTED_POOL, "ERROR_FRAGMENTED_POOL",
     "A pool allocation has failed due to fragmentation of the pool's memory"},
    {VK_ERROR_UNKNOWN, "ERROR_UNKNOWN",
     "An unknown error has occurred; either the application has provided invalid input, or an "
     "implementation failure has occurred"},
    {VK_ERROR_OUT_OF_POOL_MEMORY, "ERROR_OUT_OF_POOL_MEMORY", nullptr},
    {VK_ERROR_INVALID_EXTERNAL_HANDLE, "ERROR_INVALID_EXTERNAL_HANDLE", nullptr},
    {VK_ERROR_FRAGMENTATION, "ERROR_FRAGMENTATION", nullptr},
    {VK_ERROR_INVALID_OPAQUE_CAPTURE_ADDRESS, "ERROR_INVALID_OPAQUE_CAPTURE_ADDRESS", nullptr},
    {VK_PIPELINE_COMPILE_REQUIRED, "PIPELINE_COMPILE_REQUIRED", nullptr},
    {VK_ERROR_SURFACE_LOST_KHR, "ERROR_SURFACE_LOST_KHR", nullptr},
    {VK_ERROR_NATIVE_WINDOW_IN_USE_KHR, "ERROR_NATIVE_WINDOW_IN_USE_KHR", nullptr},
    {VK_SUBOPTIMAL_KHR, "SUBOPTIMAL_KHR", nullptr},
    {VK_ERROR_OUT_OF_DATE_KHR, "ERROR_OUT_OF_DATE_KHR", nullptr},
    {VK_ERROR_INCOMPATIBLE_DISPLAY_KHR, "ERROR_INCOMPATIBLE_DISPLAY_KHR", nullptr},
    {VK_ERROR_VALIDATION_FAILED_EXT, "ERROR_VALIDATION_FAILED_EXT", nullptr},
    {VK_ERROR_INVALID_SHADER_NV, "ERROR_INVALID_SHADER_NV", nullptr},
    {VK_ERROR_INVALID_DRM_FORMAT_MODIFIER_PLANE_LAYOUT_EXT,
     "ERROR_INVALID_DRM_FORMAT_MODIFIER_PLANE_LAYOUT_EXT", nullptr},
    {VK_ERROR_NOT_PERMITTED_KHR, "ERROR_NOT_PERMITTED_KHR", nullptr},
    {VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT, "ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT", nullptr},
    {VK_THREAD_IDLE_KHR, "THREAD_IDLE_KHR", nullptr},
    {VK_THREAD_DONE_KHR, "THREAD_DONE_KHR", nullptr},
    {VK_OPERATION_DEFERRED_KHR, "OPERATION_DEFERRED_KHR", nullptr},
    {VK_OPERATION_NOT_DEFERRED_KHR, "OPERATION_NOT_DEFERRED_KHR", nullptr},
    {VK_ERROR_COMPRESSION_EXHAUSTED_EXT, "ERROR_COMPRESSION_EXHAUSTED_EXT", nullptr},
};

const ResultEntry* find_result(VkResult code) {
    for (const auto& e : result_table) {
        if (e.code == code) return &e;
    }
    return nullptr;
}

}  // namespace

std::string result_name(VkResult result) {
    if (const auto* e = find_result(result)) return e->name;
    return "RESULT(" + std::to_string(static_cast<int>(result)) + ")";
}

std::string result_text(VkResult result) {
    if (const auto* e = find_result(result); e && e->text) return e->text;
    return result_name(result);
}

std::string utf8_lossy(std::string_view s) {
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t len = 0;
        uint32_t min = 0;
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, min = 0x10000;
        }
        bool ok = len != 0 && i + len <= s.size();
        uint32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            // One replacement per invalid byte keeps the scan simple and never swallows valid text.
            out += replacement;
            ++i;
        }
    }
    return out;
}

}  // namespace rendu
