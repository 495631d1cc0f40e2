/*
 * Turns an atlas's JSON record into a UIAtlas and back, and keeps the sprites, texture and
 * material of an atlas together. ReadAtlas takes the texture first, then the optional settings,
 * then the sprites, whose rectangles are checked against that texture; RecordReader makes the
 * value checks, and reading stops at the first fault. Sprites lie in a vector in the order they
 * were added, with a map from name to position beside it, and AddSprite alone changes the two, so
 * they stay in step. The registration block at the end makes ReadAtlas the builder for assets of
 * the atlas kind.
 */
#include "engine/uikit/UIAtlas.h"

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/TypeRegistry.h"

namespace uikit {

using Json = nlohmann::json;

UIAtlas::UIAtlas() = default;
UIAtlas::~UIAtlas() = default;

// A material made earlier still holds the previous texture, so it is updated here; one not made
// yet takes texture_ when spriteMaterial creates it.
void UIAtlas::set_texture(engine::Texture2D* t) {
  texture_ = engine::Ref<engine::Texture2D>(t);
  if (material_) material_->set_mainTexture(t);
}

engine::Material* UIAtlas::spriteMaterial() const {
  if (!material_) {
    material_ = std::make_unique<engine::Material>();
    material_->set_name(name());
    material_->set_mainTexture(texture_.Get());
  }
  // Tried again on each call while the material has no shader, so a shader that loads late is
  // picked up by a later call. With an empty shader name there is no lookup.
  if (!material_->shader && !shaderName_.empty()) material_->shader = engine::Ref<engine::Shader>(engine::Shader::Find(shaderName_));
  return material_.get();
}

// The result points into the sprites_ vector, so it holds only until the next AddSprite, which may
// move the records.
const UISpriteData* UIAtlas::GetSprite(const std::string& name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &sprites_[it->second];
}

std::vector<std::string> UIAtlas::GetListOfSprites() const {
  std::vector<std::string> names;
  names.reserve(sprites_.size());
  for (auto& s : sprites_) names.push_back(s.name);
  return names;
}

bool UIAtlas::AddSprite(UISpriteData sprite) {
  if (sprite.name.empty() || index_.count(sprite.name)) return false;
  // Indexed before push_back: size() is still the new record's position here (2 for the third
  // sprite), and the name has not been moved away yet.
  index_.emplace(sprite.name, sprites_.size());
  sprites_.push_back(std::move(sprite));
  return true;
}

namespace {

struct RecordReader {
  engine::DataAssetBuild& b;

  // Returns false so that a check can end in "return Fail(...)"; ReadAtlas, which returns a
  // pointer, follows the call with a comma and nullptr.
  bool Fail(std::string pointer, std::string message) {
    b.pointer = std::move(pointer);
    b.error = std::move(message);
    return false;
  }

  // An integer from 0 to kMaxTextureSide; absent keeps out.
  bool Int(const Json& j, const std::string& at, const char* key, int& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    // The type is tested first because get throws on a value that is not a number. A number
    // written as 3.0 is refused too, since the parser stores it as floating point. The range is
    // tested in 64 bits, before the cast to int could cut a large value down.
    if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > engine::kMaxTextureSide)
      return Fail(at + "/" + key,
                  std::string("\"") + key + "\" is not a whole number from 0 to " + std::to_string(engine::kMaxTextureSide));
    out = static_cast<int>(it->get<int64_t>());
    return true;
  }

  bool Number(const Json& j, const std::string& at, float& out) {
    // Accepts values above 0 and up to 1e6. The message names the last part of the pointer, so
    // "/pixelSize" is reported as "pixelSize".
    if (!j.is_number() || !(j.get<double>() > 0) || j.get<double>() > 1e6)
      return Fail(at, "\"" + at.substr(at.rfind('/') + 1) + "\" is not a positive number");
    out = j.get<float>();
    return true;
  }

  // Fills s from one sprite object. Only the name is required: a number that is left out keeps the
  // zero s started with. The border and bounds checks need all the numbers, so they come after the
  // loop.
  bool Sprite(const Json& j, const std::string& at, const engine::Texture2D* texture, UISpriteData& s) {
    if (!j.is_object()) return Fail(at, "a sprite is not an object");
    auto n = j.find("name");
    if (n == j.end() || !n->is_string() || n->get<std::string>().empty())
      return Fail(n == j.end() ? at : at + "/name", "a sprite needs a \"name\" that is a non-empty string");
    s.name = n->get<std::string>();
    for (auto [key, field] : std::initializer_list<std::pair<const char*, int UISpriteData::*>>{
             {"x", &UISpriteData::x}, {"y", &UISpriteData::y}, {"width", &UISpriteData::width},
             {"height", &UISpriteData::height}, {"borderLeft", &UISpriteData::borderLeft},
             {"borderRight", &UISpriteData::borderRight}, {"borderTop", &UISpriteData::borderTop},
             {"borderBottom", &UISpriteData::borderBottom}, {"paddingLeft", &UISpriteData::paddingLeft},
             {"paddingRight", &UISpriteData::paddingRight}, {"paddingTop", &UISpriteData::paddingTop},
             {"paddingBottom", &UISpriteData::paddingBottom}})
      if (!Int(j, at, key, s.*field)) return false;
    // Borders may meet but not overlap: with a width of 10, borders of 5 and 5 pass, while 6 and 5
    // make 11 and fail.
    if (s.borderLeft + s.borderRight > s.width)
      return Fail(at + "/borderLeft", "sprite '" + s.name + "': borderLeft and borderRight (" +
                                          std::to_string(s.borderLeft + s.borderRight) + ") are wider than the sprite (" +
                                          std::to_string(s.width) + ")");
    if (s.borderTop + s.borderBottom > s.height)
      return Fail(at + "/borderTop", "sprite '" + s.name + "': borderTop and borderBottom (" +
                                         std::to_string(s.borderTop + s.borderBottom) + ") are taller than the sprite (" +
                                         std::to_string(s.height) + ")");
    // The far edge may touch the texture's edge: in a texture 128 wide, x 96 with width 32 ends at
    // 128 and passes, x 97 fails. Without a texture the check is skipped.
    if (texture && (s.x + s.width > texture->width() || s.y + s.height > texture->height()))
      return Fail(at, "sprite '" + s.name + "' reaches outside the " + std::to_string(texture->width()) + " x " +
                          std::to_string(texture->height()) + " texture");
    return true;
  }
};

}  // namespace

