/*
 * Starts and stops the two scene sounds and moves the area sound's anchor. Both behaviours take a
 * held player as the sign that they have started, so StartSound does nothing until the player has
 * been released. For the area sound, StartSound collects the listener, colliders and anchor that
 * Update then works on each frame.
 */
#include "audio/AreaAudio.h"

#include <limits>

#include "audio/KestraAudioManager.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Kestra {

KESTRA_REGISTER_TYPE(AmbienceAudio, "Kestra.AmbienceAudio", "ScriptBehaviour") {
  type.Field("ambienceSFX", &AmbienceAudio::ambienceSFX);
}
KESTRA_REGISTER_TYPE(AreaAudio, "Kestra.AreaAudio", "ScriptBehaviour") {
  type.Field("audioItem", &AreaAudio::audioItem);
}

void AmbienceAudio::StartSound() {
  // Creation runs both OnEnable and Start: the second finds the player of the first.
  if (!ambienceSFX || ambienceSound) return;
  ambienceSound = AudioManager::Play(ambienceSFX.Get());
}

void AmbienceAudio::StopSound() {
  // OnDisable and OnDestroy both come here; the second call finds no player and returns.
  if (!ambienceSound) return;
  ambienceSound->Stop();
  ambienceSound.reset();
}

void AreaAudio::StartSound() {
  if (!audioItem || areaPlayer) return;
  listener = engine::AudioListener::First();
  if (!listener) engine::Debug::LogAssertion("AreaAudio: the scene has no audio listener");
  // Gathered afresh at each start, so a collider added while the sound plays joins in only after
  // the next one.
  colliders.clear();
  for (engine::Collider* c : gameObject()->GetComponents<engine::Collider>()) colliders.emplace_back(c);
  // The anchor outlives OnDisable, so later starts reuse it.
  if (!sourceAnchor) {
    engine::GameObject* anchor = engine::GameObject::Create(kAnchorName);
    anchor->transform()->SetParent(transform(), false);
    sourceAnchor = anchor->transform();
  }
  areaPlayer = AudioManager::Play(audioItem.Get(), sourceAnchor.Get());
}

void AreaAudio::OnDisable() {
  if (!areaPlayer) return;
  areaPlayer->Stop();
  areaPlayer.reset();
}

void AreaAudio::Update() {
  engine::AudioListener* l = listener.Get();
  engine::Transform* anchor = sourceAnchor.Get();
  if (!audioItem || !l || !anchor) return;
  const engine::Vector3 p = l->transform()->position();
  engine::Vector3 best{0, 0, 0};
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const auto& ref : colliders) {
    const engine::Collider* c = ref.Get();
    if (!c) continue;
    const engine::Bounds box = c->bounds();
    // Squared distances sort as plain ones do, so no root is needed: of 9, 4 and 16 the second box
    // wins.
    const float d = box.SqrDistance(p);
    if (d < bestDistance) {  // on a tie the earlier collider keeps it
      bestDistance = d;
      best = box.ClosestPoint(p);
    }
  }
  // With no live collider, best is still zero and the anchor goes to the world origin.
  anchor->set_position(best);
}

}  // namespace Kestra
