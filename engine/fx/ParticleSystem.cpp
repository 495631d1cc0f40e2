#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SlotList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/fx/FxRecords.h"

namespace engine {

namespace {

// A pass shorter than this plays as this long, so that a zero duration cannot spin a frame.
constexpr float kMinDuration = 1e-3f;
// The most passes of a looping system one frame plays; a longer step (a huge speed) drops the rest.
constexpr int kMaxPassesPerStep = 64;
constexpr float kEmitSlack = 1e-3f;
// Times and rates come from templates and may be any float (a huge number reads as infinity); the
// arithmetic below holds them within these bounds, where every sum and count stays finite.
constexpr float kMaxSeconds = 1e6f;
constexpr float kMaxRate = 1e6f;
constexpr int kMaxTiles = 4096;
constexpr int kMaxSheetCycles = 1000000;

// v within lo..hi; NaN reads as lo, an infinity as the bound on its side.
float Bounded(float v, float lo, float hi) {
  if (std::isnan(v)) return lo;
  return std::clamp(v, lo, hi);
}

// The enabled systems. Nothing a system does while it advances runs outside code, so the list changes only
// between passes and a system leaves it by swap-erase.
SlotList<ParticleSystem>& Enabled() {
  static auto* list = new SlotList<ParticleSystem>();  // outlives components freed at exit
  return *list;
}

}  // namespace

Mesh* ParticleSystem::ShapeModule::emissionMesh() const {
  switch (shapeType) {
    case ParticleSystemShapeType::Mesh: return mesh.Get();
    case ParticleSystemShapeType::MeshRenderer: return meshRenderer ? meshRenderer->drawnMesh() : nullptr;
    case ParticleSystemShapeType::SkinnedMeshRenderer:
      return skinnedMeshRenderer ? skinnedMeshRenderer->sharedMesh.Get() : nullptr;
    default: return nullptr;
  }
}

int ParticleSystem::TextureSheetAnimationModule::FrameAt(float normalizedAge) const {
  const int columns = std::clamp(numTilesX, 1, kMaxTiles);
  const int rows = std::clamp(numTilesY, 1, kMaxTiles);
  const int frames = animation == ParticleSystemAnimationType::SingleRow ? columns : columns * rows;
  const double t = static_cast<double>(Bounded(normalizedAge, 0, 1)) * std::clamp(cycleCount, 1, kMaxSheetCycles);
  int frame = static_cast<int>(static_cast<long long>(std::floor(t * frames)) % frames);
  if (animation == ParticleSystemAnimationType::SingleRow) frame += std::clamp(rowIndex, 0, rows - 1) * columns;
  return frame;
}

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
  Enabled().Leave(passSlot_);
}

