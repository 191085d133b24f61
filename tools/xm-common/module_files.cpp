// Reading module files, building the show's image, writing output files atomically.
#include "tools/xm-common/module_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/embedded_data.h"
#include "app/module_image.h"
#include "tools/xm-common/mxm_image.h"
#include "tools/xm-common/s3m_file.h"
#include "tools/xm-common/xm_file.h"

namespace {

// Expects `size` to be set and the image to stand at the front of `bytes`. The resize keeps the
// image and puts the zeros behind it; readMxm gets `size` without them, so its range checks treat
// the slack as outside the module. Each successful load ends here, so `song` is what the image
// says, not what the source file said.
std::string finishImage(ModuleImage& out) {
    out.bytes.resize(out.size + kImageSlack, 0);
    return readMxm(out.bytes.data(), out.size, out.song);
}

std::string showImage(ModuleImage& out) {
    // The block has to be zeroed and at its full length before BuildShowModuleImage, which gets
    // only a bare pointer and no size.
    out.bytes.assign(kModuleImageBytes + kImageSlack, 0);
    out.size = kModuleImageBytes;
    const ModuleImageReport report = BuildShowModuleImage(out.bytes.data());
    if (!report.moduleStored) return "the show's module (music.mxm) is not built into this program";
    if (!report.samplesMade) return "the show's samples could not be synthesised";
    return finishImage(out);
}

}  // namespace

std::string loadShowModule(ModuleImage& out) {
    out = ModuleImage{};
    return showImage(out);
}

std::string readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return std::string(path) + ": " + std::strerror(errno);
    out.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Checked before the chunk is added, so `out` never grows past the limit; a file of
        // exactly `limit` bytes still passes. After this return or a read error `out` keeps what
        // was read so far.
        if (out.size() + n > limit) {
            std::fclose(f);
            return std::string(path) + ": larger than " + std::to_string(limit >> 20) + " MiB";
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    // fread returns 0 at the end of the file and on an error alike. Only ferror tells them apart,
    // and it has to be asked before the stream is closed.
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) return std::string(path) + ": read error";
    return {};
}

std::string loadModuleFile(const char* path, ModuleImage& out) {
    out = ModuleImage{};
    std::vector<uint8_t> file;
    std::string e = readWholeFile(path, kMaxInputFileBytes, file);
    if (!e.empty()) return e;
    const std::string where = std::string(path) + ": ";
    if (file.size() >= 4 && std::memcmp(file.data(), "MXM", 4) == 0) {
        const EmbeddedFile* show = FindEmbeddedFile("music.mxm");
        if (show && show->size == file.size() && std::memcmp(show->bytes, file.data(), file.size()) == 0) {
            e = showImage(out);
            return e.empty() ? e : where + e;
        }
        out.size = file.size();
        out.bytes = std::move(file);
        e = finishImage(out);
        return e.empty() ? e : where + e;
    }
    if (file.size() >= 17 && std::memcmp(file.data(), "Extended Module: ", 17) == 0) {
        Song song;
        e = readXm(file.data(), file.size(), song);
        if (e.empty()) e = writeMxm(song, out.bytes);
        if (!e.empty()) return where + e;
        out.size = out.bytes.size();
        out.fromXm = true;
        e = finishImage(out);
        return e.empty() ? e : where + e;
    }
    if (isS3m(file.data(), file.size())) {
        Song song;
        e = readS3m(file.data(), file.size(), song, out.warnings);
        if (e.empty()) e = writeMxm(song, out.bytes);
        if (!e.empty()) {
            out.warnings.clear();
            return where + e;
        }
        out.size = out.bytes.size();
        e = finishImage(out);
        return e.empty() ? e : where + e;
    }
    return where + "neither an MXM, an XM nor an S3M module";
}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path) {
    // A file still being written is dropped first, or its stream and temporary would be left
    // behind.
    discard();
    path_ = path;
    // In the destination's directory, so that the rename stays within one file system; the process
    // number keeps two running tools apart. Process 1234 writes "a.mxm" as "a.mxm.part-1234".
    temp_ = path + ".part-" + std::to_string(getpid());
    file_ = std::fopen(temp_.c_str(), "wb");
    if (!file_) error_ = path + ": " + std::strerror(errno);
    return file_ != nullptr;
}

bool AtomicFile::write(const void* data, size_t bytes) {
    if (!file_) return false;
    if (std::fwrite(data, 1, bytes, file_) != bytes) {
        // The message is built before discard, whose own calls may change errno.
        error_ = path_ + ": write failed: " + std::strerror(errno);
        discard();
        return false;
    }
    return true;
}

bool AtomicFile::commit() {
    if (!file_) return false;
    // fclose writes out what is still buffered, so a full disk may show only here. The rename runs
    // only when the close succeeded.
    const bool closed = std::fclose(file_) == 0;
    // The stream is gone even when fclose fails. With the pointer cleared, the destructor's
    // discard does nothing after a commit.
    file_ = nullptr;
    if (!closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
        error_ = path_ + ": " + std::strerror(errno);
        std::remove(temp_.c_str());
        return false;
    }
    return true;
}

void AtomicFile::discard() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(temp_.c_str());
}

std::string writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    AtomicFile f;
    // The chain stops at the first step that fails, and that step has set the error and left no
    // temporary behind.
    if (!f.open(path) || !f.write(bytes.data(), bytes.size()) || !f.commit()) return f.error();
    return {};
}
