#pragma once
// A binary heap with the largest element (by the comparer) at index 0. Its shape: the parent of n (n > 0) is
// n / 2 and the children of n are 2n and 2n + 1, so index 0 has the single child 1. The comparer answers
// like a three-way compare: negative, 0 or positive.
#include <functional>
#include <stdexcept>
#include <vector>

namespace Kestra {

template <class T>
class PriorityQueue {
 public:
  using Comparer = std::function<int(const T&, const T&)>;
  static constexpr int kDefaultCapacity = 16;

  PriorityQueue() : PriorityQueue(kDefaultCapacity, nullptr) {}
  explicit PriorityQueue(int capacity) : PriorityQueue(capacity, nullptr) {}
  explicit PriorityQueue(Comparer comparer) : PriorityQueue(kDefaultCapacity, std::move(comparer)) {}
  PriorityQueue(int capacity, Comparer comparer)
      : comparer_(comparer ? std::move(comparer) : Comparer(DefaultCompare)),
        items_(static_cast<size_t>(capacity > 0 ? capacity : 0)) {}

  int Count() const { return count_; }
  T& operator[](int index) { return items_.at(static_cast<size_t>(index)); }
  const T& operator[](int index) const { return items_.at(static_cast<size_t>(index)); }
  // Storage order, not priority order.
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.begin() + count_; }

  void Push(T v) {
    if (count_ >= static_cast<int>(items_.size())) {
      // Doubling: a queue made with capacity 0 starts at the default capacity.
      size_t grown = count_ > 0 ? static_cast<size_t>(count_) * 2 : static_cast<size_t>(kDefaultCapacity);
      items_.resize(grown);
    }
    items_[count_] = std::move(v);
    ++count_;
    SiftUp(count_ - 1);
  }
  const T& Top() const {
    if (count_ == 0) throw std::logic_error("The PriorityQueue is empty.");
    return items_[0];
  }
  T Pop() {
    T top = Top();
    --count_;
    items_[0] = items_[count_];  // the vacated slot keeps its value
    if (count_ > 0) SiftDown(0);
    return top;
  }
  void Clear() { count_ = 0; }

 private:
  static int DefaultCompare(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

  void SiftUp(int n) {
    T v = items_[n];
    while (n > 0) {
      int parent = n / 2;
      if (comparer_(v, items_[parent]) < 1) break;
      items_[n] = items_[parent];
      n = parent;
    }
    items_[n] = std::move(v);
  }
  void SiftDown(int n) {
    T v = items_[n];
    while (2 * n < count_) {
      int child = 2 * n;
      if (child + 1 < count_ && comparer_(items_[child + 1], items_[child]) > 0) ++child;
      if (comparer_(v, items_[child]) >= 0) break;
      items_[n] = items_[child];
      n = child;
    }
    items_[n] = std::move(v);
  }

  Comparer comparer_;
  std::vector<T> items_;
  int count_ = 0;
};

}  // namespace Kestra
