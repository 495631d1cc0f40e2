#pragma once
// Checks of content at build time, so that a fault is found on the desk and not on the device: each fault
// is given as "FILE:LINE:COLUMN: message". JSON documents must parse, scripts must compile as text with the
// engine's LuaJIT, and scenes and templates go through the engine's own object builder, so the component
// types and field kinds they may use are the ones the engine reads; their asset references must name an
// asset that a bundle of the build holds.
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/BundleFile.h"

namespace engine {

struct ContentFile {
  std::string path;    // as the messages show it
  std::string bundle;  // the bundle that holds it; "" for a file of the package
  AssetKind kind = AssetKind::Text;
  std::string name;    // its entry name in the bundle
  const std::vector<uint8_t>* bytes = nullptr;
};

// "FILE:LINE:COLUMN: message" for a byte offset of text.
std::string LocatedMessage(const std::string& file, std::string_view text, size_t offset, const std::string& message);

// Checks one file on its own (JSON syntax, script compilation); false with the messages added to errors.
bool CheckContentFile(const ContentFile& file, std::vector<std::string>& errors);

// Checks the scenes and templates of a whole build against the types the engine registers and the assets the
// build's files hold; the messages are added to errors.
void CheckContentReferences(const std::vector<ContentFile>& files, std::vector<std::string>& errors);

}  // namespace engine
