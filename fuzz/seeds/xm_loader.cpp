// Seed corpus of the XM loader's fuzz target: the test songs (and the show's song, when it
// is built in) as XM files in the folder given.
#include <cstdio>
#include <string>

#include "tests/xm/test_song.h"
#include "tools/xm-common/xm_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seeds-xm_loader DIR\n");
        return 2;
    }
    std::vector<std::pair<std::string, Song>> songs = {
        {"notes.xm", notesSong(3)}, {"effects-linear.xm", effectsSong(true)}, {"effects-amiga.xm", effectsSong(false)}};
    ModuleImage show;
    if (loadShowModule(show).empty()) songs.emplace_back("show.xm", show.song);
    for (const auto& [name, song] : songs) {
        std::vector<uint8_t> xm;
        std::vector<std::string> lossy;
        const std::string e = writeXm(song, xm, lossy);
        const std::string w = e.empty() ? writeWholeFile(std::string(argv[1]) + "/" + name, xm) : e;
        if (!w.empty()) {
            std::fprintf(stderr, "seeds-xm_loader: %s\n", w.c_str());
            return 2;
        }
    }
    return 0;
}
