// The game's own window, offscreen: two seconds into Level1 the picture must show the arena with
// bricks of every palette colour and the score panels with their text.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "RenderTestWindow.h"

namespace {

/// The four colours of the shipped palette.
std::vector<glm::vec3> PaletteColours() {
  std::ifstream in(std::string(BRICKYARD_ASSETS_DIR) + "/palettes/default.palette.json");
  nlohmann::json palette = nlohmann::json::parse(in);
  std::vector<glm::vec3> out;
  for (const auto& c : palette.at("Colors"))
    out.emplace_back(c[0].get<float>(), c[1].get<float>(), c[2].get<float>());
  return out;
}

Frame LoadPng(const std::string& path) {
  Frame f;
  int channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &f.width, &f.height, &channels, 4);
  if (!pixels) return f;
  f.rgba.assign(pixels, pixels + static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 4);
  stbi_image_free(pixels);
  return f;
}

Frame Crop(const Frame& f, int x0, int y0, int w, int h) {
  Frame out;
  out.width = w;
  out.height = h;
  for (int y = y0; y < y0 + h; ++y) {
    const auto row = f.rgba.begin() + (static_cast<ptrdiff_t>(y) * f.width + x0) * 4;
    out.rgba.insert(out.rgba.end(), row, row + static_cast<ptrdiff_t>(w) * 4);
  }
  return out;
}

}  // namespace

TEST(Level1Screenshot, ShowsEveryPaletteColourAndTheScorePanels) {
  if (!RenderTestWindow::Get()) GTEST_SKIP() << "no OpenGL 3.3 context: " << RenderTestWindow::lastReason;
  const std::string dir = ::testing::TempDir() + "/level1-shot";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string shot = ShotPath("level1.png");
  std::filesystem::remove(shot);
  // Mesa's drivers leave allocations the sanitizer's leak report cannot attribute (see
  // SanitizerOptions.cpp); the executable keeps every other check.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(BRICKYARD_BIN) +
                          " --autoplay --seed 1 --frames 120 --screenshot " + shot + " --data-dir " + dir +
                          " >/dev/null 2>" + dir + "/stderr.log";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "exit status " << status << "; its log is in " << dir << "/stderr.log";

  Frame f = LoadPng(shot);
  ASSERT_EQ(f.width, 540) << "no picture at " << shot;
  ASSERT_EQ(f.height, 960);
  std::set<uint32_t> distinct;
  for (size_t i = 0; i < f.rgba.size(); i += 4)
    distinct.insert((f.rgba[i] >> 4) << 8 | (f.rgba[i + 1] >> 4) << 4 | (f.rgba[i + 2] >> 4));
  EXPECT_GT(distinct.size(), 200u) << "the picture looks flat or blank";

  // The arena below the panels: bricks of every colour, lit or in their dim shade.
  Frame arena = Crop(f, 0, f.height / 3, f.width, f.height / 2);
  // The score panels, top left: a panel of every colour and white writing.
  Frame panels = Crop(f, 0, 0, f.width * 2 / 5, f.height / 4);
  for (const glm::vec3& c : PaletteColours()) {
    SCOPED_TRACE(testing::Message() << "colour " << c.r << "," << c.g << "," << c.b);
    EXPECT_GT(arena.Share(c, 0.15f) + arena.Share(c * 0.7f, 0.12f), 0.002) << "no bricks of this colour";
    EXPECT_GT(panels.Share(c, 0.12f), 0.01) << "no score panel of this colour";
  }
  EXPECT_GT(panels.Share(glm::vec3(1.0f), 0.06f), 0.005) << "no text on the panels";
}
