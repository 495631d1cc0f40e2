#include "engine/assets/BundleBuilder.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/assets/Assets.h"
#include "engine/assets/ContentCheck.h"
#include "engine/core/JsonText.h"
#include "engine/core/Md5.h"

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr uint64_t kMaxPackageByteOffset = 1u << 20;
constexpr uint64_t kMaxContentFileBytes = 1ull << 30;

struct Build {
  const BundleBuildOptions& opt;
  BundleBuildResult result;
  fs::path root;

  void Error(const std::string& m) { result.errors.push_back(m); }

  bool ReadFile(const fs::path& p, std::vector<uint8_t>& out) {
    std::error_code ec;
    auto size = fs::file_size(p, ec);
    if (ec || size > kMaxContentFileBytes) {
      Error("cannot read " + p.string() + (ec ? ": " + ec.message() : ": too large"));
      return false;
    }
    std::ifstream in(p, std::ios::binary);
    out.resize(static_cast<size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size))) {
      Error("cannot read " + p.string());
      return false;
    }
    return true;
  }

  bool WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes, uint64_t leading = 0) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    std::vector<char> pad(static_cast<size_t>(leading), 0);
    if (!out || !out.write(pad.data(), static_cast<std::streamsize>(pad.size())) ||
        !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      Error("cannot write " + p.string());
      return false;
    }
    return true;
  }
};

bool EndsWith(const std::string& s, const std::string& e) {
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

std::string LowerCopy(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string StoredName(const std::string& logical) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : logical) h = (h ^ c) * 1099511628211ull;
  static const char* hex = "0123456789abcdef";
  std::string out = "s/";
  for (int i = 15; i >= 0; --i) out += hex[(h >> (i * 4)) & 15];
  return out;
}

bool Str(const Json& j, const char* key, std::string& out, std::string& err) {
  if (!j.contains(key)) return true;
  if (!j[key].is_string()) {
    err = std::string("\"") + key + "\" is not a string";
    return false;
  }
  out = j[key].get<std::string>();
  return true;
}

bool StrList(const Json& j, const char* key, std::vector<std::string>& out, std::string& err) {
  if (!j.contains(key)) return true;
  if (!j[key].is_array()) {
    err = std::string("\"") + key + "\" is not a list";
    return false;
  }
  for (auto& e : j[key]) {
    if (!e.is_string()) {
      err = std::string("\"") + key + "\" holds something that is not a string";
      return false;
    }
    out.push_back(e.get<std::string>());
  }
  return true;
}

struct FileEntry {
  std::string path, name;
  AssetKind kind = AssetKind::Text;
};

bool ReadFileEntry(const Json& f, FileEntry& entry, bool withKind, std::string& err) {
  if (f.is_string()) {
    entry.path = entry.name = f.get<std::string>();
  } else if (f.is_object()) {
    if (!Str(f, "path", entry.path, err)) return false;
    entry.name = entry.path;
    if (!Str(f, "name", entry.name, err)) return false;
    std::string kind;
    if (!Str(f, "kind", kind, err)) return false;
    if (withKind && !kind.empty()) {
      // Manifests and navigation data are the builder's own writing.
      if (!AssetKindFromName(kind, entry.kind) || entry.kind == AssetKind::Manifest || entry.kind == AssetKind::NavMesh) {
        err = "unknown kind '" + kind + "'";
        return false;
      }
      return !entry.path.empty() || (err = "a file without a \"path\"", false);
    }
  } else {
    err = "a file is neither a path nor an object";
    return false;
  }
  if (entry.path.empty()) {
    err = "a file without a \"path\"";
    return false;
  }
  if (withKind) entry.kind = KindForFile(entry.name);
  return true;
}

