// The packer: every kind of input comes back byte for byte, the call filter undoes itself
// at the edges of its range, bad packed headers and changed packed bytes are refused, the
// Windows programs the loader can map are told from those it cannot, and demo-pack's
// failures.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/small/pack_image.h"

namespace {
using small_pack::ContextModel;

struct FreeModel {
  void operator()(ContextModel* m) const { std::free(m); }
};
using ModelPtr = std::unique_ptr<ContextModel, FreeModel>;
ModelPtr NewModel() { return ModelPtr(static_cast<ContextModel*>(std::calloc(1, sizeof(ContextModel)))); }

std::vector<uint8_t> Pack(std::vector<uint8_t> image) {
  std::vector<uint8_t> packed(image.size() * 2 + 64), history(image.size() + 1);
  auto model = NewModel();
  const uint32_t n = small_pack::PackImage(image.data(), static_cast<uint32_t>(image.size()),
                                           model.get(), history.data(), packed.data(),
                                           static_cast<uint32_t>(packed.size()));
  EXPECT_GT(n, 0u);
  packed.resize(n);
  return packed;
}

std::vector<uint8_t> Unpack(const std::vector<uint8_t>& packed) {
  const uint32_t size = small_pack::UnpackedSize(packed.data(), static_cast<uint32_t>(packed.size()));
  std::vector<uint8_t> image(size);
  auto model = NewModel();
  small_pack::UnpackImage(packed.data(), static_cast<uint32_t>(packed.size()), model.get(), image.data());
  return image;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A minimal ELF64 x86-64 header with one executable segment over [begin, end).
std::vector<uint8_t> ElfWithCode(uint32_t size, uint32_t begin, uint32_t end) {
  std::vector<uint8_t> image(size, 0);
  const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1};
  std::copy(std::begin(ident), std::end(ident), image.begin());
  image[18] = 62;                                  // x86-64
  image[32] = 64;                                  // program headers right after
  image[54] = 56;                                  // entry size
  image[56] = 1;                                   // one entry
  image[64] = 1;                                   // loadable
  image[68] = 5;                                   // readable, executable
  small_pack::PutWord(&image[72], begin);          // file offset
  small_pack::PutWord(&image[96], end - begin);    // bytes in the file
  return image;
}
// A minimal PE32+ x86-64 program: headers in the first 0x200 bytes, one executable
// section at address 0x1000 over file bytes [0x200, 0x400), 0x3000 bytes mapped.
constexpr uint32_t kPe = 0x40, kOptional = kPe + 24, kSection = kOptional + 240;
std::vector<uint8_t> PeWithCode() {
  std::vector<uint8_t> image(0x400, 0);
  image[0] = 'M';
  image[1] = 'Z';
  small_pack::PutWord(&image[60], kPe);
  small_pack::PutWord(&image[kPe], 0x4550);
  image[kPe + 4] = 0x64;
  image[kPe + 5] = 0x86;  // x86-64
  image[kPe + 6] = 1;     // one section
  image[kPe + 20] = 240;  // optional header bytes
  image[kPe + 22] = 0x22; // an executable image
  image[kOptional] = 0x0B;
  image[kOptional + 1] = 0x02;                           // PE32+
  small_pack::PutWord(&image[kOptional + 16], 0x1000);   // entry
  image[kOptional + 26] = 0x40;                          // base 0x400000
  small_pack::PutWord(&image[kOptional + 56], 0x3000);   // mapped bytes
  small_pack::PutWord(&image[kOptional + 60], 0x200);    // header bytes
  small_pack::PutWord(&image[kOptional + 108], 16);      // directories
  small_pack::PutWord(&image[kSection + 8], 0x200);      // section: mapped bytes,
  small_pack::PutWord(&image[kSection + 12], 0x1000);    //   address,
  small_pack::PutWord(&image[kSection + 16], 0x200);     //   file bytes,
  small_pack::PutWord(&image[kSection + 20], 0x200);     //   file offset,
  small_pack::PutWord(&image[kSection + 36], 0x60000020);//   code, executable, readable
  return image;
}

// Declares a thread-local template of `bytes` bytes at address 0x1100 (file 0x300).
void AddThreadLocals(std::vector<uint8_t>* image, uint32_t bytes, uint8_t fill) {
  small_pack::PutWord(&(*image)[kOptional + 112 + 8 * 9], 0x1080);
  small_pack::PutWord(&(*image)[kOptional + 116 + 8 * 9], 40);
  small_pack::PutWord(&(*image)[0x280], 0x401100);          // template start
  small_pack::PutWord(&(*image)[0x288], 0x401100 + bytes);  // and end
  for (uint32_t i = 0; i < bytes; ++i) (*image)[0x300 + i] = fill;
}
}  // namespace

