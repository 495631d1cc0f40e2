/*
 * Packs images into one texture and produces the atlas record and PNG for a JSON description.
 * BuildAtlasFromDescription checks the description and gathers its errors, loads the images, and
 * only when nothing was reported hands them to PackAtlas. That asks PackShelves for the smallest
 * size that works, which tries ShelfFits on one candidate after another, and then copies the
 * pixels. Places count from the top left, while texture rows count from the bottom. The pictures
 * only point at their images, which the caller must keep until packing is done.
 */
#include "engine/uikit/AtlasPacker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>

#include "engine/assets/BundleBuilder.h"
#include "engine/assets/ContentCheck.h"
#include "engine/core/JsonText.h"

namespace uikit {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Fills shelves from left to right and opens a new one below when the next image does not fit.
// With w = 8, spacing 1 and three images 4, 3 and 3 wide, all 4 high, the x values are 0 and 5,
// then the third starts a shelf at y = 5, so h must be at least 9. places needs one entry per
// size; a failed try leaves it partly written.
bool ShelfFits(const std::vector<std::pair<int, int>>& sizes, const std::vector<size_t>& order, int spacing, int w,
               int h, std::vector<AtlasPlace>& places) {
  int64_t x = 0, y = 0, shelf = 0;
  for (size_t i : order) {
    auto [sw, sh] = sizes[i];
    // The wrap below only applies when x > 0, so an image wider than the texture has to be refused
    // here.
    if (sw > w) return false;
    if (x > 0 && x + sw > w) {
      y += shelf + spacing;
      x = 0;
      shelf = 0;
    }
    if (y + sh > h) return false;
    places[i] = {static_cast<int>(x), static_cast<int>(y)};
    x += sw + spacing;
    // Spacing goes between shelves, not below the last one, because y grows only when another
    // shelf opens.
    shelf = std::max<int64_t>(shelf, sh);
  }
  return true;
}

}  // namespace

// False means that no candidate fits, and width and height are then untouched. A maxSize that is
// no power of two acts as the next lower one: 100 allows sides up to 64.
bool PackShelves(const std::vector<std::pair<int, int>>& sizes, int spacing, int maxSize, int& width, int& height,
                 std::vector<AtlasPlace>& places) {
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Tallest first keeps the shelves full; ties keep the given order, so a build is repeatable.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return sizes[a].second != sizes[b].second ? sizes[a].second > sizes[b].second : sizes[a].first > sizes[b].first;
  });
  // The sum without spacing is a lower bound, so candidates below it can be left out untried. 64
  // bits keep the sum from overflowing an int.
  int64_t area = 0;
  for (auto [w, h] : sizes) area += int64_t{w} * h;
  // Every power-of-two size up to maxSize, smallest area first, the squarer (then the wider) one first.
  std::vector<std::pair<int, int>> candidates;
  for (int w = 1; w <= maxSize; w *= 2)
    for (int h = 1; h <= maxSize; h *= 2)
      if (int64_t{w} * h >= area) candidates.emplace_back(w, h);
  // For 20 pixels the order begins 8x4, 4x8, 16x2, 2x16. No two candidates compare equal, so the
  // result does not depend on the sort being stable.
  std::sort(candidates.begin(), candidates.end(), [](auto a, auto b) {
    int64_t aa = int64_t{a.first} * a.second, ba = int64_t{b.first} * b.second;
    if (aa != ba) return aa < ba;
    int ad = std::abs(a.first - a.second), bd = std::abs(b.first - b.second);
    return ad != bd ? ad < bd : a.first > b.first;
  });
  places.assign(sizes.size(), {});
  // The candidates are sorted, so the first one that fits is the answer.
  for (auto [w, h] : candidates)
    if (ShelfFits(sizes, order, spacing, w, h, places)) {
      width = w;
      height = h;
      return true;
    }
  return false;
}

