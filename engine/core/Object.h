#pragma once
// Every engine object carries a shared life token. A Ref<T> holds the object's pointer and the token; once
// the object is destroyed the token reads dead and every Ref reads as null: the engine's null test.
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

enum class HideFlags : uint32_t {
  None = 0,
  HideInHierarchy = 1,
  HideInInspector = 2,
  DontSaveInEditor = 4,
  NotEditable = 8,
  DontSaveInBuild = 16,
  DontUnloadUnusedAsset = 32,
  DontSave = 52,
  HideAndDontSave = 61,
};

// Eight bytes, counted in place and cut from slabs of their own, so the tokens of objects made one after
// another sit side by side: a pass over many Refs reads them as a stream, next to the objects themselves.
struct LifeToken {
  std::atomic<std::uint32_t> holders{1};
  bool alive = true;
};

// One holder of a life token: the object itself, each Ref and each script value that refers to it. Copies
// count; the token goes back to its slab when its last holder does.
class LifeHandle {
 public:
  LifeHandle() = default;
  LifeHandle(const LifeHandle& o) noexcept : t_(o.t_) {
    if (t_) t_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  LifeHandle(LifeHandle&& o) noexcept : t_(o.t_) { o.t_ = nullptr; }
  LifeHandle& operator=(LifeHandle o) noexcept {
    LifeToken* t = t_;
    t_ = o.t_;
    o.t_ = t;
    return *this;
  }
  ~LifeHandle() { reset(); }

  // A new token, alive, with this handle as its one holder.
  static LifeHandle Make();

  void reset() noexcept {
    if (t_ && t_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) Free(t_);
    t_ = nullptr;
  }
  LifeToken* get() const { return t_; }
  LifeToken* operator->() const { return t_; }
  explicit operator bool() const { return t_ != nullptr; }
  // How many handles share the token (0 for an empty handle).
  long use_count() const { return t_ ? static_cast<long>(t_->holders.load(std::memory_order_relaxed)) : 0; }
  friend bool operator==(const LifeHandle& a, const LifeHandle& b) { return a.t_ == b.t_; }

 private:
  static void Free(LifeToken* t) noexcept;
  LifeToken* t_ = nullptr;
};

// Raised when code dereferences a Ref whose object was destroyed (or that never held one).
class NullReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Object {
 public:
  Object();
  explicit Object(std::string name);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  int GetInstanceID() const { return instanceId_; }
  const std::string& name() const { return name_; }
  virtual void set_name(std::string n) { name_ = std::move(n); }
  HideFlags hideFlags = HideFlags::None;

  // The full registered type name ("Velk.GameBoot"); "Object" for unregistered types.
  const char* TypeName() const;
  const struct TypeInfo* GetType() const;

  bool IsAlive() const { return life_->alive; }
  const LifeHandle& life() const { return life_; }

  // Destroys the object at the end of the current frame (objects and components), or at once for assets.
  static void Destroy(Object* obj, float delaySeconds = 0.0f);
  static void DestroyImmediate(Object* obj);
  static void DontDestroyOnLoad(Object* obj);
  // Engine objects made and not yet freed (destroyed ones count until their memory goes).
  static long long LiveCount();

 protected:
  // Marks the object dead for every Ref; called by the owner just before it frees the object.
  void Kill() { life_->alive = false; }
  // Tears the object down; the default deletes assets. GameObject and Component override.
  virtual void DestroyNow();
  friend class Engine;

 private:
  LifeHandle life_;
  std::string name_;
  int instanceId_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) life_ = p->life();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.Raw()), life_(other.Token()) {}

  // The object, or nullptr once it was destroyed.
  T* Get() const { return (ptr_ && life_->alive) ? ptr_ : nullptr; }
  explicit operator bool() const { return ptr_ && life_->alive; }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }

  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }

  template <class U>
  Ref<U> As() const {
    if (!*this) return {};
    return Ref<U>(dynamic_cast<U*>(ptr_));
  }

  // Identity comparisons treat every dead or empty Ref as null.
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

  // For conversions and containers; does not test liveness.
  T* Raw() const { return ptr_; }
  const LifeHandle& Token() const { return life_; }

 private:
  T* Checked() const {
    if (!ptr_ || !life_->alive) [[unlikely]]
      ThrowNull();
    return ptr_;
  }
  [[noreturn]] static void ThrowNull() {
    throw NullReferenceError("The object of type has been destroyed but you are still trying to access it.");
  }
  T* ptr_ = nullptr;
  LifeHandle life_;
};

// The engine's null test for raw pointers that may point at a dead object (only valid while memory lives).
template <class T>
bool IsNull(const Ref<T>& r) {
  return !r;
}

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  size_t operator()(const engine::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.Raw()); }
};
