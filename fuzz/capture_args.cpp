// Fuzz target: any bytes as demo-capture's command line (arguments split at zero bytes),
// then the frame and sound arithmetic of the range that the parsed options ask for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/capture/audio_capture.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/video_pipe.h"
#include "hosts/show_runner.h"
#include "tools/files/output_file.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

bool HasLineBreak(const std::string& s) { return s.find('\n') != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"demo-capture"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (size) args.push_back(current);
    std::vector<char*> argv;
    bool lineBreaks = false;
    for (std::string& a : args) {
        argv.push_back(a.data());
        lineBreaks = lineBreaks || HasLineBreak(a);
    }
    argv.push_back(nullptr);

    CaptureOptions o;
    std::string error;
    if (!ParseCaptureOptions(static_cast<int>(args.size()), argv.data(), &o, &error)) {
        // A reason is always given, on one line unless an argument brought a line break.
        Check(!error.empty() && (lineBreaks || !HasLineBreak(error)));
        return 0;
    }
    if (o.help) return 0;
    Check(!o.framesDir.empty() || !o.videoPath.empty() || !o.audioPath.empty());
    Check(o.fps >= 1 && o.fps <= 1000 && o.scale >= 1 && o.scale <= 8);
    Check(o.depth == 15 || o.depth == 16 || o.depth == 24 || o.depth == 32);
    Check(o.from < o.to && o.from >= kFirstDemoTime);
    for (size_t i = 1; i < o.at.size(); ++i) Check(o.at[i - 1] < o.at[i]);

    // The frames and sound frames at the ends of the range, as the capture computes them.
    const int32_t ends[] = {o.from, o.to, o.at.empty() ? o.to : o.at.back()};
    for (int32_t t : ends) {
        int64_t k = (int64_t{t} - kFirstDemoTime) * o.fps / 1000;
        Check(FrameDemoTime(k, o.fps) <= t + 1);
        Check(FrameDemoTime(k + 2, o.fps) >= t);
        const int64_t a = AudioFrameOfVideoFrame(k, o.fps), b = AudioFrameOfVideoFrame(k + 1, o.fps);
        Check(a >= 0 && b > a);
    }
    for (const std::string* path : {&o.framesDir, &o.videoPath, &o.audioPath}) {
        if (path->empty()) continue;
        Check(hiddenTempName(*path) != *path);
        Check(PartialVideoName(*path) != *path);
    }
    return 0;
}
