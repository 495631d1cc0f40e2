#pragma once
// The class-wide shader lookup of the world-space mesh UI: the draw calls take their two shaders through
// it when they copy a widget's material.
#include <functional>
#include <string>

#include "engine/assets/Assets.h"

namespace Pellux {

using ShaderGetFunc = std::function<engine::Shader*(const std::string& name)>;

class MeshUIDrawCall {
 public:
  static constexpr const char* kTextShader = "Pellux/MeshUIText";
  static constexpr const char* kNormalShader = "Pellux/MeshUINormal";
  static constexpr const char* kEngineFontShader = "GUI/Text Shader";

  // The installed lookup; empty until MeshUI::SetShaderGetFunc.
  static inline ShaderGetFunc getShaderFunc;

  // The mesh-UI shader name for a source material: the text shader for the engine's font shader.
  static std::string ShaderNameFor(const engine::Material* source);
  // The shader of that name: through the installed lookup, else the engine's search (null when neither
  // finds one).
  static engine::Shader* FindShader(const std::string& name);
};

class MeshUI {
 public:
  // Stores the lookup as it is, replacing any earlier one; needs no instance.
  static void SetShaderGetFunc(ShaderGetFunc shaderGetFunc);
};

}  // namespace Pellux
