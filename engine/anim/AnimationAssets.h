#pragma once
// The JSON documents of clips, controllers and override controllers (docs/animation-format.md), read
// strictly: an unknown key, a missing name, a transition to a state the layer lacks or a condition on a
// parameter of the wrong kind is an error that names where it stands. Bundles load them through the data
// asset builders registered with the types.
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/Animation.h"
#include "engine/assets/BundleFile.h"

namespace engine {

std::unique_ptr<AnimationClip> ReadAnimationClip(DataAssetBuild& build);
// A controller, or an override controller when the document names a "controller" to override.
std::unique_ptr<RuntimeAnimatorController> ReadAnimatorController(DataAssetBuild& build);

// Parses text (through ParseJsonText) and reads the asset of that kind; null with the reason in error.
std::unique_ptr<Object> ParseAnimationAsset(AssetKind kind, std::string_view text, FieldReader& reader,
                                            std::string& error);

}  // namespace engine
