#pragma once
// The members a frame pass visits, in a flat list beside each member's own index into it, so joining and
// leaving cost the same at any count. Leaving moves the last member into the gap: a pass whose members
// may leave while it runs (outside code in the loop) needs a list that keeps its order instead.
#include <cstddef>
#include <vector>

namespace engine {

template <class T>
class SlotList {
 public:
  // slot is the member's own index (-1 while it is out); it must live as long as the member is in.
  void Join(T* member, int& slot) {
    if (slot >= 0) return;
    slot = static_cast<int>(entries_.size());
    entries_.push_back({member, &slot});
  }
  void Leave(int& slot) {
    if (slot < 0) return;
    Entry last = entries_.back();
    entries_[static_cast<size_t>(slot)] = last;
    *last.slot = slot;
    entries_.pop_back();
    slot = -1;
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const Entry& e : entries_) f(e.member);
  }
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    T* member;
    int* slot;
  };
  std::vector<Entry> entries_;
};

}  // namespace engine
