// Seed corpus of the XM loader's fuzz target: the test songs (and the show's song, when it
// is built in) as XM files in the folder given, and the effects song in the forms found in
// the wild (older versions, odd header sizes, packed and stereo samples, one instrument of
// many samples, cut short).
#include <cstdio>
#include <string>

#include "tests/song/test_song.h"
#include "tests/song/xm_layout.h"
#include "tools/files/file_io.h"
#include "song/xm.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seeds-xm_loader DIR\n");
        return 2;
    }
    std::vector<std::pair<std::string, Song>> songs = {
        {"notes.xm", notesSong(3)}, {"effects-linear.xm", effectsSong(true)}, {"effects-amiga.xm", effectsSong(false)}};
    ModuleImage show;
    if (loadShowModule(show).empty()) songs.emplace_back("show.xm", show.song);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const auto& [name, song] : songs) files.emplace_back(name, xmOf(song));
    for (auto& [name, bytes] : wildForms(xmOf(effectsSong(true)))) files.emplace_back(std::string("wild-") + name, bytes);
    for (const auto& [name, bytes] : files) {
        const std::string e = bytes.empty() ? "no file written for " + name
                                            : writeWholeFile(std::string(argv[1]) + "/" + name, bytes);
        if (!e.empty()) {
            std::fprintf(stderr, "seeds-xm_loader: %s\n", e.c_str());
            return 2;
        }
    }
    return 0;
}
