#pragma once
// The components of one kind that are enabled now, in the order they were enabled: each adds itself in
// OnEnable and takes itself out in OnDisable and OnDestroy, keeping the flag that says it is listed.
#include <algorithm>
#include <vector>

namespace engine {

template <class T>
class EnabledList {
 public:
  void Add(T* t, bool& listed) {
    if (listed) return;
    items_.push_back(t);
    listed = true;
  }
  void Remove(T* t, bool& listed) {
    if (!listed) return;
    items_.erase(std::find(items_.begin(), items_.end(), t));
    listed = false;
  }
  const std::vector<T*>& items() const { return items_; }

 private:
  std::vector<T*> items_;
};

}  // namespace engine
