#pragma once
// kestra-bundle's build, apart from its main(), so that the host's --content builds a content folder the
// same way.
#include "engine/assets/BundleBuilder.h"

namespace kestra_bundle {

// Builds what options names, with the framework's "file_info.txt"; nothing is written on an error.
engine::BundleBuildResult Build(engine::BundleBuildOptions options);

}  // namespace kestra_bundle
