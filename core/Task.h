#pragma once
// A move-only parameterless callable for the scheduler's queues. A small callable that copies trivially
// (a lambda capturing pointers, references or numbers) lives inline and costs nothing to move or release;
// others live inline with their own move and destroy, or on the heap when they are large.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Kestra {

class Task {
 public:
  static constexpr size_t kInlineBytes = 32;

  Task() noexcept = default;
  Task(std::nullptr_t) noexcept {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Task> &&
                                              std::is_invocable_v<std::decay_t<F>&>>>
  Task(F&& f) {
    using D = std::decay_t<F>;
    if constexpr (std::is_constructible_v<bool, const D&>) {
      if (!static_cast<bool>(f)) return;  // an empty std::function or a null function pointer
    }
    if constexpr (FitsInline<D>()) {
      ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
      invoke_ = [](void* p) { (*static_cast<D*>(p))(); };
      if constexpr (!(std::is_trivially_copyable_v<D> && std::is_trivially_destructible_v<D>)) {
        manage_ = [](void* self, void* to) {
          D* d = static_cast<D*>(self);
          if (to) ::new (to) D(std::move(*d));
          d->~D();
        };
      }
    } else {
      D* heap = new D(std::forward<F>(f));
      std::memcpy(storage_, &heap, sizeof heap);
      invoke_ = [](void* p) {
        D* d;
        std::memcpy(&d, p, sizeof d);
        (*d)();
      };
      manage_ = [](void* self, void* to) {
        if (to) {
          std::memcpy(to, self, sizeof(D*));
          return;
        }
        D* d;
        std::memcpy(&d, self, sizeof d);
        delete d;
      };
    }
  }

  Task(Task&& o) noexcept { Take(o); }
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Reset();
      Take(o);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  // Only what manages a callable needs work here: a task that ran and was released, or a trivial one,
  // costs a test, so clearing a queue of them is one read of each.
  ~Task() {
    if (manage_) manage_(storage_, nullptr);
  }

  explicit operator bool() const noexcept { return invoke_ != nullptr; }
  void operator()() { invoke_(storage_); }
  void Reset() noexcept {
    Release();
    invoke_ = nullptr;
  }
  // Ends a callable that holds anything (the task is then empty) and stores nothing for a trivial one,
  // which is left as it was: for a queue that runs its tasks and clears them right after.
  void Release() noexcept {
    if (manage_) {
      manage_(storage_, nullptr);
      manage_ = nullptr;
      invoke_ = nullptr;
    }
  }

 private:
  template <class D>
  static constexpr bool FitsInline() {
    return sizeof(D) <= kInlineBytes && alignof(D) <= alignof(std::max_align_t) &&
           std::is_nothrow_move_constructible_v<D>;
  }
  void Take(Task& o) noexcept {
    invoke_ = o.invoke_;
    manage_ = o.manage_;
    if (manage_)
      manage_(o.storage_, storage_);
    else if (invoke_)
      std::memcpy(storage_, o.storage_, kInlineBytes);
    o.invoke_ = nullptr;
    o.manage_ = nullptr;
  }

  alignas(std::max_align_t) unsigned char storage_[kInlineBytes];
  void (*invoke_)(void*) = nullptr;
  // Moves the callable to `to` (and ends it at self), or with `to` null destroys it.
  void (*manage_)(void* self, void* to) = nullptr;
};

// The scheduler's queue: tasks appended in order, run in order and forgotten. Each task is released
// right after it ran, while it is still in the cache, so the queue then drops them all without visiting
// them again (a released task holds nothing its destructor would end).
class TaskList {
 public:
  TaskList() = default;
  TaskList(const TaskList&) = delete;
  TaskList& operator=(const TaskList&) = delete;
  ~TaskList() {
    clear();
    if (data_) std::allocator<Task>().deallocate(data_, capacity_);
  }

  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }
  void push_back(Task&& task) {
    if (size_ == capacity_) Grow();
    ::new (static_cast<void*>(data_ + size_)) Task(std::move(task));
    ++size_;
  }
  void swap(TaskList& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
  }
  void clear() noexcept {
    for (std::size_t i = 0; i < size_; ++i) data_[i].~Task();
    size_ = 0;
  }
  // Runs the tasks in order; onError is called inside the catch of a task that threw. A task must not
  // append to the list that runs it (its own storage could move): the scheduler runs a list it swapped
  // out, and posting goes to the other.
  template <class OnError>
  void RunAndForget(OnError&& onError) {
    for (std::size_t i = 0; i < size_; ++i) {
      try {
        data_[i]();
      } catch (...) {
        onError();
      }
      data_[i].Release();
    }
    size_ = 0;
  }

 private:
  void Grow() {
    const std::size_t capacity = capacity_ ? capacity_ * 2 : 16;
    Task* data = std::allocator<Task>().allocate(capacity);
    for (std::size_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(data + i)) Task(std::move(data_[i]));
      data_[i].~Task();
    }
    if (data_) std::allocator<Task>().deallocate(data_, capacity_);
    data_ = data;
    capacity_ = capacity;
  }

  Task* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace Kestra