ParticleSystemRenderer* ParticleSystem::renderer() const {
  const GameObject* go = gameObject();
  return go ? go->GetComponent<ParticleSystemRenderer>() : nullptr;
}

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
  if (!withChildren || !gameObject()) {
    f(*this);
    return;
  }
  for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Restart() {
  state_ = State::Playing;
  emitting_ = true;
  delayLeft_ = Bounded(main.startDelay, 0, kMaxSeconds);
  time_ = 0;
  emittedTo_ = -1;
  rateCarry_ = 0;
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    if (ps.state_ == State::Paused) {
      ps.state_ = State::Playing;
    } else if (ps.state_ == State::Stopped || !ps.emitting_) {
      ps.Restart();
    }
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    if (ps.state_ == State::Playing) ps.state_ = State::Paused;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior) {
  ForSelfAndChildren(withChildren, [stopBehavior](ParticleSystem& ps) {
    if (ps.state_ == State::Stopped) return;
    ps.emitting_ = false;
    if (stopBehavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.particles_.clear();
    // A paused system told to stop lets its particles run out too.
    ps.state_ = ps.particles_.empty() ? State::Stopped : State::Playing;
    if (ps.state_ == State::Stopped) ps.time_ = 0;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    ps.particles_.clear();
    if (ps.state_ == State::Playing && !ps.emitting_) {
      ps.state_ = State::Stopped;
      ps.time_ = 0;
    }
  });
}

int ParticleSystem::Capacity() const { return std::clamp(main.maxParticles, 0, kMaxParticlesLimit); }

void ParticleSystem::Emit(int count) { Spawn(count); }

void ParticleSystem::Spawn(int count) {
  const float lifetime = Bounded(main.startLifetime, 0, kMaxSeconds);
  if (count <= 0 || lifetime <= 0) return;
  const int room = Capacity() - particleCount();
  for (int i = 0; i < std::min(count, room); ++i) particles_.push_back({0, lifetime});
}

void ParticleSystem::EmitOver(float from, float to, bool passEnds) {
  emittedTo_ = to;
  if (!emission.enabled) return;
  const float begin = std::max(from, 0.0f);
  const float rate = Bounded(emission.rateOverTime, 0, kMaxRate);
  if (rate > 0 && to > begin) {
    rateCarry_ += rate * (to - begin);
    // A step whose share of the rate comes out a hair under a whole particle (frame times in float) still
    // emits it.
    const float whole = std::floor(rateCarry_ + kEmitSlack);
    rateCarry_ -= whole;
    Spawn(static_cast<int>(std::min(whole, static_cast<float>(kMaxParticlesLimit))));
  }
  // Bursts whose time lies in (from, to], or (from, to) when the pass ends at to; a pass starts at from -1,
  // so those at time 0 fire with its first step.
  for (const ParticleSystemBurst& b : emission.bursts) {
    const float interval = Bounded(b.repeatInterval, kMinDuration, kMaxSeconds);
    const float first = Bounded(b.time, 0, kMaxSeconds);
    const long long cycles = b.cycleCount <= 0 ? kMaxParticlesLimit : b.cycleCount;
    if (first > to) continue;
    // The first repeat after from, then on while they fall before to.
    long long k = from < first ? 0 : static_cast<long long>(std::floor((from - first) / interval)) + 1;
    for (; k < cycles; ++k) {
      const float at = first + static_cast<float>(k) * interval;
      if (at > to || (passEnds && at >= to)) break;
      if (at > from) Spawn(b.count);
    }
  }
}

void ParticleSystem::Advance(float deltaTime) {
  if (state_ != State::Playing) return;
  const float dt = Bounded(deltaTime, 0, kMaxSeconds);
  // Particles age before this step's are born, so a new particle starts at age 0.
  for (Particle& p : particles_) p.age += dt;
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  float left = dt;
  if (emitting_ && delayLeft_ > 0) {
    const float used = std::min(delayLeft_, left);
    delayLeft_ -= used;
    left -= used;
  }
  const float duration = Bounded(main.duration, kMinDuration, kMaxSeconds);
  for (int pass = 0; emitting_ && delayLeft_ <= 0 && pass < kMaxPassesPerStep; ++pass) {
    const float end = time_ + left;
    if (end < duration) {
      EmitOver(emittedTo_, end, false);
      time_ = end;
      break;
    }
    EmitOver(emittedTo_, duration, true);
    left = end - duration;
    if (!main.loop) {
      time_ = duration;
      emitting_ = false;
      break;
    }
    time_ = 0;
    emittedTo_ = -1;
  }
  if (!emitting_ && particles_.empty()) {
    state_ = State::Stopped;
    time_ = 0;
  }
}

void ParticleSystem::SimulatePass() {
  const float dt = Time::deltaTime();
  // Systems do not enable or disable one another while they advance, so the list holds still.
  Enabled().ForEach([dt](ParticleSystem* ps) { ps->Advance(dt * ps->main.simulationSpeed); });
}

void ParticleSystem::OnEnable() {
  Enabled().Join(this, passSlot_);
  if (main.playOnAwake && state_ == State::Stopped) Restart();
}

// An object that goes inactive takes its particles with it; it plays afresh when it comes back.
void ParticleSystem::OnDisable() {
  Enabled().Leave(passSlot_);
  particles_.clear();
  state_ = State::Stopped;
  emitting_ = false;
  time_ = 0;
}

// The frame pass joins the player loop with the type.
KESTRA_REGISTER_TYPE(ParticleSystem, "ParticleSystem", "Behaviour") {
  Engine::AddUpdateSystem(&ParticleSystem::SimulatePass);
  type.Field("main", &ParticleSystem::main);
  type.Field("emission", &ParticleSystem::emission);
  type.Field("shape", &ParticleSystem::shape);
  type.Field("textureSheetAnimation", &ParticleSystem::textureSheetAnimation);
  type.Methods({"Play", "Pause", "Stop", "Clear", "Emit"});
  type.Members({"isPlaying", "isPaused", "isStopped", "isEmitting", "particleCount", "time"});
}

}  // namespace engine
