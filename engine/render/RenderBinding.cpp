// The render classes that scripts reach: cameras, renderers, property blocks and the render settings.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderPass.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
// Gives scripts a plain function with one text argument, so any further parameters of the font's
// method would keep their C++ defaults.
void RequestCharacters(Font* f, std::string chars) { f->RequestCharactersInTexture(chars); }

// A ray reaches scripts as a table {origin = Vector3, direction = Vector3}.
void PushRay(lua_State* L, const Ray& ray) {
  // Reserves room for two named fields. Each push leaves its vector on top with the table just
  // below at -2, and lua_setfield pops the vector, so only the table is left on the stack when
  // this returns.
  lua_createtable(L, 0, 2);
  LuaValue<Vector3>::Push(L, ray.origin);
  lua_setfield(L, -2, "origin");
  LuaValue<Vector3>::Push(L, ray.direction);
  lua_setfield(L, -2, "direction");
}

// Checked before the call, with nothing alive that a raised error would skip; the ray math does not throw.
template <Ray (Camera::*Fn)(Vector3) const>
int CameraRay(lua_State* L) {
  // Stack slot 1 holds the camera and slot 2 the point, as in camera:ScreenPointToRay(p). Fn is a
  // template argument, so one body serves both ray methods and each instance is still a plain C
  // function that Lua can hold.
  Camera* c = LuaValue<Camera*>::Check(L, 1);
  const Vector3 p = LuaValue<Vector3>::Check(L, 2);
  // The pointer can still be null after the check, and Fn must not be called through it.
  // luaL_error does not return; the return keyword only ends the path for the compiler.
  if (!c) return luaL_error(L, "the camera is nil or destroyed");
  PushRay(L, (c->*Fn)(p));
  return 1;
}

// The block is held by shared ownership, since no engine object owns it: it lives as long as some
// holder keeps a pointer to it.
std::shared_ptr<MaterialPropertyBlock> NewBlock() { return std::make_shared<MaterialPropertyBlock>(); }

Camera* MainCamera() { return Camera::main(); }
Camera* CurrentCamera() { return Camera::current(); }
std::vector<Camera*> AllCameras() { return Camera::allCameras(); }
int AllCamerasCount() { return Camera::allCamerasCount(); }
float Aspect(Camera* c) { return c->aspect(); }
void SetAspect(Camera* c, float v) { c->set_aspect(v); }

Material* SharedMaterial(Renderer* r) { return r->sharedMaterial(); }
void SetSharedMaterial(Renderer* r, Material* m) { r->set_sharedMaterial(m); }
Material* RendererMaterial(Renderer* r) { return r->material(); }
void SetRendererMaterial(Renderer* r, Material* m) { r->set_material(m); }
// A nil block from a script is passed on as an empty one, since the renderer's method takes a
// reference and cannot be given null.
void SetBlock(Renderer* r, MaterialPropertyBlock* b) {
  if (b) r->SetPropertyBlock(*b);
  else r->SetPropertyBlock(MaterialPropertyBlock());
}
// Fills the block the caller passed in rather than returning a new one, so a script can use one
// block again and again. With nil there is nowhere to write and the call does nothing.
void GetBlock(Renderer* r, MaterialPropertyBlock* b) {
  if (b) r->GetPropertyBlock(*b);
}

Mesh* SharedMesh(MeshFilter* f) { return f->sharedMesh.Get(); }
// Wraps the raw pointer in a handle, the form in which the filter stores its mesh. The getter
// above goes the other way, from handle to pointer.
void SetSharedMesh(MeshFilter* f, Mesh* m) { f->sharedMesh = Ref<Mesh>(m); }
Mesh* OwnMesh(MeshFilter* f) { return f->mesh(); }

// The render settings are static members: one getter and one setter serve each.
template <auto* P>
auto StaticGet() {
  // The return type is plain auto, so scripts get a copy of the value and not a reference to the
  // static member.
  return *P;
}
// Dereferencing P gives a reference type, so the reference is stripped to take the new value by
// value. For a bool member the parameter is bool, not bool&.
template <auto* P>
void StaticSet(std::remove_reference_t<decltype(*P)> v) {
  *P = v;
}
// P is a compile-time address, so each setting gets its own pair of functions and the binder needs
// no captured state. A new static setting takes one more call of this helper.
template <auto* P>
void StaticValue(LuaClass<RenderSettings>& cls, const char* name) {
  cls.StaticProperty(name, &StaticGet<P>, &StaticSet<P>);
}
}  // namespace

