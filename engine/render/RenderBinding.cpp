// The render classes that scripts reach: cameras, renderers, property blocks and the render settings.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/RenderPass.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
float OrthographicSize(Camera* c) { return c->orthographicSize; }
void SetOrthographicSize(Camera* c, float v) { c->orthographicSize = v; }
void RequestCharacters(Font* f, std::string chars) { f->RequestCharactersInTexture(chars); }

// A ray reaches scripts as a table {origin = Vector3, direction = Vector3}.
void PushRay(lua_State* L, const Ray& ray) {
  lua_createtable(L, 0, 2);
  LuaValue<Vector3>::Push(L, ray.origin);
  lua_setfield(L, -2, "origin");
  LuaValue<Vector3>::Push(L, ray.direction);
  lua_setfield(L, -2, "direction");
}

// Checked before the call, with nothing alive that a raised error would skip; the ray math does not throw.
template <Ray (Camera::*Fn)(Vector3) const>
int CameraRay(lua_State* L) {
  Camera* c = LuaValue<Camera*>::Check(L, 1);
  const Vector3 p = LuaValue<Vector3>::Check(L, 2);
  if (!c) return luaL_error(L, "the camera is nil or destroyed");
  PushRay(L, (c->*Fn)(p));
  return 1;
}

std::shared_ptr<MaterialPropertyBlock> NewBlock() { return std::make_shared<MaterialPropertyBlock>(); }

Camera* MainCamera() { return Camera::main(); }
Camera* CurrentCamera() { return Camera::current(); }
std::vector<Camera*> AllCameras() { return Camera::allCameras(); }
int AllCamerasCount() { return Camera::allCamerasCount(); }
RenderTexture* TargetTexture(Camera* c) { return c->targetTexture.Get(); }
void SetTargetTexture(Camera* c, RenderTexture* t) { c->targetTexture = Ref<RenderTexture>(t); }
float FieldOfView(Camera* c) { return c->fieldOfView; }
void SetFieldOfView(Camera* c, float v) { c->fieldOfView = v; }
float NearClip(Camera* c) { return c->nearClipPlane; }
void SetNearClip(Camera* c, float v) { c->nearClipPlane = v; }
float FarClip(Camera* c) { return c->farClipPlane; }
void SetFarClip(Camera* c, float v) { c->farClipPlane = v; }
float Depth(Camera* c) { return c->depth; }
void SetDepth(Camera* c, float v) { c->depth = v; }
int CullingMask(Camera* c) { return c->cullingMask; }
void SetCullingMask(Camera* c, int v) { c->cullingMask = v; }
bool Orthographic(Camera* c) { return c->orthographic; }
void SetOrthographic(Camera* c, bool v) { c->orthographic = v; }
float Aspect(Camera* c) { return c->aspect(); }
void SetAspect(Camera* c, float v) { c->set_aspect(v); }

Material* SharedMaterial(Renderer* r) { return r->sharedMaterial(); }
void SetSharedMaterial(Renderer* r, Material* m) { r->set_sharedMaterial(m); }
Material* RendererMaterial(Renderer* r) { return r->material(); }
void SetRendererMaterial(Renderer* r, Material* m) { r->set_material(m); }
int SortingOrder(Renderer* r) { return r->sortingOrder; }
void SetSortingOrder(Renderer* r, int v) { r->sortingOrder = v; }
void SetBlock(Renderer* r, MaterialPropertyBlock* b) {
  if (b) r->SetPropertyBlock(*b);
  else r->SetPropertyBlock(MaterialPropertyBlock());
}
void GetBlock(Renderer* r, MaterialPropertyBlock* b) {
  if (b) r->GetPropertyBlock(*b);
}

Color Ambient() { return RenderSettings::ambientLight; }
void SetAmbient(Color c) { RenderSettings::ambientLight = c; }
bool Fog() { return RenderSettings::fog; }
void SetFog(bool f) { RenderSettings::fog = f; }
Color FogColor() { return RenderSettings::fogColor; }
void SetFogColor(Color c) { RenderSettings::fogColor = c; }
float FogDensity() { return RenderSettings::fogDensity; }
void SetFogDensity(float v) { RenderSettings::fogDensity = v; }
float FogStart() { return RenderSettings::fogStartDistance; }
void SetFogStart(float v) { RenderSettings::fogStartDistance = v; }
float FogEnd() { return RenderSettings::fogEndDistance; }
void SetFogEnd(float v) { RenderSettings::fogEndDistance = v; }
}  // namespace

