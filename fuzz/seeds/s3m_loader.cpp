// Seed corpus of the S3M loader's fuzz target: the tests' S3M songs (signed and unsigned,
// 8- and 16-bit, stereo samples), and the packaged S3M song when it is installed, in the
// folder given.
#include <cstdio>
#include <string>

#include "tests/song/s3m_builder.h"
#include "tools/files/file_io.h"
#include "song/module_load.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seeds-s3m_loader DIR\n");
        return 2;
    }
    S3mSpec effects = s3mEffectsSpec();
    S3mSpec plain = s3mEffectsSpec();
    plain.format = 1;  // signed samples
    plain.master = 0x30;
    plain.samples[0].stereo = true;
    plain.flags = 0x50;  // Amiga limits, fast volume slides
    plain.panningTable = true;
    for (uint8_t& p : plain.panning) p = 0x27;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {{"effects.s3m", writeS3mFile(effects)},
                                                                       {"signed.s3m", writeS3mFile(plain)}};
    std::vector<uint8_t> packaged;
    if (readWholeFile("/usr/share/sounds/gweled/autonom.s3m", kMaxInputFileBytes, packaged).empty())
        files.emplace_back("autonom.s3m", packaged);
    for (const auto& [name, bytes] : files) {
        const std::string e = writeWholeFile(std::string(argv[1]) + "/" + name, bytes);
        if (!e.empty()) {
            std::fprintf(stderr, "seeds-s3m_loader: %s\n", e.c_str());
            return 2;
        }
    }
    return 0;
}
