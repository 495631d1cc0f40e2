#pragma once
// Animation events by name. Behaviours on an animator's states raise them (AnimatorBehaviours.h); they reach
// listeners through one AnimatorEventDispatcher per animator object, a map from event name to the listeners
// of that name, each called with the event's parameter and the state info of the state that raised it.
// A dispatch calls the listeners registered when it began: one added meanwhile waits for the next event, one
// removed meanwhile is still called this time, as a multicast callback would be.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"

namespace Kestra {

using AnimatorEventCallback = std::function<void(const std::string& param, const engine::AnimatorStateInfo& info)>;

// One registered listener; UnlistenEvent takes it back by identity.
struct AnimatorEventHandler {
  AnimatorEventCallback callback;
};
using AnimatorEventHandle = std::shared_ptr<AnimatorEventHandler>;

class AnimatorEventDispatcher : public engine::ScriptBehaviour {
 public:
  // Adds the callback to the name's listeners and returns its handle.
  AnimatorEventHandle ListenEvent(const std::string& eventName, AnimatorEventCallback callback);
  // Adds a handle again (it is then called once more per event).
  AnimatorEventHandle ListenEvent(const std::string& eventName, AnimatorEventHandle handler);
  // Removes the handle's last registration under the name; the name goes when nothing is left.
  void UnlistenEvent(const std::string& eventName, const AnimatorEventHandle& handler);
  // Calls complete on the first event of that name only, then removes it.
  AnimatorEventHandle WaitEvent(const std::string& eventName, AnimatorEventCallback complete);
  // Calls the name's listeners in the order they were added; nothing when there are none.
  void DispatchEvent(const std::string& eventName, const std::string& param, const engine::AnimatorStateInfo& info);

  size_t ListenerCount(const std::string& eventName) const;
  size_t EventCount() const { return events_.size(); }

 private:
  using List = std::vector<AnimatorEventHandle>;
  // Each name's list is replaced, never changed, so a dispatch keeps the list it began with.
  std::unordered_map<std::string, std::shared_ptr<const List>> events_;
};

// A named event with its parameter, as behaviours hold them.
struct AnimatorAction {
  std::string eventName;
  std::string eventParam;
  const std::string& EventName() const { return eventName; }
  const std::string& EventParam() const { return eventParam; }
  // Dispatches the event through the animator object's dispatcher; nothing when it has none (none is added).
  void TriggerAction(engine::Animator* animator, const engine::AnimatorStateInfo& info) const;
};

// The animator's face for events: the same operations on its object's dispatcher, added when missing.
class AnimatorExtensions {
 public:
  static AnimatorEventDispatcher* GetDispatcher(engine::Animator* animator);
  static AnimatorEventHandle ListenEvent(engine::Animator* animator, const std::string& eventName,
                                         AnimatorEventCallback callback);
  static void UnlistenEvent(engine::Animator* animator, const std::string& eventName,
                            const AnimatorEventHandle& handler);
  static AnimatorEventHandle WaitEvent(engine::Animator* animator, const std::string& eventName,
                                       AnimatorEventCallback complete);
  // With an override controller the clip it plays for the clip of that name; else the controller's first
  // clip of that name; null without a controller or such a clip.
  static engine::AnimationClip* GetAnimationClip(engine::Animator* animator, const std::string& name);
};

}  // namespace Kestra
