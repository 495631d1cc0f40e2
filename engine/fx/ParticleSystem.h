#pragma once
// Particle systems as data and counts: nothing is drawn, so a particle is only its age and lifetime. Each
// frame, in the update systems' pass of the player loop (after Update, before LateUpdate), every enabled
// system of an active object advances by the scaled frame time times main.simulationSpeed:
//   - a system that plays first waits out main.startDelay, then its time runs from 0 to main.duration,
//     emitting emission.rateOverTime particles a second and each burst at its time; a looping system starts
//     its time again at the duration, a system that does not loop stops emitting there;
//   - every live particle ages, and those past their lifetime die;
//   - a system that no longer emits and has no live particle left is stopped.
// Stop with StopEmitting lets the live particles run out their lifetime (the system plays until they are
// gone); StopEmittingAndClear ends them at once. Pause holds time and particles; Play goes on from there.
// The drawing side is the ParticleSystemRenderer (engine/render/Renderer.h) on the same object.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

// The shapes particles are emitted from; the mesh kinds take the shape module's mesh or renderer.
enum class ParticleSystemShapeType {
  Sphere = 0,
  Hemisphere = 2,
  Cone = 4,
  Box = 5,
  Mesh = 6,
  Circle = 10,
  Edge = 12,
  MeshRenderer = 13,
  SkinnedMeshRenderer = 14,
  Rectangle = 18,
};

enum class ParticleSystemAnimationType { WholeSheet = 0, SingleRow = 1 };

// Emitted all at once when the system's time passes `time` (seconds into the duration): `count` particles,
// `cycleCount` times (0: every repeatInterval for as long as the system emits), repeatInterval apart.
struct ParticleSystemBurst {
  float time = 0;
  int count = 30;
  int cycleCount = 1;
  float repeatInterval = 0.01f;
};

class ParticleSystem : public ScriptBehaviour {
 public:
  // The most particles any system keeps, whatever main.maxParticles says.
  static constexpr int kMaxParticlesLimit = 100000;

  struct MainModule {
    float duration = 5;      // seconds of one pass of emission
    bool loop = true;
    float startDelay = 0;    // seconds before the first pass
    float startLifetime = 5; // seconds each particle lives
    float startSpeed = 5;
    float startSize = 1;
    Color startColor = Color::white();
    float simulationSpeed = 1;
    bool playOnAwake = true;  // plays when its object becomes active
    int maxParticles = 1000;
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10;  // particles a second
    std::vector<ParticleSystemBurst> bursts;
  };
  struct ShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    Ref<engine::Mesh> mesh;
    Ref<engine::MeshRenderer> meshRenderer;
    Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
    // The mesh particles leave from for the shape type: the mesh, the mesh renderer's drawn mesh or the
    // skinned mesh renderer's mesh; null for the other shapes or when that one is missing.
    engine::Mesh* emissionMesh() const;
  };
  // Frames of a texture sheet of numTilesX columns and numTilesY rows, over each particle's life.
  struct TextureSheetAnimationModule {
    bool enabled = false;
    int numTilesX = 1;
    int numTilesY = 1;
    ParticleSystemAnimationType animation = ParticleSystemAnimationType::WholeSheet;
    int rowIndex = 0;    // the row of SingleRow
    int cycleCount = 1;  // passes over the frames in one life
    // The frame shown at a point of a life (0 at birth, 1 at death), counted from the sheet's first frame.
    int FrameAt(float normalizedAge) const;
  };

  ParticleSystem();
  ~ParticleSystem() override;

  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  TextureSheetAnimationModule textureSheetAnimation;

  // withChildren: also every particle system on the objects below this one (inactive ones included).
  // Play starts a stopped system (from its start delay), goes on with a paused one, and starts emitting
  // again (from time 0, keeping the live particles) in one that was told to stop emitting.
  void Play(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Stop(bool withChildren = true,
            ParticleSystemStopBehavior stopBehavior = ParticleSystemStopBehavior::StopEmitting);
  // Removes the live particles; the system keeps playing (or not).
  void Clear(bool withChildren = true);
  // Emits count particles now, playing or not.
  void Emit(int count);

  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  bool isStopped() const { return state_ == State::Stopped; }
  // Playing and still making particles (its start delay included, until the end of a pass that does not
  // loop or a Stop).
  bool isEmitting() const { return state_ == State::Playing && emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Seconds into the current pass of the duration (0 while the start delay runs).
  float time() const { return time_; }
  // Every particle's age and lifetime, oldest first.
  struct Particle {
    float age = 0;
    float lifetime = 0;
  };
  const std::vector<Particle>& particles() const { return particles_; }

  // The ParticleSystemRenderer on the same object; null when it has none.
  ParticleSystemRenderer* renderer() const;

  // Advances this system (not its children) by deltaTime seconds of its own time (simulationSpeed not
  // applied), as the frame pass does.
  void Advance(float deltaTime);

  // The frame pass: every enabled system of an active object. Registered with the player loop when the
  // ParticleSystem type registers.
  static void SimulatePass();

  void OnEnable() override;
  void OnDisable() override;

 private:
  enum class State { Stopped, Playing, Paused };
  template <class F>
  void ForSelfAndChildren(bool withChildren, F&& f);
  void Restart();
  void Spawn(int count);
  // Rate and bursts from one time of a pass to another; the end of a pass belongs to the next pass.
  void EmitOver(float from, float to, bool passEnds);
  int Capacity() const;

  State state_ = State::Stopped;
  bool emitting_ = false;
  float delayLeft_ = 0;
  float time_ = 0;
  float emittedTo_ = -1;  // the time of the pass emission has reached; -1 before its first step
  float rateCarry_ = 0;  // fraction of a particle the rate owes
  std::vector<Particle> particles_;
  int passSlot_ = -1;  // index in the frame pass's list while enabled
};

}  // namespace engine