std::unique_ptr<UIAtlas> ReadAtlas(engine::DataAssetBuild& b) {
  RecordReader r{b};
  const Json& j = b.doc;
  auto atlas = std::make_unique<UIAtlas>();
  auto t = j.find("texture");
  if (t == j.end()) return r.Fail("", "an atlas needs a \"texture\""), nullptr;
  engine::Ref<engine::Texture> texture;
  // Read as the base Texture, so that a texture of another kind gets its own message from the cast
  // below.
  if (!engine::FieldTraits<engine::Ref<engine::Texture>>::Read(*t, texture, b.reader))
    return r.Fail("/texture", b.reader.error), nullptr;
  auto* texture2D = dynamic_cast<engine::Texture2D*>(texture.Get());
  if (texture && !texture2D) return r.Fail("/texture", "the atlas texture is not a 2D texture"), nullptr;
  // At build time references resolve to null: the bounds are checked against the texture on load.
  if (!texture2D && !b.checking) return r.Fail("/texture", "the atlas texture is missing"), nullptr;
  atlas->set_texture(texture2D);
  if (auto s = j.find("shader"); s != j.end()) {
    if (!s->is_string()) return r.Fail("/shader", "\"shader\" is not a string"), nullptr;
    atlas->set_shaderName(s->get<std::string>());
  }
  // An absent pixelSize or textureFileScale leaves the atlas's default of 1.
  if (auto p = j.find("pixelSize"); p != j.end() && !r.Number(*p, "/pixelSize", atlas->pixelSize)) return nullptr;
  if (auto f = j.find("textureFileScale"); f != j.end()) {
    if (!f->is_array() || f->size() != 2) return r.Fail("/textureFileScale", "\"textureFileScale\" is not [x, y]"), nullptr;
    if (!r.Number((*f)[0], "/textureFileScale/0", atlas->textureFileScale.x) ||
        !r.Number((*f)[1], "/textureFileScale/1", atlas->textureFileScale.y))
      return nullptr;
  }
  auto list = j.find("sprites");
  if (list == j.end() || !list->is_array()) return r.Fail(list == j.end() ? "" : "/sprites", "an atlas needs a \"sprites\" list"), nullptr;
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string at = "/sprites/" + std::to_string(i);
    UISpriteData s;
    if (!r.Sprite((*list)[i], at, texture2D, s)) return nullptr;
    // Copied because the move below may empty s.name, and the message for a repeated name still
    // needs it.
    const std::string name = s.name;
    if (!atlas->AddSprite(std::move(s))) return r.Fail(at + "/name", "the sprite name '" + name + "' is repeated"), nullptr;
  }
  return atlas;
}

// Sprites are written in list order, so reading the record back gives the same order.
std::string WriteAtlasRecord(const UIAtlas& atlas, const std::string& bundle, const std::string& textureAsset) {
  Json sprites = Json::array();
  for (const UISpriteData& s : atlas.spriteList()) {
    Json js = {{"name", s.name}, {"x", s.x}, {"y", s.y}, {"width", s.width}, {"height", s.height}};
    // Zero borders and paddings are left out, as the reader takes them for zero.
    for (auto [key, v] : std::initializer_list<std::pair<const char*, int>>{
             {"borderLeft", s.borderLeft}, {"borderRight", s.borderRight}, {"borderTop", s.borderTop},
             {"borderBottom", s.borderBottom}, {"paddingLeft", s.paddingLeft}, {"paddingRight", s.paddingRight},
             {"paddingTop", s.paddingTop}, {"paddingBottom", s.paddingBottom}})
      if (v != 0) js[key] = v;
    sprites.push_back(std::move(js));
  }
  // The JSON library makes an object of a braced list whose items are all pairs starting with a
  // string, and an array of other lists. So texture becomes an object and textureFileScale a
  // two-number array, the shape ReadAtlas expects.
  Json j = {{"texture", {{"bundle", bundle}, {"asset", textureAsset}}},
            {"pixelSize", atlas.pixelSize},
            {"textureFileScale", {atlas.textureFileScale.x, atlas.textureFileScale.y}},
            {"sprites", std::move(sprites)}};
  if (!atlas.shaderName().empty()) j["shader"] = atlas.shaderName();
  return j.dump(1);
}

namespace {
std::unique_ptr<engine::Object> BuildAtlas(engine::DataAssetBuild& b) { return ReadAtlas(b); }
}  // namespace

KESTRA_REGISTER_TYPE(UIAtlas, "UIAtlas", "") {
  engine::RegisterDataAssetBuilder(engine::AssetKind::Atlas, &BuildAtlas, "UIAtlas");
  type.Members({"pixelSize", "textureFileScale", "texture", "spriteMaterial"}).Methods({"GetSprite", "GetListOfSprites"});
}

}  // namespace uikit
