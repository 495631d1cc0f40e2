#include "engine/fx/FxRecords.h"

namespace engine {

KESTRA_RECORD_IO(ParticleSystemBurst, RecordKey("time", v.time), RecordKey("count", v.count),
                 RecordKey("cycleCount", v.cycleCount), RecordKey("repeatInterval", v.repeatInterval))
KESTRA_RECORD_IO(ParticleSystem::MainModule, RecordKey("duration", v.duration), RecordKey("loop", v.loop),
                 RecordKey("startDelay", v.startDelay), RecordKey("startLifetime", v.startLifetime),
                 RecordKey("startSpeed", v.startSpeed), RecordKey("startSize", v.startSize),
                 RecordKey("startColor", v.startColor), RecordKey("simulationSpeed", v.simulationSpeed),
                 RecordKey("playOnAwake", v.playOnAwake), RecordKey("maxParticles", v.maxParticles))
KESTRA_RECORD_IO(ParticleSystem::EmissionModule, RecordKey("enabled", v.enabled),
                 RecordKey("rateOverTime", v.rateOverTime), RecordKey("bursts", v.bursts))
KESTRA_RECORD_IO(ParticleSystem::ShapeModule, RecordKey("enabled", v.enabled), RecordKey("shapeType", v.shapeType),
                 RecordKey("mesh", v.mesh), RecordKey("meshRenderer", v.meshRenderer),
                 RecordKey("skinnedMeshRenderer", v.skinnedMeshRenderer))
KESTRA_RECORD_IO(ParticleSystem::TextureSheetAnimationModule, RecordKey("enabled", v.enabled),
                 RecordKey("numTilesX", v.numTilesX), RecordKey("numTilesY", v.numTilesY),
                 RecordKey("animation", v.animation), RecordKey("rowIndex", v.rowIndex),
                 RecordKey("cycleCount", v.cycleCount))

}  // namespace engine
