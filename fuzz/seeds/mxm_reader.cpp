// Seed corpus of the MXM reader's fuzz target: the test songs as MXM images.
#include <cstdio>
#include <string>

#include "tests/song/test_song.h"
#include "tools/files/file_io.h"

// Turns three test songs into module images and writes each into the given folder, ending with
// status 2 at the first failed write.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seeds-mxm_reader DIR\n");
        return 2;
    }
    const std::pair<const char*, Song> songs[] = {
        {"notes.mxm", notesSong(3)}, {"effects-linear.mxm", effectsSong(true)}, {"effects-amiga.mxm", effectsSong(false)}};
    for (const auto& [name, song] : songs) {
        ModuleImage image = imageOf(song);
        // The file must end at image.size, since the fuzz target appends its own zero slack to the
        // bytes it reads.
        image.bytes.resize(image.size);
        const std::string w = writeWholeFile(std::string(argv[1]) + "/" + name, image.bytes);
        if (!w.empty()) {
            std::fprintf(stderr, "seeds-mxm_reader: %s\n", w.c_str());
            return 2;
        }
    }
    return 0;
}
