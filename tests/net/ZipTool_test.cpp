/*
 * Round-trips byte vectors through bzip2 in memory and checks which inputs are refused. Data goes
 * through the two static calls of ZipTool; a refused call returns a result that tests false and,
 * in the cases counted here, logs one error. A log capture must exist before the calls whose
 * errors it counts.
 */
#include "net/ZipTool.h"

#include <gtest/gtest.h>

#include "support/EngineFixture.h"

using Velk::ZipTool;

TEST(ZipTool, Bzip2RoundTripAtEveryLevel) {
  std::vector<uint8_t> data(300000);
  uint32_t x = 1;
  for (size_t i = 0; i < data.size(); ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the fixed start value gives the same noise in
    // every run.
    x = x * 1103515245 + 12345;
    data[i] = static_cast<uint8_t>(i % 200 < 100 ? 'a' + i % 7 : x >> 24);  // half text, half noise
  }
  // A bzip2 block holds level × 100000 bytes: this input needs several blocks at level 1 but fits
  // in one at 5 and 9.
  for (int level : {1, 5, 9}) {
    auto packed = ZipTool::BZIP2Compress(&data, level);
    ASSERT_TRUE(packed);
    ASSERT_GE(packed->size(), 4u);
    EXPECT_EQ(std::string(packed->begin(), packed->begin() + 3), "BZh");
    EXPECT_EQ((*packed)[3], '0' + level);
    auto back = ZipTool::BZIP2DeCompress(&*packed);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, data);
  }
  std::vector<uint8_t> empty;
  auto packed = ZipTool::BZIP2Compress(&empty, 5);
  ASSERT_TRUE(packed);
  // Fails on a result without a value, so empty data stays distinct from an error.
  EXPECT_EQ(ZipTool::BZIP2DeCompress(&*packed), empty);
}

TEST(ZipTool, AbsentOrDamagedInputIsLoggedAndGivesNothing) {
  kestra_test::LogCapture log;
  EXPECT_FALSE(ZipTool::BZIP2Compress(nullptr, 5));
  EXPECT_TRUE(log.Contains("一要压缩的数据为空！！"));
  EXPECT_FALSE(ZipTool::BZIP2DeCompress(nullptr));
  EXPECT_TRUE(log.Contains("要解压的数据为空！！"));
  EXPECT_EQ(log.ErrorCount(), 2);

  std::vector<uint8_t> text(5000, 'z');
  auto packed = *ZipTool::BZIP2Compress(&text, 5);
  std::vector<uint8_t> cut(packed.begin(), packed.begin() + packed.size() / 2);
  // The header is valid, so the refusal has to come from the bytes after it.
  std::vector<uint8_t> garbage{'B', 'Z', 'h', '5', 1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> nothing;
  for (auto* bad : {&cut, &garbage, &nothing}) EXPECT_FALSE(ZipTool::BZIP2DeCompress(bad));
  EXPECT_FALSE(ZipTool::BZIP2Compress(&text, 0));  // outside 1..9
  // Two null inputs, three bad streams and one bad level: 2 + 3 + 1.
  EXPECT_EQ(log.ErrorCount(), 6);
}

// A small stream that stands for far more than the limit is refused, not decompressed whole.
TEST(ZipTool, OutputBeyondTheLimitIsRefused) {
  kestra_test::LogCapture log;
  std::vector<uint8_t> zeros(20u * 1024u * 1024u, 0);
  auto packed = *ZipTool::BZIP2Compress(&zeros, 9);
  ASSERT_LT(packed.size(), 1024u);
  EXPECT_FALSE(ZipTool::BZIP2DeCompress(&packed, 1024u * 1024u));
  EXPECT_TRUE(log.Contains("ZipTool::BZIP2DeCompress error!output over 1048576 bytes"));
  // Exactly the limit still comes out.
  auto whole = ZipTool::BZIP2DeCompress(&packed, zeros.size());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), zeros.size());
}
