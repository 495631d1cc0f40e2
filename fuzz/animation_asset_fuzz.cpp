// Feeds arbitrary text to the readers of animation clips and controllers (the first byte picks which), and
// plays what reads: an animator steps through the state machine with its parameters changing, as a device
// would; every object made is destroyed again before the next input.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::Engine* eng = [] {
    engine::Debug::SetConsoleOutput(false);
    static auto e = std::make_unique<engine::Engine>(engine::EngineOptions{});
    e->scenes().CreateScene("Fuzz");
    return e.get();
  }();
  static engine::AnimationClip* clip = [] {
    static engine::AnimationClip c;
    c.set_name("Walk");
    c.length = 0.5f;
    c.isLooping = true;
    engine::AnimationEvent ev;
    ev.time = 0.25f;
    ev.functionName = "Step";
    c.AddEvent(ev);
    return &c;
  }();
  if (size == 0) return 0;
  const auto kind = data[0] & 1 ? engine::AssetKind::AnimatorController : engine::AssetKind::AnimationClip;
  // Any clip reference finds the clip; a controller reference finds a controller read from the same text.
  std::unique_ptr<engine::Object> base;
  engine::FieldReader reader;
  reader.assets = [&](const std::string&, const std::string&, const engine::TypeInfo* t) -> engine::Object* {
    if (t && t->IsSubclassOf("AnimationClip")) return clip;
    return base.get();
  };
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  std::unique_ptr<engine::Object> made = engine::ParseAnimationAsset(kind, text, reader, error);
  if (!made) {
    if (error.empty()) std::abort();
    return 0;
  }
  auto* controller = dynamic_cast<engine::RuntimeAnimatorController*>(made.get());
  if (!controller) return 0;
  engine::GameObject* go = engine::GameObject::Create("Fuzz");
  auto* a = go->AddComponent<engine::Animator>();
  a->set_runtimeAnimatorController(controller);
  for (int frame = 0; frame < 24; ++frame) {
    for (int p = 0; p < a->parameterCount(); ++p) {
      const engine::AnimatorControllerParameter param = a->GetParameter(p);
      if (param.type == engine::AnimatorControllerParameterType::Float) a->SetFloat(param.nameHash, frame * 0.1f);
      if (param.type == engine::AnimatorControllerParameterType::Int) a->SetInteger(param.nameHash, frame % 3);
      if (param.type == engine::AnimatorControllerParameterType::Bool) a->SetBool(param.nameHash, frame & 1);
      if (param.type == engine::AnimatorControllerParameterType::Trigger && frame % 5 == 0) a->SetTrigger(param.nameHash);
    }
    a->Step(frame % 7 == 0 ? 3.0f : 0.05f);
    if (a->layerCount() != static_cast<int>(controller->stateMachine() ? controller->stateMachine()->layers.size() : 0))
      std::abort();
  }
  (void)eng;
  engine::Object::DestroyImmediate(go);
  return 0;
}