KESTRA_LUA_BINDING(LuaBinder::kEngineClasses) {
  // Properties given a single function have no setter here. Fields such as depth and cullingMask
  // are plain members that the pass reads when the camera renders, so a script's change counts
  // from a later render on. The mask has one bit per layer: 5 lets through layers 0 and 2. The two
  // ray methods are raw because they build their result table by hand.
  LuaClass<Camera>(L, "Camera")
      .Base<Behaviour>()
      .Field("orthographicSize", &Camera::orthographicSize)
      .StaticProperty("main", &MainCamera)
      .Doc("the first enabled camera of an active object tagged \"MainCamera\", or nil")
      .StaticProperty("current", &CurrentCamera)
      .Doc("the camera being rendered, during its render; nil outside the render pass")
      .StaticProperty("allCameras", &AllCameras)
      .StaticProperty("allCamerasCount", &AllCamerasCount)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("orthographic", &Camera::orthographic)
      .Property("aspect", &Aspect, &SetAspect)
      .Field("targetTexture", &Camera::targetTexture)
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
  // Scripts make a block with New, fill it, and hand it to a renderer's SetPropertyBlock.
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
  // isVisible has no setter because the render pass owns it: it is cleared when a frame's record
  // opens and set by culling. sortingOrder affects the order of draws only for render queues above
  // 2500. The two block methods go through the wrappers above so that nil is accepted.
  LuaClass<Renderer>(L, "Renderer")
      .Base<Component>()
      .Property("enabled", &Renderer::enabled, &Renderer::set_enabled)
      .Property("isVisible", &Renderer::isVisible)
      .Property("sharedMaterial", &SharedMaterial, &SetSharedMaterial)
      .Property("material", &RendererMaterial, &SetRendererMaterial)
      .Doc("the renderer's own copy of its first material, made on first read")
      .Field("sortingOrder", &Renderer::sortingOrder)
      .Field("shadowCastingMode", &Renderer::shadowCastingMode)
      .Doc("0 off, 1 on, 2 two-sided, 3 shadows only; kept as data")
      .Field("receiveShadows", &Renderer::receiveShadows)
      .Field("lightProbeUsage", &Renderer::lightProbeUsage)
      .Field("reflectionProbeUsage", &Renderer::reflectionProbeUsage)
      .Method("SetPropertyBlock", &SetBlock)
      .Method("GetPropertyBlock", &GetBlock)
      .Method("HasPropertyBlock", &Renderer::HasPropertyBlock);
  // These three add no members of their own; what scripts use on them comes from Renderer, which
  // is registered just above.
  LuaClass<MeshRenderer>(L, "MeshRenderer").Base<Renderer>();
  LuaClass<SkinnedMeshRenderer>(L, "SkinnedMeshRenderer").Base<Renderer>();
  LuaClass<ParticleSystemRenderer>(L, "ParticleSystemRenderer").Base<Renderer>();
  LuaClass<Mesh>(L, "Mesh")
      .Base<Object>()
      .Property("vertexCount", &Mesh::vertexCount)
      .Property("subMeshCount", &Mesh::subMeshCount)
      .Property("isDynamic", &Mesh::isDynamic)
      .Method("GetIndexCount", &Mesh::GetIndexCount)
      .Method("MarkDynamic", &Mesh::MarkDynamic)
      .Method("RecalculateBounds", &Mesh::RecalculateBounds)
      .Method("Clear", &Mesh::Clear);
  // Reading mesh makes a copy for this filter, so a script that only wants to look at the mesh
  // should read sharedMesh. Only sharedMesh can be assigned.
  LuaClass<MeshFilter>(L, "MeshFilter")
      .Base<Component>()
      .Property("sharedMesh", &SharedMesh, &SetSharedMesh)
      .Property("mesh", &OwnMesh)
      .Doc("the filter's own copy of its mesh, made on first read");
  {
    // The class object needs a name here because StaticValue takes it by non-const reference,
    // which a temporary cannot bind to. The braces end its life before the next class is
    // registered.
    LuaClass<RenderSettings> settings(L, "RenderSettings");
    StaticValue<&RenderSettings::ambientLight>(settings, "ambientLight");
    StaticValue<&RenderSettings::fog>(settings, "fog");
    StaticValue<&RenderSettings::fogColor>(settings, "fogColor");
    StaticValue<&RenderSettings::fogDensity>(settings, "fogDensity");
    StaticValue<&RenderSettings::fogStartDistance>(settings, "fogStartDistance");
    StaticValue<&RenderSettings::fogEndDistance>(settings, "fogEndDistance");
  }
  // Width and height are registered once on the base, ahead of the two texture classes that name
  // it as theirs.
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
