/*
 * Runs the bundle builder over the shared content folder and turns whatever it reports into
 * failures of the running test.
 */
#include "support/BundleContent.h"

#include <gtest/gtest.h>

namespace kestra_test {

std::string TestContentFolder() { return std::string(KESTRA_TEST_DATA) + "/bundles"; }

engine::BundleBuildResult BuildTestBundles(const std::string& out, const std::string& package,
                                           const std::string& server, engine::FileInfoEncoder fileInfo) {
  engine::BundleBuildOptions o;
  o.buildFile = TestContentFolder() + "/build.json";
  o.outputDir = out;
  o.packageDir = package;
  o.serverDir = server;
  o.fileInfo = std::move(fileInfo);
  engine::BundleBuildResult r = engine::BuildBundles(o);
  // These checks do not stop the test, so a caller also gets the result of a failed build.
  for (auto& e : r.errors) ADD_FAILURE() << "build error: " << e;
  for (auto& e : r.contentErrors) ADD_FAILURE() << "content error: " << e;
  EXPECT_TRUE(r.ok);
  return r;
}

}  // namespace kestra_test