// Catches broken documents and images at build time rather than on the device.
bool CheckContent(const FileEntry& entry, const std::vector<uint8_t>& bytes, std::string& err) {
  switch (entry.kind) {
    case AssetKind::Text:
      return true;
    case AssetKind::Texture: {
      Texture2D t;
      return t.LoadImage(bytes, &err);
    }
    case AssetKind::Font: {
      Font f;
      return f.LoadFromMemory(bytes, &err);
    }
    case AssetKind::AudioClip: {
      BinaryAssetLoader loader = FindBinaryAssetLoader(entry.kind);
      if (!loader) {
        err = "no loader for audio clips is linked";
        return false;
      }
      return loader(bytes, err) != nullptr;
    }
    default: {
      Json j;
      if (!ParseJsonText({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, j) || !j.is_object()) {
        err = "is not a JSON object";
        return false;
      }
      if (entry.kind == AssetKind::Template && !j.contains("root")) {
        err = "an object template needs a \"root\" object";
        return false;
      }
      if (entry.kind == AssetKind::Scene && !j.contains("objects")) {
        err = "a scene needs an \"objects\" list";
        return false;
      }
      return true;
    }
  }
}

// A scene's navigation data ("navigation": true or its settings; false for none), made by the caller's builder.
bool BuildNavigation(Build& b, const Json& settings, const FileEntry& entry, const std::vector<uint8_t>& scene,
                     std::vector<uint8_t>& out, std::string& err) {
  if (settings.is_boolean() && !settings.get<bool>()) return true;
  if (entry.kind != AssetKind::Scene) {
    err = "\"navigation\" is built for scenes only";
    return false;
  }
  if (!b.opt.sceneNavigation) {
    err = "this build cannot make navigation data (kestra-bundle can)";
    return false;
  }
  if (!b.opt.sceneNavigation((b.root / entry.path).string(), scene, settings, out, err)) return false;
  if (out.empty()) {
    err = "the navigation builder gave no data";
    return false;
  }
  return true;
}

struct Planned {
  BuiltBundle info;
  std::vector<BundleEntryData> entries;
  std::vector<std::string> sources;  // the content file of each entry
};

// Checks the planned bundles and the package's own files (the boot scene is one) before anything is written;
// what is wrong with the package's file list itself is reported when the package is laid out.
void CheckPlannedContent(Build& b, const Json& doc, const std::vector<Planned>& planned) {
  std::vector<ContentFile> files;
  for (auto& p : planned)
    for (size_t i = 0; i < p.entries.size(); ++i)
      files.push_back({p.sources[i], p.info.name, p.entries[i].kind, p.entries[i].name, &p.entries[i].bytes});
  std::vector<std::vector<uint8_t>> packaged;
  std::vector<FileEntry> entries;
  if (!b.opt.packageDir.empty() && doc.contains("package") && doc["package"].is_object() &&
      doc["package"].contains("files") && doc["package"]["files"].is_array()) {
    for (const Json& jf : doc["package"]["files"]) {
      FileEntry entry;
      std::string err;
      std::error_code ec;
      if (!ReadFileEntry(jf, entry, false, err) || !fs::is_regular_file(b.root / entry.path, ec)) continue;
      entry.kind = KindForFile(entry.path);
      std::vector<uint8_t> bytes;
      if (!b.ReadFile(b.root / entry.path, bytes)) continue;
      entries.push_back(std::move(entry));
      packaged.push_back(std::move(bytes));
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    ContentFile f{(b.root / entries[i].path).string(), "", entries[i].kind, entries[i].name, &packaged[i]};
    if (CheckContentFile(f, b.result.contentErrors)) files.push_back(f);
  }
  CheckContentReferences(files, b.result.contentErrors);
}

}  // namespace

AssetKind KindForFile(const std::string& path) {
  std::string p = LowerCopy(path);
  for (auto [ext, kind] : std::initializer_list<std::pair<const char*, AssetKind>>{
           {".prefab.json", AssetKind::Template}, {".prefab", AssetKind::Template},
           {".scene.json", AssetKind::Scene},     {".scene", AssetKind::Scene},
           {".mat.json", AssetKind::Material},    {".mat", AssetKind::Material},
           {".shader.json", AssetKind::Shader},   {".shader", AssetKind::Shader},
           {".sprite.json", AssetKind::Sprite},   {".asset.json", AssetKind::ScriptableObject},
           {".asset", AssetKind::ScriptableObject}, {".png", AssetKind::Texture},
           {".jpg", AssetKind::Texture},          {".jpeg", AssetKind::Texture},
           {".bmp", AssetKind::Texture},          {".tga", AssetKind::Texture},
           {".controller.json", AssetKind::AnimatorController},
           {".overridecontroller.json", AssetKind::AnimatorController},
           {".anim.json", AssetKind::AnimationClip},  {".ttf", AssetKind::Font},
           {".atlas.json", AssetKind::Atlas},          {".wav", AssetKind::AudioClip},
           {".noise.json", AssetKind::NoiseProfile}})
    if (EndsWith(p, ext)) return kind;
  return AssetKind::Text;
}

bool SafeRelativePath(const std::string& p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos || p.find(':') != std::string::npos) return false;
  std::stringstream ss(p);
  std::string part;
  while (std::getline(ss, part, '/'))
    if (part.empty() || part == "." || part == "..") return false;
  return p.back() != '/';
}

