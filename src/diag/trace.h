#pragma once
// The frame trace of the `trace` option: one JSON object per frame and per line, whose members
// "world", "render", "mode" and "camera" are the statistics records; the frame routine adds its
// own members beside them.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/error.h"
#include "diag/stats_records.h"

namespace mf::diag {

struct FrameTraceRecords {
    WorkerStats world;
    RenderStats render;
    Mode mode = Mode::Normal;
    CameraView camera = CameraView::First;
};

// One frame's object: `extra` (the frame routine's own members) with the four records added.
Value frame_trace_object(const FrameTraceRecords& records, Value::Object extra = {});

class FrameTrace {
public:
    // Creates (or empties) the trace file.
    static Result<FrameTrace> open(const std::filesystem::path& path);
    // Appends the object as one line of compact JSON and flushes it, so that the trace of a run
    // that dies keeps every frame written so far.
    Result<void> write(const Value& frame);

private:
    struct Close {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Close> file_;
    std::filesystem::path path_;
};

}  // namespace mf::diag
