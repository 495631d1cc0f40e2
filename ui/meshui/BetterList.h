#pragma once
// The mesh UI's growable list: a plain storage array that grows by doubling and never shrinks on its own,
// so per-frame work can empty and refill it without allocating, and the storage itself can be handed to a
// consumer that takes arrays (the draw calls give their vertex, uv and colour storage to the mesh). A
// consumer of the storage reads only the first size() entries.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace Pellux {

template <class T>
class BetterList {
 public:
  using CompareFunc = int (*)(const T& left, const T& right);

  BetterList() = default;
  BetterList(const BetterList& other) { CopyFrom(other); }
  BetterList& operator=(const BetterList& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  BetterList(BetterList&&) noexcept = default;
  BetterList& operator=(BetterList&&) noexcept = default;

  // The items in use, at the start of the storage.
  int size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The length of the storage.
  int capacity() const { return capacity_; }
  // The storage itself (null until the first growth): only the first size() entries are items.
  T* buffer() { return buffer_.get(); }
  const T* buffer() const { return buffer_.get(); }

  // Bounded by size(): an index outside 0 to size() - 1 throws, so leftovers past the items are never read
  // or written through the list.
  T& operator[](int i) {
    Check(i);
    return buffer_[static_cast<size_t>(i)];
  }
  const T& operator[](int i) const {
    Check(i);
    return buffer_[static_cast<size_t>(i)];
  }

  // item may be one of the list's own items (list.Add(list[0])): growing keeps it alive.
  void Add(const T& item) {
    if (!buffer_ || size_ == capacity_) {
      T copy = item;
      AllocateMore(0);
      buffer_[static_cast<size_t>(size_++)] = std::move(copy);
      return;
    }
    buffer_[static_cast<size_t>(size_++)] = item;
  }

  // An index inside 0 to size() - 1 moves the items from there up by one; any other index appends.
  void Insert(int index, const T& item_) {
    T item = item_;
    if (!buffer_ || size_ == capacity_) AllocateMore(0);
    if (index >= 0 && index < size_) {
      for (int i = size_; i > index; --i) buffer_[static_cast<size_t>(i)] = std::move(buffer_[static_cast<size_t>(i - 1)]);
      buffer_[static_cast<size_t>(index)] = item;
      ++size_;
    } else {
      buffer_[static_cast<size_t>(size_++)] = item;
    }
  }

  // Growing counts slots that keep whatever they held; shrinking only lowers size(). A negative size
  // counts as 0.
  void Resize(int targetSize) {
    if (targetSize < 0) targetSize = 0;
    if (targetSize > size_) AllocateMore(targetSize);
    size_ = targetSize;
  }

  // targetSize 0: twice the capacity, at least 32. Above 0: doubles from the capacity (16 without storage)
  // at least once until it reaches targetSize, unless the storage already holds that many.
  void AllocateMore(int targetSize) {
    int newCapacity;
    if (targetSize <= 0) {
      newCapacity = buffer_ ? std::max(capacity_ * 2, 32) : 32;
    } else {
      if (buffer_ && capacity_ >= targetSize) return;
      newCapacity = buffer_ ? capacity_ : 16;
      do {
        newCapacity *= 2;
      } while (newCapacity < targetSize);
    }
    std::unique_ptr<T[]> grown(new T[static_cast<size_t>(newCapacity)]());
    if (buffer_ && size_ > 0)
      for (int i = 0; i < capacity_; ++i) grown[static_cast<size_t>(i)] = std::move(buffer_[static_cast<size_t>(i)]);
    buffer_ = std::move(grown);
    capacity_ = newCapacity;
  }

  // Keeps the storage and its contents.
  void Clear() { size_ = 0; }
  // Drops the storage.
  void Release() {
    size_ = 0;
    buffer_.reset();
    capacity_ = 0;
  }
  // Fits the storage to the items: none for an empty list.
  void Trim() {
    if (size_ <= 0) {
      Release();
      return;
    }
    if (size_ < capacity_) {
      std::unique_ptr<T[]> fit(new T[static_cast<size_t>(size_)]());
      for (int i = 0; i < size_; ++i) fit[static_cast<size_t>(i)] = std::move(buffer_[static_cast<size_t>(i)]);
      buffer_ = std::move(fit);
      capacity_ = size_;
    }
  }
  // Trims, then gives the storage itself (null for an empty list), which the list keeps.
  T* ToArray() {
    Trim();
    return buffer_.get();
  }

  int IndexOf(const T& item) const {
    for (int i = 0; i < size_; ++i)
      if (buffer_[static_cast<size_t>(i)] == item) return i;
    return -1;
  }
  bool Contains(const T& item) const { return IndexOf(item) >= 0; }

  // The first equal item; the later ones move down and the freed last slot takes the default value.
  bool Remove(const T& item) {
    int i = IndexOf(item);
    if (i < 0) return false;
    RemoveAt(i);
    return true;
  }
  void RemoveAt(int index) {
    if (!buffer_ || index < 0 || index >= size_) return;
    --size_;
    for (int i = index; i < size_; ++i) buffer_[static_cast<size_t>(i)] = std::move(buffer_[static_cast<size_t>(i + 1)]);
    buffer_[static_cast<size_t>(size_)] = T();
  }
  // The last item (its slot takes the default value), or the default value for an empty list.
  T Pop() {
    if (!buffer_ || size_ == 0) return T();
    --size_;
    T item = std::move(buffer_[static_cast<size_t>(size_)]);
    buffer_[static_cast<size_t>(size_)] = T();
    return item;
  }

  // A stable exchange sort over neighbouring pairs: equal items keep their order. Each pass starts one
  // place before the first pair it did not have to swap in the pass before.
  template <class Compare>
  void Sort(Compare comparer) {
    if (size_ < 2) return;
    int start = 0;
    bool changed = true;
    while (changed) {
      changed = false;
      for (int j = start; j < size_ - 1; ++j) {
        T& a = buffer_[static_cast<size_t>(j)];
        T& b = buffer_[static_cast<size_t>(j + 1)];
        if (comparer(a, b) > 0) {
          std::swap(a, b);
          changed = true;
        } else if (!changed) {
          start = j == 0 ? 0 : j - 1;
        }
      }
    }
  }

  // Walks the items from index 0 while the index is below size(), reading the list at every step, so
  // changes made during the walk show.
  template <class L, class V>
  class Walker {
   public:
    Walker(L* list, int i) : list_(list), i_(i) {}
    V& operator*() const { return list_->buffer_[static_cast<size_t>(i_)]; }
    Walker& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Walker&) const { return list_->buffer_ && i_ < list_->size_; }

   private:
    L* list_;
    int i_;
  };
  Walker<BetterList, T> begin() { return {this, 0}; }
  Walker<BetterList, T> end() { return {this, 0}; }
  Walker<const BetterList, const T> begin() const { return {this, 0}; }
  Walker<const BetterList, const T> end() const { return {this, 0}; }

 private:
  void Check(int i) const {
    if (i < 0 || i >= size_)
      throw std::out_of_range("BetterList index " + std::to_string(i) + " outside the " + std::to_string(size_) +
                              " items");
  }
  void CopyFrom(const BetterList& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    buffer_.reset();
    if (other.buffer_) {
      buffer_.reset(new T[static_cast<size_t>(capacity_)]());
      for (int i = 0; i < capacity_; ++i) buffer_[static_cast<size_t>(i)] = other.buffer_[static_cast<size_t>(i)];
    }
  }

  std::unique_ptr<T[]> buffer_;
  int size_ = 0;
  int capacity_ = 0;
};

}  // namespace Pellux