std::string AtlasTextureEntryName(const std::string& atlasEntry) {
  const std::string ext = ".atlas.json";
  if (EndsWith(LowerCopy(atlasEntry), ext)) return atlasEntry.substr(0, atlasEntry.size() - ext.size()) + ".png";
  return atlasEntry + ".png";
}

std::string CheckBundleCount(size_t count) {
  if (count <= kMaxManifestBundles) return {};
  return "the build lists " + std::to_string(count) + " bundles; a manifest holds at most " +
         std::to_string(kMaxManifestBundles);
}

BundleBuildResult BuildBundles(const BundleBuildOptions& opt) {
  Build b{opt, {}, {}};
  std::ifstream in(opt.buildFile);
  if (!in) {
    b.Error("cannot open the build file " + opt.buildFile);
    return b.result;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  Json doc;
  JsonTextError syntax;
  if (!ParseJsonText(text, doc, &syntax)) {
    b.result.contentErrors.push_back(LocatedMessage(opt.buildFile, text, syntax.offset, syntax.message));
    doc = Json();
  }
  if (!doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_array()) {
    b.Error(opt.buildFile + ": not a JSON object with a \"bundles\" list");
    return b.result;
  }
  if (const std::string tooMany = CheckBundleCount(doc["bundles"].size()); !tooMany.empty()) {
    b.Error(opt.buildFile + ": " + tooMany);
    return b.result;
  }
  b.root = opt.contentRoot.empty() ? fs::path(opt.buildFile).parent_path() : fs::path(opt.contentRoot);
  if (opt.outputDir.empty()) {
    b.Error("no output folder");
    return b.result;
  }

  std::vector<Planned> planned;
  std::set<std::string> names;
  for (const Json& jb : doc["bundles"]) {
    Planned p;
    std::string err, base, variant;
    if (!jb.is_object() || !Str(jb, "name", base, err) || !Str(jb, "variant", variant, err) ||
        !StrList(jb, "dependencies", p.info.dependencies, err)) {
      b.Error("bundle " + base + ": " + (err.empty() ? "not an object" : err));
      continue;
    }
    if (variant.find('.') != std::string::npos || base.find('.') != std::string::npos) {
      b.Error("bundle " + base + ": a name or variant with a \".\" (the variant separator)");
      continue;
    }
    p.info.name = variant.empty() ? base : base + "." + variant;
    if (!SafeRelativePath(p.info.name) || p.info.name == kManifestBundleName || p.info.name == kFileInfoName) {
      b.Error("bundle '" + p.info.name + "': not a usable bundle name");
      continue;
    }
    if (!names.insert(p.info.name).second) {
      b.Error("bundle " + p.info.name + " is listed twice");
      continue;
    }
    if (!jb.contains("files") || !jb["files"].is_array()) {
      b.Error("bundle " + p.info.name + ": no \"files\" list");
      continue;
    }
    std::set<std::string> entryNames;
    for (const Json& jf : jb["files"]) {
      FileEntry entry;
      if (!ReadFileEntry(jf, entry, true, err)) {
        b.Error("bundle " + p.info.name + ": " + err);
        continue;
      }
      if (!entryNames.insert(entry.name).second || entry.name.size() > UINT16_MAX) {
        b.Error("bundle " + p.info.name + ": the asset name '" + entry.name + "' is repeated or too long");
        continue;
      }
      std::vector<uint8_t> bytes;
      if (!b.ReadFile(b.root / entry.path, bytes)) continue;
      CheckContentFile({(b.root / entry.path).string(), p.info.name, entry.kind, entry.name, &bytes}, b.result.contentErrors);
      if (!CheckContent(entry, bytes, err)) {
        b.Error("bundle " + p.info.name + ": " + entry.path + ": " + err);
        continue;
      }
      std::vector<uint8_t> navigation;
      if (jf.is_object() && jf.contains("navigation") && !BuildNavigation(b, jf["navigation"], entry, bytes, navigation, err)) {
        b.Error("bundle " + p.info.name + ": " + entry.path + ": " + err);
        continue;
      }
      std::vector<uint8_t> png;
      if (entry.kind == AssetKind::Atlas) {
        if (!b.opt.atlasBuilder) {
          b.Error("bundle " + p.info.name + ": " + entry.path + ": this build cannot pack atlases (kestra-bundle can)");
          continue;
        }
        const std::string textureName = AtlasTextureEntryName(entry.name);
        if (!entryNames.insert(textureName).second) {
          b.Error("bundle " + p.info.name + ": the asset name '" + textureName + "' of the atlas texture is repeated");
          continue;
        }
        std::vector<uint8_t> record;
        if (!b.opt.atlasBuilder((b.root / entry.path).string(), bytes, p.info.name, textureName, record, png,
                                b.result.contentErrors))
          continue;
        bytes = std::move(record);
        p.entries.push_back({AssetKind::Texture, textureName, std::move(png)});
        p.sources.push_back((b.root / entry.path).string());
      }
      p.entries.push_back({entry.kind, entry.name, std::move(bytes)});
      p.sources.push_back((b.root / entry.path).string());
      if (!navigation.empty()) {
        const std::string name = entry.name + kNavMeshEntrySuffix;
        if (!entryNames.insert(name).second) {
          b.Error("bundle " + p.info.name + ": the asset name '" + name + "' of the navigation data is repeated");
          continue;
        }
        p.entries.push_back({AssetKind::NavMesh, name, std::move(navigation)});
        p.sources.push_back((b.root / entry.path).string());
      }
    }
    planned.push_back(std::move(p));
  }
  if (opt.checkObjects) CheckPlannedContent(b, doc, planned);
  for (auto& p : planned)
    for (auto& d : p.info.dependencies)
      if (!names.count(d)) b.Error("bundle " + p.info.name + ": the dependency " + d + " is not in the build");
  if (!b.result.errors.empty() || !b.result.contentErrors.empty()) return b.result;
  if (opt.prepareScene)
    for (auto& p : planned)
      for (size_t i = 0; i < p.entries.size(); ++i)
        if (p.entries[i].kind == AssetKind::Scene) opt.prepareScene(p.sources[i], p.entries[i].bytes, b.result.notes);

  fs::path out(opt.outputDir);
  std::map<std::string, std::vector<uint8_t>> written;  // bundle name -> bytes
  AssetBundleManifest manifest;
  for (auto& p : planned) {
    std::vector<uint8_t> bytes = WriteBundle(p.info.name, p.entries);
    p.info.size = bytes.size();
    p.info.crc = Crc32(bytes.data(), bytes.size());
    p.info.md5 = Md5Hex(bytes.data(), bytes.size());
    p.info.file = (out / p.info.name).string();
    if (!b.WriteFile(p.info.file, bytes)) return b.result;
    manifest.Add({p.info.name, p.info.md5, p.info.crc, p.info.dependencies});
    b.result.bundles.push_back(p.info);
    written[p.info.name] = std::move(bytes);
  }
  std::string mtext = manifest.Write();
  std::vector<uint8_t> mbytes =
      WriteBundle(kManifestBundleName, {{AssetKind::Manifest, kManifestAssetName, {mtext.begin(), mtext.end()}}});
  BuiltBundle& m = b.result.manifest;
  m.name = kManifestBundleName;
  m.size = mbytes.size();
  m.crc = Crc32(mbytes.data(), mbytes.size());
  m.md5 = Md5Hex(mbytes.data(), mbytes.size());
  m.file = (out / kManifestBundleName).string();
  if (!b.WriteFile(m.file, mbytes)) return b.result;
  std::vector<uint8_t> fileInfo;
  bool hasFileInfo = static_cast<bool>(opt.fileInfo);
  if (hasFileInfo) {
    fileInfo = opt.fileInfo(b.result.bundles);
    if (!b.WriteFile(out / kFileInfoName, fileInfo)) return b.result;
  }

  if (!opt.serverDir.empty()) {
    fs::path server(opt.serverDir);
    for (auto& [name, bytes] : written)
      if (!b.WriteFile(server / name, bytes)) return b.result;
    if (!b.WriteFile(server / kManifestBundleName, mbytes)) return b.result;
    if (hasFileInfo && !b.WriteFile(server / kFileInfoName, fileInfo)) return b.result;
  }

  if (!opt.packageDir.empty()) {
    Json pkg = doc.value("package", Json::object());
    std::vector<std::string> shipped;
    std::string err;
    bool usePathMap = false;
    uint64_t byteOffset = 0;
    if (!pkg.is_object() || !StrList(pkg, "bundles", shipped, err)) {
      b.Error("package: " + (err.empty() ? "not an object" : err));
      return b.result;
    }
    if (pkg.contains("usePathMap")) {
      if (!pkg["usePathMap"].is_boolean()) return b.Error("package: \"usePathMap\" is not a boolean"), b.result;
      usePathMap = pkg["usePathMap"].get<bool>();
    }
    if (pkg.contains("byteOffset")) {
      if (!pkg["byteOffset"].is_number_unsigned() || pkg["byteOffset"].get<uint64_t>() > kMaxPackageByteOffset)
        return b.Error("package: \"byteOffset\" is not a number from 0 to " + std::to_string(kMaxPackageByteOffset)),
               b.result;
      byteOffset = pkg["byteOffset"].get<uint64_t>();
    }
    if (!pkg.contains("bundles"))
      for (auto& bb : b.result.bundles) shipped.push_back(bb.name);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    const std::string folder = std::string(kPackageBundleFolder) + "/";
    for (auto& name : shipped) {
      auto it = written.find(name);
      if (it == written.end()) return b.Error("package: the bundle " + name + " is not in the build"), b.result;
      // A packaged bundle is one version of it, named as the cache names versions: "<name>-<md5>".
      std::string md5;
      for (auto& bb : b.result.bundles)
        if (bb.name == name) md5 = bb.md5;
      files.emplace_back(folder + name + "-" + md5, it->second);
    }
    files.emplace_back(folder + kManifestBundleName, mbytes);
    if (hasFileInfo) files.emplace_back(folder + kFileInfoName, fileInfo);
    if (pkg.contains("files")) {
      if (!pkg["files"].is_array()) return b.Error("package: \"files\" is not a list"), b.result;
      for (const Json& jf : pkg["files"]) {
        FileEntry entry;
        if (!ReadFileEntry(jf, entry, false, err)) return b.Error("package: " + err), b.result;
        if (!SafeRelativePath(entry.name) || entry.name == kPathMapFileName)
          return b.Error("package: '" + entry.name + "' is not a usable file name"), b.result;
        std::vector<uint8_t> bytes;
        if (!b.ReadFile(b.root / entry.path, bytes)) return b.result;
        files.emplace_back(entry.name, std::move(bytes));
      }
    }
    Json keys = Json::array(), values = Json::array();
    std::set<std::string> seen;
    fs::path pdir(opt.packageDir);
    for (auto& [logical, bytes] : files) {
      if (!seen.insert(logical).second) return b.Error("package: '" + logical + "' is listed twice"), b.result;
      std::string stored = usePathMap ? StoredName(logical) : logical;
      if (!b.WriteFile(pdir / stored, bytes, byteOffset)) return b.result;
      keys.push_back(logical);
      values.push_back(stored);
    }
    Json map = {{"usePathMap", usePathMap},
                {"byteOffset", byteOffset},
                {"_pathMapKeys", keys},
                {"_pathMapValues", values}};
    std::string text = map.dump();
    if (!b.WriteFile(pdir / kPathMapFileName, {text.begin(), text.end()})) return b.result;
  }
  b.result.ok = b.result.errors.empty() && b.result.contentErrors.empty();
  return b.result;
}

}  // namespace engine