TEST(Pack, EveryKindOfInputComesBack) {
  std::mt19937 random(7);
  std::vector<std::vector<uint8_t>> inputs = {
      {},                                   // nothing
      {0x00},                               // one byte
      {0xFF},
      std::vector<uint8_t>(70000, 0),       // long runs: the match model at its longest
      std::vector<uint8_t>(5000, 0xE8),     // opcode bytes everywhere
  };
  std::vector<uint8_t> noise(20000);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  inputs.push_back(noise);
  std::vector<uint8_t> repeats;
  for (int i = 0; i < 3000; ++i) repeats.push_back(static_cast<uint8_t>("hollowtide"[i % 10] + i / 700));
  inputs.push_back(repeats);
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.size());
    EXPECT_EQ(Unpack(Pack(input)), input);
  }
}

TEST(Pack, TheShowImageComesBackSmaller) {
  const std::vector<uint8_t> image = ReadAll(SMALL_IMAGE);
  ASSERT_GT(image.size(), 100000u);
  const std::vector<uint8_t> packed = Pack(image);
  EXPECT_LT(packed.size(), image.size() / 2);
  EXPECT_EQ(Unpack(packed), image);
}

TEST(Pack, CallFilterAtTheEdgesOfTheCode) {
  // Opcodes at the first byte of the code, with their operand ending at the last byte,
  // one whose operand would run past the end, and one just before the code.
  const uint32_t begin = 200, end = 300;
  std::vector<uint8_t> image = ElfWithCode(400, begin, end);
  image[begin - 1] = 0xE8;
  image[begin] = 0xE9;
  image[end - 5] = 0xE8;
  for (uint32_t i = end - 4; i < end; ++i) image[i] = static_cast<uint8_t>(i);
  image[end - 3] = 0xE8;
  uint32_t foundBegin, foundEnd;
  small_pack::FindCodeRange(image.data(), static_cast<uint32_t>(image.size()), &foundBegin, &foundEnd);
  EXPECT_EQ(foundBegin, begin);
  EXPECT_EQ(foundEnd, end);

  std::vector<uint8_t> filtered = image;
  small_pack::FilterCalls(filtered.data(), begin, end, true);
  EXPECT_EQ(filtered[begin + 1], static_cast<uint8_t>(begin + 5));  // relative 0 made absolute
  EXPECT_EQ(filtered[begin], 0xE9);  // the opcode before the code did not take it as operand
  EXPECT_NE(filtered, image);
  small_pack::FilterCalls(filtered.data(), begin, end, false);
  EXPECT_EQ(filtered, image);
  EXPECT_EQ(Unpack(Pack(image)), image);
}

TEST(Pack, SectionHeadersAreDroppedBehindTheLastSegment) {
  struct Case {
    uint32_t size, begin, end;
    uint32_t expected;  // the size left
  } cases[] = {
      {1000, 200, 600, 600},   // section names and table behind the segment go
      {1000, 200, 1000, 1000}, // nothing behind it
      {1000, 200, 1200, 1000}, // a segment past the file: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    std::vector<uint8_t> image = ElfWithCode(c.size, c.begin, c.size);
    small_pack::PutWord(&image[96], c.end - c.begin);
    image[40] = 0x80;  // a section table offset
    image[60] = 7;     // and count
    const uint32_t left = small_pack::DropSectionHeaders(image.data(), c.size);
    EXPECT_EQ(left, c.expected);
    EXPECT_EQ(image[40] == 0 && image[60] == 0, left != c.size || c.end == c.size);
  }
  std::vector<uint8_t> notElf(100, 1);
  EXPECT_EQ(small_pack::DropSectionHeaders(notElf.data(), 100), 100u);
  EXPECT_EQ(notElf, std::vector<uint8_t>(100, 1));
}

TEST(Pack, RefusesPackedBytesItCannotTrust) {
  uint8_t header[small_pack::kHeaderBytes] = {};
  EXPECT_EQ(small_pack::UnpackedSize(header, small_pack::kHeaderBytes - 1), 0u);  // too short
  small_pack::PutWord(header, small_pack::kMaxImageBytes + 1);
  EXPECT_EQ(small_pack::UnpackedSize(header, sizeof header), 0u);  // more than an image holds
  small_pack::PutWord(header, small_pack::kMaxImageBytes);
  EXPECT_EQ(small_pack::UnpackedSize(header, sizeof header), small_pack::kMaxImageBytes);

  // Output that does not fit the room given.
  std::vector<uint8_t> image(4000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7919 >> 3);
  std::vector<uint8_t> packed(100), history(image.size());
  auto model = NewModel();
  EXPECT_EQ(small_pack::PackImage(image.data(), static_cast<uint32_t>(image.size()), model.get(),
                                  history.data(), packed.data(), static_cast<uint32_t>(packed.size())),
            0u);
}

TEST(Pack, ChangedPackedBytesDoNotVerify) {
  std::vector<uint8_t> image = ElfWithCode(3000, 200, 2000);
  for (size_t i = 200; i < image.size(); ++i) image[i] = i % 7 == 0 ? 0xE8 : static_cast<uint8_t>(i * i >> 5);
  const std::vector<uint8_t> packed = Pack(image);
  EXPECT_EQ(Unpack(packed), image);
  // The code range, the checksum and the coded bits.
  for (size_t at : {size_t{4}, size_t{13}, size_t{small_pack::kHeaderBytes + 2}, packed.size() / 2}) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> changed = packed;
    changed[at] ^= 0x10;
    std::vector<uint8_t> out(image.size());
    auto model = NewModel();
    EXPECT_FALSE(small_pack::UnpackImage(changed.data(), static_cast<uint32_t>(changed.size()),
                                         model.get(), out.data()));
  }
}