KESTRA_LUA_BINDING(LuaBinder::kEngineClasses) {
  LuaClass<Camera>(L, "Camera")
      .Base<Behaviour>()
      .Property("orthographicSize", &OrthographicSize, &SetOrthographicSize)
      .StaticProperty("main", &MainCamera)
      .Doc("the first enabled camera of an active object tagged \"MainCamera\", or nil")
      .StaticProperty("current", &CurrentCamera)
      .Doc("the camera being rendered, during its render; nil outside the render pass")
      .StaticProperty("allCameras", &AllCameras)
      .StaticProperty("allCamerasCount", &AllCamerasCount)
      .Property("fieldOfView", &FieldOfView, &SetFieldOfView)
      .Property("nearClipPlane", &NearClip, &SetNearClip)
      .Property("farClipPlane", &FarClip, &SetFarClip)
      .Property("depth", &Depth, &SetDepth)
      .Property("cullingMask", &CullingMask, &SetCullingMask)
      .Property("orthographic", &Orthographic, &SetOrthographic)
      .Property("aspect", &Aspect, &SetAspect)
      .Property("targetTexture", &TargetTexture, &SetTargetTexture)
      .Property("pixelWidth", &Camera::pixelWidth)
      .Property("pixelHeight", &Camera::pixelHeight)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
      .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
      .RawMethod("ScreenPointToRay", &CameraRay<&Camera::ScreenPointToRay>)
      .Doc("(screen point) -> {origin = Vector3, direction = Vector3}")
      .RawMethod("ViewportPointToRay", &CameraRay<&Camera::ViewportPointToRay>)
      .Doc("(viewport point) -> {origin = Vector3, direction = Vector3}")
      .Method("Render", &Camera::Render)
      .Doc("renders the camera now, as the frame's render pass would");
  LuaClass<MaterialPropertyBlock>(L, "MaterialPropertyBlock")
      .StaticMethod("New", &NewBlock)
      .Method("SetFloat", &MaterialPropertyBlock::SetFloat)
      .Method("SetColor", &MaterialPropertyBlock::SetColor)
      .Method("SetVector", &MaterialPropertyBlock::SetVector)
      .Method("GetFloat", &MaterialPropertyBlock::GetFloat)
      .Method("GetColor", &MaterialPropertyBlock::GetColor)
      .Method("GetVector", &MaterialPropertyBlock::GetVector)
      .Method("Clear", &MaterialPropertyBlock::Clear)
      .Property("isEmpty", &MaterialPropertyBlock::isEmpty);
  LuaClass<Renderer>(L, "Renderer")
      .Base<Component>()
      .Property("enabled", &Renderer::enabled, &Renderer::set_enabled)
      .Property("isVisible", &Renderer::isVisible)
      .Property("sharedMaterial", &SharedMaterial, &SetSharedMaterial)
      .Property("material", &RendererMaterial, &SetRendererMaterial)
      .Doc("the renderer's own copy of its first material, made on first read")
      .Property("sortingOrder", &SortingOrder, &SetSortingOrder)
      .Method("SetPropertyBlock", &SetBlock)
      .Method("GetPropertyBlock", &GetBlock)
      .Method("HasPropertyBlock", &Renderer::HasPropertyBlock);
  LuaClass<MeshRenderer>(L, "MeshRenderer").Base<Renderer>();
  LuaClass<SkinnedMeshRenderer>(L, "SkinnedMeshRenderer").Base<Renderer>();
  LuaClass<ParticleSystemRenderer>(L, "ParticleSystemRenderer").Base<Renderer>();
  LuaClass<RenderSettings>(L, "RenderSettings")
      .StaticProperty("ambientLight", &Ambient, &SetAmbient)
      .StaticProperty("fog", &Fog, &SetFog)
      .StaticProperty("fogColor", &FogColor, &SetFogColor)
      .StaticProperty("fogDensity", &FogDensity, &SetFogDensity)
      .StaticProperty("fogStartDistance", &FogStart, &SetFogStart)
      .StaticProperty("fogEndDistance", &FogEnd, &SetFogEnd);
  LuaClass<Texture>(L, "Texture").Base<Object>().Property("width", &Texture::width).Property("height", &Texture::height);
  LuaClass<Texture2D>(L, "Texture2D").Base<Texture>();
  LuaClass<RenderTexture>(L, "RenderTexture").Base<Texture>();
  LuaClass<Font>(L, "Font")
      .Base<Object>()
      .Field("dynamic", &Font::dynamic)
      .Field("fontSize", &Font::fontSize)
      .Method("RequestCharactersInTexture", &RequestCharacters);
}

}  // namespace engine
