// End-to-end helper: does a screenshot hold the whole 640 x 480 picture, scaled to fit the
// screen keeping 4:3, with black bars? The picture's time is not known (the show runs on
// the wall clock), so the screenshot is compared with every frame demo-capture wrote for
// the first seconds and the closest one counts. Screenshots that are (nearly) black prove
// nothing and are passed over.
//   screen-match FRAMES_DIR SHOT.ppm...   exit 0 when one screenshot holds the picture and
//                                         none shows a bar that is not black; 1 otherwise
#include <dirent.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  int at(int x, int y, int c) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + c]; }
};

bool ReadPpm(const char* path, Picture& p) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  int maxValue = 0;
  const bool ok = std::fscanf(f, "P6 %d %d %d", &p.width, &p.height, &maxValue) == 3 && maxValue == 255 &&
                  std::fgetc(f) != EOF;
  if (ok) {
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    const bool whole = std::fread(p.rgb.data(), 1, p.rgb.size(), f) == p.rgb.size();
    std::fclose(f);
    return whole;
  }
  std::fclose(f);
  return false;
}

bool ReadPng(const std::string& path, Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) != 0;
}

int Fail(const std::string& why) {
  std::printf("screen-match: %s\n", why.c_str());
  return 1;
}

// The mean difference of the screenshot from the closest frame, or a negative value when
// the screenshot is nearly black; `why` says what is wrong with its bars.
double Compare(const Picture& shot, const std::vector<Picture>& frames, std::string& why, size_t& closest) {
  // The 4:3 rectangle that fits the screen, centred.
  const double scale = std::min(shot.width / 640.0, shot.height / 480.0);
  const int w = static_cast<int>(std::lround(640 * scale)), h = static_cast<int>(std::lround(480 * scale));
  const int left = (shot.width - w) / 2, top = (shot.height - h) / 2;
  // Bars: everything outside the rectangle (one pixel of give for rounding) is black.
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const bool inside = x >= left - 1 && x <= left + w && y >= top - 1 && y <= top + h;
      if (!inside && (shot.at(x, y, 0) | shot.at(x, y, 1) | shot.at(x, y, 2))) {
        why = "the bar at " + std::to_string(x) + "," + std::to_string(y) + " is not black";
        return 1e9;
      }
    }
  }
  // The rectangle brought back to 640 x 480 by averaging the screen pixels that each
  // picture pixel covers (whatever filter the screen scaled with, this undoes it closely).
  std::vector<double> back(640 * 480 * 3, 0.0);
  for (int py = 0; py < 480; ++py) {
    const int y0 = top + static_cast<int>(py * scale), y1 = std::max(y0 + 1, top + static_cast<int>((py + 1) * scale));
    for (int px = 0; px < 640; ++px) {
      const int x0 = left + static_cast<int>(px * scale), x1 = std::max(x0 + 1, left + static_cast<int>((px + 1) * scale));
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) sum += shot.at(x, y, c);
        back[(py * 640 + px) * 3 + c] = sum / ((y1 - y0) * (x1 - x0));
      }
    }
  }
  double brightness = 0;
  for (double v : back) brightness += v;
  if (brightness / back.size() < 4) return -1;
  double best = 1e9;
  for (size_t f = 0; f < frames.size(); ++f) {
    double diff = 0;
    for (size_t i = 0; i < back.size(); ++i) diff += std::fabs(back[i] - frames[f].rgb[i]);
    diff /= back.size();
    if (diff < best) {
      best = diff;
      closest = f;
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: screen-match FRAMES_DIR SHOT.ppm...\n");
    return 2;
  }
  std::vector<Picture> frames;
  std::vector<std::string> names;
  DIR* dir = opendir(argv[1]);
  if (!dir) return Fail(std::string("cannot read ") + argv[1]);
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
    Picture frame;
    if (!ReadPng(std::string(argv[1]) + "/" + name, frame) || frame.width != 640 || frame.height != 480)
      return Fail("cannot read " + name + " as a 640 x 480 picture");
    frames.push_back(std::move(frame));
    names.push_back(name);
  }
  closedir(dir);
  if (frames.empty()) return Fail(std::string("no frames in ") + argv[1]);
  // A picture enlarged and cut, or shifted, differs from every frame by far more.
  constexpr double kMostMeanDifference = 5.0;
  bool matched = false;
  for (int i = 2; i < argc; ++i) {
    Picture shot;
    if (!ReadPpm(argv[i], shot)) return Fail(std::string("cannot read ") + argv[i]);
    std::string why;
    size_t closest = 0;
    const double d = Compare(shot, frames, why, closest);
    if (!why.empty()) return Fail(std::string(argv[i]) + ": " + why);
    if (d < 0) continue;
    std::printf("screen-match: %s (%dx%d): closest frame %s, mean difference %.2f\n", argv[i], shot.width,
                shot.height, names[closest].c_str(), d);
    matched |= d <= kMostMeanDifference;
  }
  return matched ? 0 : Fail("no screenshot shows the whole picture");
}
