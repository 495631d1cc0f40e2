#pragma once
// The owned, ordered objects of a transform or a scene. Taking one out is constant time: each object knows
// its slot, and leaves a hole there; ordered reads close the holes first (once, in one pass), and so do
// appends when holes outnumber the objects. So a pool's get and release cost the same whatever the number
// of idle objects under the same parent.
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class GameObject;

class ChildList {
 public:
  using Owned = std::unique_ptr<GameObject>;

  ChildList() = default;
  ~ChildList();
  ChildList(const ChildList&) = delete;
  ChildList& operator=(const ChildList&) = delete;

  std::size_t size() const { return items_.size() - holes_; }
  bool empty() const { return size() == 0; }
  // The objects in order, without holes.
  const std::vector<Owned>& items() const;
  void push_back(Owned go);
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // The position of the object in items(), from the slot it knows; npos when it is not in the list.
  std::size_t indexOf(const GameObject* go) const;
  // The object moved out of the list; null when it is not in it.
  Owned take(const GameObject* go);
  // The object at index (clamped to the end), the others kept in order.
  void insert(std::size_t index, Owned go);
  // Frees the objects, first to last.
  void clear();

 private:
  void Compact() const;

  mutable std::vector<Owned> items_;
  mutable std::size_t holes_ = 0;
};

}  // namespace engine