// Takes each picture's sprite settings but overwrites its rectangle. On failure it returns null
// with the reason in error; a repeated name is found while sprites are being added, so the atlas
// may then already hold some.
std::unique_ptr<engine::Texture2D> PackAtlas(const std::vector<AtlasPicture>& pictures, int spacing, int maxSize,
                                             UIAtlas& atlas, std::string& error) {
  std::vector<std::pair<int, int>> sizes;
  for (auto& p : pictures) sizes.emplace_back(p.image->width(), p.image->height());
  int w = 0, h = 0;
  std::vector<AtlasPlace> places;
  if (pictures.empty() || !PackShelves(sizes, spacing, maxSize, w, h, places)) {
    error = pictures.empty() ? "an atlas needs at least one image"
                             : "the images do not fit in a " + std::to_string(maxSize) + " x " + std::to_string(maxSize) +
                                   " texture";
    return nullptr;
  }
  auto texture = std::make_unique<engine::Texture2D>(w, h);
  // Pixels that no image covers, the spacing included, end up fully transparent.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) texture->SetPixel(x, y, engine::Color32{0, 0, 0, 0});
  for (size_t i = 0; i < pictures.size(); ++i) {
    // Both sides are flipped: with h = 8, an image 2 high placed at y = 0 has its top row (row 1
    // of the image) written to row 7 of the texture.
    const engine::Texture2D& img = *pictures[i].image;
    // Records count rows from the top, textures from the bottom.
    for (int r = 0; r < img.height(); ++r)
      for (int c = 0; c < img.width(); ++c)
        texture->SetPixel(places[i].x + c, h - 1 - (places[i].y + r), img.GetPixel(c, img.height() - 1 - r));
    UISpriteData s = pictures[i].sprite;
    s.x = places[i].x;
    s.y = places[i].y;
    s.width = img.width();
    s.height = img.height();
    if (!atlas.AddSprite(std::move(s))) {
      error = "the sprite name '" + pictures[i].sprite.name + "' is repeated";
      return nullptr;
    }
  }
  // The atlas gets a plain pointer while the caller gets the ownership, so the texture must live
  // as long as the atlas uses it.
  atlas.set_texture(texture.get());
  return texture;
}

namespace {

constexpr uintmax_t kMaxImageFileBytes = 256u << 20;
constexpr int kDefaultMaxSize = 2048;
constexpr int kLargestMaxSize = 4096;  // what the image decoder takes back (kMaxTexturePixels)

// Escapes a key for a JSON pointer: "a/b~c" becomes "a~1b~0c". Working character by character
// keeps the inserted tildes from being escaped again.
std::string PointerToken(const std::string& key) {
  std::string out;
  for (char c : key) out += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
  return out;
}

// Filters the folder listing only; a file named under "images" is tried whatever its extension.
// The cast to unsigned char is needed because tolower is undefined for negative values.
bool IsImageFile(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// Refers to the file name, text and error list without copying them, so all three must outlive it.
struct Description {
  const std::string& file;
  std::string_view text;
  std::vector<std::string>& errors;

  // Returns false so that a caller can report and fail in one expression. An empty pointer places
  // the message at the start of the text.
  bool Fail(const std::string& pointer, const std::string& message) {
    size_t offset = 0;
    if (!pointer.empty()) engine::JsonPointerOffset(text, pointer, offset);
    errors.push_back(engine::LocatedMessage(file, text, offset, message));
    return false;
  }

  // A missing key counts as success and leaves out at its default; a bad value is reported and
  // leaves it too. The range is tested before narrowing, so 5000000000 is refused instead of being
  // cut to an int. 10.0 is refused as well, since it parses as a floating-point number.
  bool Int(const Json& j, const std::string& at, const char* key, int lo, int hi, int& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number_integer() || it->get<int64_t>() < lo || it->get<int64_t>() > hi)
      return Fail(at + "/" + key, std::string("\"") + key + "\" is not a whole number from " + std::to_string(lo) +
                                      " to " + std::to_string(hi));
    out = static_cast<int>(it->get<int64_t>());
    return true;
  }
};

bool ReadImage(const fs::path& p, engine::Texture2D& out, std::string& error) {
  std::error_code ec;
  auto size = fs::file_size(p, ec);
  // The size is checked before the buffer is allocated. The comma expression stores the reason and
  // returns false.
  if (ec || size > kMaxImageFileBytes) return error = ec ? "cannot read it: " + ec.message() : "too large", false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream in(p, std::ios::binary);
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return error = "cannot read it", false;
  return out.LoadImage(bytes, &error);
}

}  // namespace