TEST(Pack, WindowsProgramsTheLoaderCanMap) {
  uint32_t begin, end;
  const std::vector<uint8_t> good = PeWithCode();
  small_pack::FindCodeRange(good.data(), static_cast<uint32_t>(good.size()), &begin, &end);
  EXPECT_EQ(begin, 0x200u);
  EXPECT_EQ(end, 0x400u);
  EXPECT_EQ(small_pack::SectionsEnd(good.data(), static_cast<uint32_t>(good.size())), 0x400u);

  struct Case {
    const char* what;
    void (*change)(std::vector<uint8_t>*);
    const char* problem;  // null: the loader can map it
  } cases[] = {
      {"as built", [](std::vector<uint8_t>*) {}, nullptr},
      {"not x86-64", [](std::vector<uint8_t>* i) { (*i)[kPe + 4] = 0x4C; }, "not a PE x86-64 image"},
      {"32-bit", [](std::vector<uint8_t>* i) { (*i)[kOptional] = 0x0B, (*i)[kOptional + 1] = 1; },
       "not a PE32+ image"},
      {"a DLL", [](std::vector<uint8_t>* i) { (*i)[kPe + 23] = 0x20; }, "a DLL, not a program"},
      {"entry outside", [](std::vector<uint8_t>* i) { small_pack::PutWord(&(*i)[kOptional + 16], 0x3000); },
       "its entry lies outside it"},
      {"section past the file", [](std::vector<uint8_t>* i) { small_pack::PutWord(&(*i)[kSection + 20], 0x300); },
       "a section lies outside it"},
      {"section past the image", [](std::vector<uint8_t>* i) { small_pack::PutWord(&(*i)[kSection + 12], 0x2F00); },
       "a section lies outside it"},
      {"section over the headers", [](std::vector<uint8_t>* i) { small_pack::PutWord(&(*i)[kSection + 12], 0x100); },
       "a section lies outside it"},
      {"directory outside", [](std::vector<uint8_t>* i) { small_pack::PutWord(&(*i)[kOptional + 112 + 8], 0x2FF0); small_pack::PutWord(&(*i)[kOptional + 116 + 8], 0x20); },
       "a directory lies outside it"},
      {"zero markers of thread-local data", [](std::vector<uint8_t>* i) { AddThreadLocals(i, 16, 0); }, nullptr},
      {"thread-local values", [](std::vector<uint8_t>* i) { AddThreadLocals(i, 16, 7); },
       "it declares thread-local data"},
      {"a large thread-local block", [](std::vector<uint8_t>* i) { AddThreadLocals(i, 128, 0); },
       "it declares thread-local data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image = good;
    c.change(&image);
    const char* problem = small_pack::WindowsImageProblem(image.data(), static_cast<uint32_t>(image.size()));
    EXPECT_STREQ(problem, c.problem);
  }
  std::vector<uint8_t> cut = good;
  cut.resize(0x150);  // the section table cut off
  EXPECT_STREQ(small_pack::WindowsImageProblem(cut.data(), 0x150), "not a PE x86-64 image");
}

TEST(PackTool, BadArgumentsAndFilesGiveOneLineAndExitCode2) {
  const std::string tool = std::string(DEMO_BIN_DIR) + "/demo-pack";
  const std::string dir = testing::TempDir();
  const std::string empty = dir + "/pack_empty.bin", out = dir + "/pack_out.bin";
  std::ofstream(empty, std::ios::binary).close();
  std::remove(out.c_str());
  const std::vector<std::string> commands = {
      tool,
      tool + " " + dir + "/no_such_file " + out,
      tool + " " + empty + " " + out,
      tool + " " + std::string(SMALL_IMAGE) + " " + dir + "/no_such_dir/out.bin",
      // Windows: an ELF file in place of the loader, then in place of the program.
      tool + " --windows " + std::string(SMALL_IMAGE) + " " + std::string(SMALL_IMAGE) + " " + out,
      tool + " --windows " + dir + "/pack_loader.exe " + std::string(SMALL_IMAGE) + " " + out,
      tool + " --windows " + dir + "/pack_loader.exe",
  };
  {
    const std::vector<uint8_t> loader = PeWithCode();
    std::ofstream(dir + "/pack_loader.exe", std::ios::binary)
        .write(reinterpret_cast<const char*>(loader.data()), static_cast<std::streamsize>(loader.size()));
  }
  for (const auto& command : commands) {
    SCOPED_TRACE(command);
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;  // exactly one line
  }
  EXPECT_FALSE(std::ifstream(out).good());  // nothing half-written
}
