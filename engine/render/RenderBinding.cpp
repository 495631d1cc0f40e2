// The render classes that scripts reach through the UI.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
float OrthographicSize(Camera* c) { return c->orthographicSize; }
void SetOrthographicSize(Camera* c, float v) { c->orthographicSize = v; }
void RequestCharacters(Font* f, std::string chars) { f->RequestCharactersInTexture(chars); }
}  // namespace

KESTRA_LUA_BINDING(LuaBinder::kEngineClasses) {
  LuaClass<Camera>(L, "Camera")
      .Base<Behaviour>()
      .Property("orthographicSize", &OrthographicSize, &SetOrthographicSize);
  LuaClass<Texture>(L, "Texture").Base<Object>().Property("width", &Texture::width).Property("height", &Texture::height);
  LuaClass<Texture2D>(L, "Texture2D").Base<Texture>();
  LuaClass<Font>(L, "Font")
      .Base<Object>()
      .Field("dynamic", &Font::dynamic)
      .Field("fontSize", &Font::fontSize)
      .Method("RequestCharactersInTexture", &RequestCharacters);
}

}  // namespace engine