// Fills record and png on success. Most mistakes are noted and the checks go on, so that one run
// reports as many as possible; broken JSON or a root that is no object ends it at once.
bool BuildAtlasFromDescription(const std::string& file, const std::vector<uint8_t>& description,
                               const std::string& bundle, const std::string& textureAsset,
                               std::vector<uint8_t>& record, std::vector<uint8_t>& png,
                               std::vector<std::string>& contentErrors) {
  // The list may already hold errors from elsewhere, so only its growth counts as a failure here.
  const size_t before = contentErrors.size();
  Description d{file, {reinterpret_cast<const char*>(description.data()), description.size()}, contentErrors};
  Json j;
  engine::JsonTextError syntax;
  if (!engine::ParseJsonText(d.text, j, &syntax)) {
    contentErrors.push_back(engine::LocatedMessage(file, d.text, syntax.offset, syntax.message));
    return false;
  }
  if (!j.is_object()) return d.Fail("", "an atlas description is a JSON object");
  // Unknown keys are errors, so a misspelt setting is reported instead of silently ignored.
  for (auto& [key, value] : j.items())
    if (key != "images" && key != "folder" && key != "padding" && key != "maxSize" && key != "shader" &&
        key != "pixelSize" && key != "sprites")
      d.Fail("/" + PointerToken(key), "unknown key \"" + key + "\"");
  int spacing = 1, maxSize = kDefaultMaxSize;
  d.Int(j, "", "padding", 0, 64, spacing);
  // A power of two shares no bit with the number below it: 2048 & 2047 is 0, but 1536 & 1535 is
  // 1024. A value out of range was reported by Int and is not tested again.
  if (d.Int(j, "", "maxSize", 1, kLargestMaxSize, maxSize) && (maxSize & (maxSize - 1)) != 0)
    d.Fail("/maxSize", "\"maxSize\" is not a power of two");

  UIAtlas atlas;
  if (auto s = j.find("shader"); s != j.end()) {
    if (s->is_string()) atlas.set_shaderName(s->get<std::string>());
    else d.Fail("/shader", "\"shader\" is not a string");
  }
  if (auto p = j.find("pixelSize"); p != j.end()) {
    if (p->is_number() && p->get<double>() > 0 && p->get<double>() <= 1e6) atlas.pixelSize = p->get<float>();
    else d.Fail("/pixelSize", "\"pixelSize\" is not a positive number");
  }

  // The images: those listed, then those of the folder, each named by its file name without the extension.
  const fs::path base = fs::path(file).parent_path();
  // pointer is the place in the description to blame when the image fails; files found in the
  // folder share "/folder".
  struct Source {
    std::string name, path, pointer;
  };
  std::vector<Source> sources;
  if (auto list = j.find("images"); list != j.end()) {
    if (!list->is_array()) {
      d.Fail("/images", "\"images\" is not a list");
    } else {
      for (size_t i = 0; i < list->size(); ++i) {
        const Json& e = (*list)[i];
        const std::string at = "/images/" + std::to_string(i);
        Source s{"", "", at};
        // The contains tests come before the lookups because operator[] on a const object requires
        // the key to exist.
        if (e.is_string()) {
          s.path = e.get<std::string>();
        } else if (e.is_object() && e.contains("path") && e["path"].is_string() &&
                   (!e.contains("name") || e["name"].is_string())) {
          s.path = e["path"].get<std::string>();
          s.name = e.value("name", std::string());
        } else {
          d.Fail(at, "an image is a path or an object with the strings \"path\" and \"name\"");
          continue;
        }
        // Checked before the path is joined to base, since joining an absolute path would replace
        // base altogether.
        if (!engine::SafeRelativePath(s.path)) {
          d.Fail(at, "the image path '" + s.path + "' is not a relative path inside the atlas description's folder");
          continue;
        }
        // A missing or empty name falls back to the file's: "ui/ok.png" becomes "ok".
        if (s.name.empty()) s.name = fs::path(s.path).stem().string();
        sources.push_back(std::move(s));
      }
    }
  }
  if (auto folder = j.find("folder"); folder != j.end()) {
    std::error_code ec;
    if (!folder->is_string() || !engine::SafeRelativePath(folder->get<std::string>())) {
      d.Fail("/folder", "\"folder\" is not a path inside the atlas description's folder");
    } else if (!fs::is_directory(base / folder->get<std::string>(), ec)) {
      d.Fail("/folder", "the folder '" + folder->get<std::string>() + "' does not exist");
    } else {
      std::vector<std::string> found;
      for (auto& e : fs::directory_iterator(base / folder->get<std::string>(), ec))
        if (e.is_regular_file(ec) && IsImageFile(e.path())) found.push_back(e.path().filename().string());
      // Directory order is unspecified; sorting makes the packing the same on every build.
      std::sort(found.begin(), found.end());
      for (auto& f : found)
        sources.push_back({fs::path(f).stem().string(), folder->get<std::string>() + "/" + f, "/folder"});
    }
  }

  // Owns the textures that the pictures point at. Each is allocated separately, so its address
  // holds while the vector grows.
  std::vector<std::unique_ptr<engine::Texture2D>> images;
  std::vector<AtlasPicture> pictures;
  std::set<std::string> names;
  for (auto& s : sources) {
    // The first image keeps the name: "a/ok.png" and "b/ok.png" clash as "ok". The name is
    // recorded even if the image then fails to load, which the sprite settings below rely on.
    if (!names.insert(s.name).second) {
      d.Fail(s.pointer, "the sprite name '" + s.name + "' of " + s.path + " is repeated");
      continue;
    }
    auto img = std::make_unique<engine::Texture2D>();
    std::string error;
    if (!ReadImage(base / s.path, *img, error)) {
      d.Fail(s.pointer, s.path + ": " + error);
      continue;
    }
    AtlasPicture p;
    p.sprite.name = s.name;
    p.image = img.get();
    pictures.push_back(std::move(p));
    images.push_back(std::move(img));
  }

  // Each sprite's borders and paddings, by sprite name.
  if (auto sprites = j.find("sprites"); sprites != j.end()) {
    if (!sprites->is_object()) {
      d.Fail("/sprites", "\"sprites\" is not an object of sprite names");
    } else {
      for (auto& item : sprites->items()) {
        const std::string name = item.key();
        const Json& value = item.value();
        const std::string at = "/sprites/" + PointerToken(name);
        auto it = std::find_if(pictures.begin(), pictures.end(), [&](auto& p) { return p.sprite.name == name; });
        // A name missing from names is a mistake in the settings; one in names without a picture
        // belongs to an image that was already reported.
        if (!names.count(name)) {
          d.Fail(at, "no image gives the sprite '" + name + "'");
          continue;
        }
        if (it == pictures.end()) continue;  // its image failed, reported above
        if (!value.is_object()) {
          d.Fail(at, "the settings of sprite '" + name + "' are not an object");
          continue;
        }
        UISpriteData& s = it->sprite;
        bool ok = true;
        for (auto& [key, v] : value.items()) {
          static const std::set<std::string> known = {"borderLeft",  "borderRight",  "borderTop",  "borderBottom",
                                                      "paddingLeft", "paddingRight", "paddingTop", "paddingBottom"};
          if (!known.count(key)) ok = d.Fail(at + "/" + PointerToken(key), "unknown key \"" + key + "\"");
        }
        // Int is called before "&& ok" is looked at, so each of the fields is checked even after
        // one has failed.
        for (auto [key, field] : std::initializer_list<std::pair<const char*, int UISpriteData::*>>{
                 {"borderLeft", &UISpriteData::borderLeft}, {"borderRight", &UISpriteData::borderRight},
                 {"borderTop", &UISpriteData::borderTop}, {"borderBottom", &UISpriteData::borderBottom},
                 {"paddingLeft", &UISpriteData::paddingLeft}, {"paddingRight", &UISpriteData::paddingRight},
                 {"paddingTop", &UISpriteData::paddingTop}, {"paddingBottom", &UISpriteData::paddingBottom}})
          ok = d.Int(value, at, key, 0, engine::kMaxTextureSide, s.*field) && ok;
        // The sums below make sense only when the numbers were accepted.
        if (!ok) continue;
        const int w = it->image->width(), h = it->image->height();
        // Borders may meet but not overlap: 4 + 4 passes on an image 8 wide, 5 + 4 is reported.
        // Paddings are not compared with the image.
        if (s.borderLeft + s.borderRight > w)
          d.Fail(at, "sprite '" + name + "': borderLeft and borderRight (" + std::to_string(s.borderLeft + s.borderRight) +
                         ") are wider than its image (" + std::to_string(w) + ")");
        if (s.borderTop + s.borderBottom > h)
          d.Fail(at, "sprite '" + name + "': borderTop and borderBottom (" + std::to_string(s.borderTop + s.borderBottom) +
                         ") are taller than its image (" + std::to_string(h) + ")");
      }
    }
  }
  // Packing starts only from a description without errors, so a partial atlas is not produced.
  if (contentErrors.size() != before) return false;

  std::string error;
  std::unique_ptr<engine::Texture2D> texture = PackAtlas(pictures, spacing, maxSize, atlas, error);
  // A failed fit is blamed on "maxSize" when the description sets it, otherwise on the start of
  // the file.
  if (!texture) return d.Fail(pictures.empty() ? "" : j.contains("maxSize") ? "/maxSize" : "", error);
  png = texture->EncodeToPNG();
  if (png.empty()) return d.Fail("", "the packed texture does not encode");
  // texture is still alive here, which matters because the atlas only points at it.
  const std::string text = WriteAtlasRecord(atlas, bundle, textureAsset);
  record.assign(text.begin(), text.end());
  return true;
}

}  // namespace uikit
