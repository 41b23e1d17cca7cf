#include "base/error.h"

#include <cstring>

namespace mf {

Error Error::context(std::string context) const& {
    Error outer(std::move(context));
    outer.cause_ = std::make_shared<const Error>(*this);
    return outer;
}

Error Error::context(std::string context) && {
    Error outer(std::move(context));
    outer.cause_ = std::make_shared<const Error>(std::move(*this));
    return outer;
}

std::string Error::chain() const {
    std::string text = message_;
    for (const Error* e = cause_.get(); e; e = e->cause_.get()) {
        text += ": ";
        text += e->message_;
    }
    return text;
}

const Error& Error::innermost() const {
    const Error* e = this;
    while (e->cause_)
        e = e->cause_.get();
    return *e;
}

Error Error::with_gpu_result(int32_t result) && {
    gpu_result_ = result;
    return std::move(*this);
}

std::optional<int32_t> Error::gpu_result() const {
    for (const Error* e = this; e; e = e->cause_.get())
        if (e->gpu_result_) return e->gpu_result_;
    return std::nullopt;
}

Error Error::from_errno(int err) {
    char buf[256];
    // GNU strerror_r returns the text, which may or may not live in buf.
    const char* text = strerror_r(err, buf, sizeof buf);
    return Error(text);
}

Error Error::from_errno(int err, std::string_view what) {
    return from_errno(err).context(std::string(what));
}

}  // namespace mf
