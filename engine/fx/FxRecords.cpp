/*
 * Lists which members of the particle burst and of the main, emission, shape and texture sheet
 * modules take part in record input and output, and the key each goes by. Every entry pairs a key
 * string with the member of the same name, and KESTRA_RECORD_IO takes the type followed by its
 * list of pairs.
 */
#include "engine/fx/FxRecords.h"

namespace engine {

// Key and member are written separately, so renaming a member in C++ can leave its key as it is,
// while editing the string changes the name used in the data.
KESTRA_RECORD_IO(ParticleSystemBurst, Key("time", v.time), Key("count", v.count),
                 Key("cycleCount", v.cycleCount), Key("repeatInterval", v.repeatInterval))
KESTRA_RECORD_IO(ParticleSystem::MainModule, Key("duration", v.duration), Key("loop", v.loop),
                 Key("startDelay", v.startDelay), Key("startLifetime", v.startLifetime),
                 Key("startSpeed", v.startSpeed), Key("startSize", v.startSize),
                 Key("startColor", v.startColor), Key("simulationSpeed", v.simulationSpeed),
                 Key("playOnAwake", v.playOnAwake), Key("maxParticles", v.maxParticles))
KESTRA_RECORD_IO(ParticleSystem::EmissionModule, Key("enabled", v.enabled),
                 Key("rateOverTime", v.rateOverTime), Key("bursts", v.bursts))
KESTRA_RECORD_IO(ParticleSystem::ShapeModule, Key("enabled", v.enabled), Key("shapeType", v.shapeType),
                 Key("mesh", v.mesh), Key("meshRenderer", v.meshRenderer),
                 Key("skinnedMeshRenderer", v.skinnedMeshRenderer))
KESTRA_RECORD_IO(ParticleSystem::TextureSheetAnimationModule, Key("enabled", v.enabled),
                 Key("numTilesX", v.numTilesX), Key("numTilesY", v.numTilesY),
                 Key("animation", v.animation), Key("rowIndex", v.rowIndex),
                 Key("cycleCount", v.cycleCount))

}  // namespace engine
