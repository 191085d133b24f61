// Seed corpus of the MOD reader's fuzz target: the test MODs in their variants (31-sample
// M.K., a 15-sample Soundtracker file, 8 channels, FLT8 pattern pairs, a file cut inside
// its samples) in the folder given.
#include <cstdio>
#include <string>

#include "tests/song/mod_builder.h"
#include "tools/files/file_io.h"
#include "song/module_load.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seeds-mod_loader DIR\n");
        return 2;
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    ModSpec m = modEffectsSong();
    files.emplace_back("effects.mod", modFile(m));
    std::vector<uint8_t> cut = files.back().second;
    cut.resize(cut.size() - 3000);
    files.emplace_back("cut.mod", cut);
    ModSpec st = modEffectsSong();
    st.tag = "";
    files.emplace_back("soundtracker.mod", modFile(st));
    ModSpec wide = modEffectsSong();
    wide.tag = "8CHN";
    wide.channels = 8;
    for (auto& p : wide.patterns) {
        std::vector<ModCellSpec> cells(64 * 8);
        for (size_t i = 0; i < p.size(); ++i) cells[(i / 4) * 8 + i % 4] = cells[(i / 4) * 8 + 4 + i % 4] = p[i];
        p = cells;
    }
    files.emplace_back("eight.mod", modFile(wide));
    ModSpec pairs = modEffectsSong();
    pairs.tag = "FLT8";
    pairs.orders = {0, 2, 0};
    pairs.set(3, 0, 0, {214, 1, 0, 0});
    files.emplace_back("flt8.mod", modFile(pairs));
    for (const auto& [name, bytes] : files) {
        const std::string e = writeWholeFile(std::string(argv[1]) + "/" + name, bytes);
        if (!e.empty()) {
            std::fprintf(stderr, "seeds-mod_loader: %s\n", e.c_str());
            return 2;
        }
    }
    return 0;
}
