#pragma once
// The faces the label tests lay text out with: DejaVu Sans as scripts/install-deps installs it, and the
// tests' hand-made square.ttf (KESTRA_TEST_DATA/fonts).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Font.h"

namespace kestra_test {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The font of the face file at path; a file that does not load fails the test, with the path and the reason.
inline std::unique_ptr<engine::Font> LoadTestFont(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto font = std::make_unique<engine::Font>();
  std::string error;
  EXPECT_TRUE(font->LoadFromMemory(bytes, &error)) << path << ": " << error;
  return font;
}

}  // namespace kestra_test
