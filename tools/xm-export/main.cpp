// demo-xm: writes a module (by default the show's own, with its synthesised samples; or any
// MXM, XM, MOD or S3M file) as an XM file that FastTracker-2-compatible trackers open.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/files/file_io.h"
#include "song/module_load.h"
#include "song/song_render.h"
#include "song/xm.h"

namespace {

constexpr uint64_t kSettleLimit = uint64_t{1200} * kRenderRate;  // songs are followed 20 minutes at most

int fail(const std::string& message) {
    std::fprintf(stderr, "demo-xm: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return fail("usage: demo-xm [MODULE] OUT.xm   (MODULE: an MXM, XM, MOD or S3M file; default: the show's song)");
    ModuleImage module;
    const std::string e = argc == 3 ? loadModuleFile(argv[1], module) : loadShowModule(module);
    if (!e.empty()) return fail(e);
    for (const std::string& w : module.warnings) std::fprintf(stderr, "demo-xm: warning: %s\n", w.c_str());
    std::vector<uint8_t> file;
    std::vector<std::string> lossy;
    std::string w = settleKeptPanning(module.song, kSettleLimit, lossy);
    if (w.empty()) w = writeXm(module.song, file, lossy);
    if (!w.empty()) return fail(w);
    for (const std::string& note : lossy) std::fprintf(stderr, "demo-xm: note: %s\n", note.c_str());
    const std::string out = argv[argc - 1];
    const std::string s = writeWholeFile(out, file);
    if (!s.empty()) return fail(s);
    std::printf("%s: %zu orders, %zu patterns, %zu instruments, %zu bytes\n", out.c_str(), module.song.orders.size(),
                module.song.patterns.size(), module.song.instruments.size(), file.size());
    return 0;
}
