#pragma once
// The JSON form of the particle system's modules in scenes and object templates: each module is an object
// of its fields by name; a field left out keeps its default (docs/engine.md, "Particle systems").
#include "engine/core/Serialization.h"
#include "engine/fx/ParticleSystem.h"

namespace engine {

#define KESTRA_FX_RECORD(Type)                                   \
  template <>                                                    \
  struct FieldTraits<Type> {                                     \
    static bool Read(const Json& j, Type& out, FieldReader& r);  \
    static Json Write(const Type& v, FieldWriter& w);            \
  };
KESTRA_FX_RECORD(ParticleSystemBurst)
KESTRA_FX_RECORD(ParticleSystem::MainModule)
KESTRA_FX_RECORD(ParticleSystem::EmissionModule)
KESTRA_FX_RECORD(ParticleSystem::ShapeModule)
KESTRA_FX_RECORD(ParticleSystem::TextureSheetAnimationModule)
#undef KESTRA_FX_RECORD

}  // namespace engine
