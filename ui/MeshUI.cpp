/*
 * Picks the mesh UI shader name that matches a source material and turns shader names into
 * shaders.
 */
#include "ui/MeshUI.h"

namespace Pellux {

std::string MeshUIDrawCall::ShaderNameFor(const engine::Material* source) {
  // A null material or an unset shader ends up with the normal shader.
  const engine::Shader* s = source ? source->shader.Get() : nullptr;
  return s && s->name() == kEngineFontShader ? kTextShader : kNormalShader;
}

engine::Shader* MeshUIDrawCall::FindShader(const std::string& name) {
  if (getShaderFunc) return getShaderFunc(name);
  return engine::Shader::Find(name);
}

void MeshUI::SetShaderGetFunc(ShaderGetFunc shaderGetFunc) { MeshUIDrawCall::getShaderFunc = std::move(shaderGetFunc); }

}  // namespace Pellux
