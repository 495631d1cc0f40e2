#pragma once
// The JSON form of the particle system's modules in scenes and object templates: each module is an object
// of its fields by name; a field left out keeps its default (docs/engine.md, "Particle systems").
#include "engine/core/RecordFields.h"
#include "engine/fx/ParticleSystem.h"

namespace engine {

KESTRA_RECORD_TRAITS(ParticleSystemBurst)
KESTRA_RECORD_TRAITS(ParticleSystem::MainModule)
KESTRA_RECORD_TRAITS(ParticleSystem::EmissionModule)
KESTRA_RECORD_TRAITS(ParticleSystem::ShapeModule)
KESTRA_RECORD_TRAITS(ParticleSystem::TextureSheetAnimationModule)

}  // namespace engine
