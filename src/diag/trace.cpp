#include "diag/trace.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/files.h"

namespace mf::diag {

Value frame_trace_object(const FrameTraceRecords& records, Value::Object extra) {
    extra.insert_or_assign("world", write_worker_stats(records.world));
    extra.insert_or_assign("render", write_render_stats(records.render));
    extra.insert_or_assign("mode", mode_to_json(records.mode));
    extra.insert_or_assign("camera", camera_view_to_json(records.camera));
    return extra;
}

Result<FrameTrace> FrameTrace::open(const std::filesystem::path& path) {
    FrameTrace trace;
    trace.path_ = path;
    // Streamed in place like a log, so that a run that dies keeps its frames; never through a link.
    const int fd = base::open_log_file(path.c_str(), false);
    if (fd < 0)
        return std::unexpected(
            Error::from_errno(errno).context("cannot create the trace file " + path.string()));
    trace.file_.reset(::fdopen(fd, "wb"));
    if (!trace.file_) {
        Error e = Error::from_errno(errno);
        ::close(fd);
        return std::unexpected(std::move(e).context("cannot create the trace file " + path.string()));
    }
    return trace;
}

Result<void> FrameTrace::write(const Value& frame) {
    const std::string line = base::json::to_compact(frame) + '\n';
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size() || std::fflush(file_.get()) != 0)
        return std::unexpected(Error("writing the trace file " + path_.string()));
    return {};
}

}  // namespace mf::diag
