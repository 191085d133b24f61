// Seed corpus of the Ice Tracker reader's fuzz target: the test MODs laid out as tracks
// under both tags, one with the orders sharing tracks, one cut inside its samples and one
// inside its tracks, in the folder given.
#include <cstdio>
#include <string>

#include "tests/song/mod_builder.h"
#include "tools/files/file_io.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seeds-ice_loader DIR\n");
        return 2;
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    ModSpec m = modEffectsSong();
    m.tag = std::string("MTN\0", 4);
    files.emplace_back("mtn.mod", modFile(m));
    m.tag = "IT10";
    m.orders = {0, 1, 0, 1, 1};
    m.samples[1].adpcm = true;
    files.emplace_back("it10.mod", modFile(m));
    std::vector<uint8_t> cut = files.back().second;
    cut.resize(cut.size() - 3000);
    files.emplace_back("cut-samples.mod", cut);
    cut.resize(1468 + 300);
    files.emplace_back("cut-tracks.mod", cut);
    for (const auto& [name, bytes] : files) {
        const std::string e = writeWholeFile(std::string(argv[1]) + "/" + name, bytes);
        if (!e.empty()) {
            std::fprintf(stderr, "seeds-ice_loader: %s\n", e.c_str());
            return 2;
        }
    }
    return 0;
}
