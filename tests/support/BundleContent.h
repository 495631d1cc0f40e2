#pragma once
// Builds the test content folder tests/data/bundles with the bundle builder, in process.
#include <string>

#include "engine/assets/BundleBuilder.h"

namespace kestra_test {

// Builds into out (and package/server when given); fails the current test on build errors.
engine::BundleBuildResult BuildTestBundles(const std::string& out, const std::string& package = "",
                                           const std::string& server = "", engine::FileInfoEncoder fileInfo = {});

std::string TestContentFolder();

}  // namespace kestra_test
