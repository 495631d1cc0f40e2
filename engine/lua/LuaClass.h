#pragma once
// The class binder: templates over the C API that expose a native class to one state, written in a binding
// file beside the class (XxxBinding.cpp):
//
//   LuaClass<Velk::LuaManager>(L, "Velk.LuaManager")
//       .Base<engine::ScriptBehaviour>()           // bases first: their members are copied in
//       .Method("DoFile", &Velk::LuaManager::DoFile)
//       .Method("Add", &Foo::AddInt).Method("Add", &Foo::AddVec)   // overloads: by count, then kind
//       .Property("Name", &Foo::name, &Foo::set_name)
//       .StaticMethod("Singleton", &Foo::Singleton)
//       .StaticProperty("Scale", &Foo::GetScale, &Foo::SetScale);
//   LuaEnum<Foo::Kind>(L, "Velk.Foo.Kind").Value("A", Foo::Kind::A);
//
// .Doc("...") after a member (or right after the constructor, for the class) gives it the one line that the
// generated reference shows; .WarnNil() after a method makes a nil object argument log a warning with the
// script's location (for calls whose nil is silently nothing, where a mistake would otherwise go unseen).
//
// Each bound function checks its arguments, calls, and pushes its results. Every native call runs inside a
// catch block; a failure becomes a Lua error only after that block ended, so no C++ destructor is skipped.
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/lua/LuaApi.h"
#include "engine/lua/LuaValue.h"

namespace engine {

namespace lua_detail {

constexpr size_t kMaxErrorText = 480;

// Raises a Lua error with the text, prefixed with the bound function's name (upvalue 1).
[[noreturn]] int RaiseNative(lua_State* L, const char* text);
void CopyErrorText(char* out, const char* in);

// Runs body (a captureless callable) and converts a C++ exception to a Lua error after the catch block.
template <class Body>
inline int Guard(lua_State* L, Body body) {
  char err[kMaxErrorText];
  try {
    return body(L);
  } catch (const std::exception& e) {
    CopyErrorText(err, e.what());
  } catch (...) {
    CopyErrorText(err, "unknown native exception");
  }
  RaiseNative(L, err);
}

template <class Fn>
struct FnTraits;
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)> {
  using Self = C;
  using Ret = R;
  using Args = std::tuple<A...>;
  static constexpr bool kMember = true;
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Self = void;
  using Ret = R;
  using Args = std::tuple<A...>;
  static constexpr bool kMember = false;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class Tuple>
struct TupleTail {
  using type = std::tuple<>;
};
template <class H, class... T>
struct TupleTail<std::tuple<H, T...>> {
  using type = std::tuple<T...>;
};

template <class T>
struct SelfOf {
  using type = std::remove_cv_t<std::remove_pointer_t<Bare<T>>>;
};

template <class Tuple, size_t... I>
Tuple ReadArgs([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
  return Tuple{LuaValue<std::tuple_element_t<I, Tuple>>::Check(L, first + static_cast<int>(I))...};
}

template <class... A>
struct ArgList {
  using Values = std::tuple<Bare<A>...>;
  static Values Read(lua_State* L, int first) {
    return ReadArgs<Values>(L, first, std::index_sequence_for<A...>{});
  }
  template <size_t... I>
  static bool MatchAt([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
    return (LuaValue<Bare<A>>::Is(L, first + static_cast<int>(I)) && ...);
  }
  static bool Match(lua_State* L, int first) {
    return lua_gettop(L) == first - 1 + static_cast<int>(sizeof...(A)) &&
           MatchAt(L, first, std::index_sequence_for<A...>{});
  }
};
// Whether a parameter takes an engine or plain object (nil reads as a null pointer).
template <class T>
struct IsObjectParam : std::false_type {};
template <class T>
struct IsObjectParam<T*> : std::is_class<T> {};
template <class T>
struct IsObjectParam<Ref<T>> : std::true_type {};
template <class T>
struct IsObjectParam<std::shared_ptr<T>> : std::true_type {};

// The stack positions (as bits) of the object parameters of a function whose first Lua argument is at first.
template <class Tuple, size_t... I>
constexpr uint32_t ObjectArgMask(int first, std::index_sequence<I...>) {
  return ((IsObjectParam<Bare<std::tuple_element_t<I, Tuple>>>::value && first + I < 32 ? 1u << (first + I) : 0u) |
          ... | 0u);
}

template <class Tuple>
struct ArgsOf;
template <class... A>
struct ArgsOf<std::tuple<A...>> {
  using type = ArgList<A...>;
};

template <class R, class F>
int PushResult(lua_State* L, F&& call) {
  if constexpr (std::is_void_v<R>) {
    call();
    return 0;
  } else {
    LuaValue<Bare<R>>::Push(L, call());
    return 1;
  }
}

template <class Fn>
Fn UpvalueFn(lua_State* L) {
  Fn fn;
  std::memcpy(static_cast<void*>(&fn), lua_touserdata(L, lua_upvalueindex(2)), sizeof(Fn));
  return fn;
}

template <class Tr, bool kMember>
struct SelfFor {
  using type = typename Tr::Self;
};
template <class Tr>
struct SelfFor<Tr, false> {
  using type = typename SelfOf<std::tuple_element_t<0, typename Tr::Args>>::type;
};

// Kinds of thunk: a member function, a free function whose first parameter is the object (an extension
// method), and a free function (static).
enum class Kind { Member, Extension, Static };

template <class Fn, Kind K, auto Static = nullptr>
struct Thunk {
  using Tr = FnTraits<Fn>;
  using R = typename Tr::Ret;
  using Args = std::conditional_t<K == Kind::Extension, typename TupleTail<typename Tr::Args>::type,
                                  typename Tr::Args>;
  using List = typename ArgsOf<Args>::type;
  static constexpr int kFirst = K == Kind::Static ? 1 : 2;
  static constexpr uint32_t kObjectArgs =
      ObjectArgMask<Args>(kFirst, std::make_index_sequence<std::tuple_size_v<Args>>{});
  static std::string Signature() { return LuaSignature<R, Args>::Get(); }

  static int Body(lua_State* L) {
    Fn fn;
    if constexpr (std::is_same_v<decltype(Static), std::nullptr_t>)
      fn = UpvalueFn<Fn>(L);
    else
      fn = Static;
    if constexpr (K == Kind::Member) {
      auto* self = LuaCheckPtr<typename Tr::Self>(L, 1, true);
      auto args = List::Read(L, kFirst);
      return PushResult<R>(L, [&]() -> decltype(auto) {
        return std::apply([&](auto&... a) -> decltype(auto) { return (self->*fn)(a...); }, args);
      });
    } else if constexpr (K == Kind::Extension) {
      using P0 = std::tuple_element_t<0, typename Tr::Args>;
      using C = typename SelfOf<P0>::type;
      C* self = LuaCheckPtr<C>(L, 1, true);
      auto args = List::Read(L, kFirst);
      return PushResult<R>(L, [&]() -> decltype(auto) {
        return std::apply(
            [&](auto&... a) -> decltype(auto) {
              if constexpr (std::is_pointer_v<Bare<P0>>)
                return fn(self, a...);
              else
                return fn(*self, a...);
            },
            args);
      });
    } else {
      auto args = List::Read(L, kFirst);
      return PushResult<R>(L, [&]() -> decltype(auto) { return std::apply(fn, args); });
    }
  }
  static int Call(lua_State* L) {
    return Guard(L, [](lua_State* s) { return Body(s); });
  }
  static bool Match(lua_State* L) {
    if constexpr (K != Kind::Static) {
      LuaBox* b = LuaToBox(L, 1);
      using C = typename SelfFor<Tr, K == Kind::Member>::type;
      if (!b || !LuaClassIsA(b->cls, &LuaClassOf<C>())) return false;
    }
    return List::Match(L, kFirst);
  }
};

template <class C, class M>
struct FieldThunk {
  static int Get(lua_State* L) {
    return Guard(L, [](lua_State* s) {
      M C::*field = UpvalueFn<M C::*>(s);
      C* self = LuaCheckPtr<C>(s, 1, true);
      LuaValue<M>::Push(s, self->*field);
      return 1;
    });
  }
  static int Set(lua_State* L) {
    return Guard(L, [](lua_State* s) {
      M C::*field = UpvalueFn<M C::*>(s);
      C* self = LuaCheckPtr<C>(s, 1, true);
      self->*field = LuaValue<M>::Check(s, 2);
      return 0;
    });
  }
};

// One overload waiting to be written: its thunk, the bytes of the bound function, its matcher, its
// signature (for the error when no overload matches), the positions of its object arguments, and whether a
// nil there is warned about.
struct Overload {
  lua_CFunction fn;
  std::string bytes;
  bool (*match)(lua_State*);
  LuaDescribeFn describe = nullptr;
  uint32_t objectArgs = 0;
  bool warnNil = false;
};

template <class Th>
Overload MakeOverload(std::string bytes, bool withMatch) {
  return {&Th::Call, std::move(bytes), withMatch ? &Th::Match : nullptr, &Th::Signature, Th::kObjectArgs};
}

// Pushes a closure over fn with upvalues (qualified name, function bytes); one marked WarnNil goes through
// the nil check first.
void PushThunk(lua_State* L, const std::string& qualified, const Overload& o);
// Writes the overloads of one name into the table at tableIdx (a dispatcher when there are several);
// first is the stack position of the first argument after the object (2 for methods, 1 for functions).
void WriteOverloads(lua_State* L, int tableIdx, const std::string& qualified, const std::string& name,
                    const std::vector<Overload>& overloads, int first);

// Builds or finds the metatable of cls in this state and pushes it (and the class table at path).
void PushClassMeta(lua_State* L, const LuaClassInfo* cls);
// Pushes the table at the dotted global path, creating missing tables.
void PushPath(lua_State* L, const std::string& path);
// Copies the members of base's metatable tables into cls's (entries cls already has are kept).
void InheritMembers(lua_State* L, const LuaClassInfo* cls, const LuaClassInfo* base);
// Pushes one of the member tables of the class ("methods", "getters", "setters") or of the class table
// ("statics", "sgetters", "ssetters").
void PushMemberTable(lua_State* L, const LuaClassInfo* cls, const char* which);

template <class Fn>
std::string FnBytes(Fn fn) {
  std::string s(sizeof(Fn), '\0');
  std::memcpy(s.data(), static_cast<const void*>(&fn), sizeof(Fn));
  return s;
}

}  // namespace lua_detail

template <class T>
class LuaClass {
 public:
  LuaClass(lua_State* L, std::string luaName) : L_(L), top_(lua_gettop(L)) {
    LuaClassInfo& info = LuaClassOf<T>();
    info.name = std::move(luaName);
    info.engineObject = std::is_base_of_v<Object, T>;
    LuaRegisterDynamicClass(typeid(T), &info);
    lua_detail::PushClassMeta(L_, &info);
    lua_settop(L_, top_);
    if (LuaApiRecord* record = LuaApiRecord::Current()) {
      record_ = &record->Class(info.name);
      record_->info = &info;
    }
  }
  ~LuaClass() {
    Flush();
    lua_settop(L_, top_);
  }
  LuaClass(const LuaClass&) = delete;
  LuaClass& operator=(const LuaClass&) = delete;

  template <class B>
  LuaClass& Base() {
    static_assert(std::is_base_of_v<B, T>);
    LuaClassInfo& info = LuaClassOf<T>();
    info.base = &LuaClassOf<B>();
    info.upcast = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    lua_detail::InheritMembers(L_, &info, info.base);
    return *this;
  }

  // A member function, or a free function taking the object (T* or T&) first.
  template <class Fn>
  LuaClass& Method(const std::string& name, Fn fn) {
    using Tr = lua_detail::FnTraits<Fn>;
    constexpr auto K = Tr::kMember ? lua_detail::Kind::Member : lua_detail::Kind::Extension;
    Add(methods_, name, lua_detail::MakeOverload<lua_detail::Thunk<Fn, K>>(lua_detail::FnBytes(fn), true));
    return *this;
  }
  // The same with the function as a template argument (Method<&Foo::Add>("Add")): the thunk calls it
  // directly, which saves a read on every call of a hot method.
  template <auto Fn>
  LuaClass& Method(const std::string& name) {
    using F = decltype(Fn);
    using Tr = lua_detail::FnTraits<F>;
    constexpr auto K = Tr::kMember ? lua_detail::Kind::Member : lua_detail::Kind::Extension;
    Add(methods_, name, lua_detail::MakeOverload<lua_detail::Thunk<F, K, Fn>>(lua_detail::FnBytes(Fn), true));
    return *this;
  }
  template <class Fn>
  LuaClass& StaticMethod(const std::string& name, Fn fn) {
    using Th = lua_detail::Thunk<Fn, lua_detail::Kind::Static>;
    Add(statics_, name, lua_detail::MakeOverload<Th>(lua_detail::FnBytes(fn), true));
    return *this;
  }
  // A getter (member or extension function with no further argument) and an optional setter.
  template <class G>
  LuaClass& Property(const std::string& name, G getter) {
    Flush1("getters", name, MakeMember(getter));
    NoteValue(LuaApiMember::Kind::Property, name, &ResultType<G>, false);
    return *this;
  }
  template <class G, class S>
  LuaClass& Property(const std::string& name, G getter, S setter) {
    Flush1("getters", name, MakeMember(getter));
    Flush1("setters", name, MakeMember(setter));
    NoteValue(LuaApiMember::Kind::Property, name, &ResultType<G>, true);
    return *this;
  }
  // A data member, read and written directly.
  template <class M>
  LuaClass& Field(const std::string& name, M T::*field) {
    using Th = lua_detail::FieldThunk<T, M>;
    Flush1("getters", name, {&Th::Get, lua_detail::FnBytes(field), nullptr});
    Flush1("setters", name, {&Th::Set, lua_detail::FnBytes(field), nullptr});
    NoteValue(LuaApiMember::Kind::Property, name, &LuaTypeName<M>::Get, true);
    return *this;
  }
  template <class G>
  LuaClass& StaticProperty(const std::string& name, G getter) {
    Flush1("sgetters", name, MakeStatic(getter));
    NoteValue(LuaApiMember::Kind::StaticProperty, name, &ResultType<G>, false);
    return *this;
  }
  template <class G, class S>
  LuaClass& StaticProperty(const std::string& name, G getter, S setter) {
    Flush1("sgetters", name, MakeStatic(getter));
    Flush1("ssetters", name, MakeStatic(setter));
    NoteValue(LuaApiMember::Kind::StaticProperty, name, &ResultType<G>, true);
    return *this;
  }
  // A hand-written lua_CFunction as a method or static function (benchmarks and special cases).
  LuaClass& RawMethod(const std::string& name, lua_CFunction fn) {
    return Raw("methods", LuaApiMember::Kind::Method, name, fn);
  }
  LuaClass& RawStatic(const std::string& name, lua_CFunction fn) {
    return Raw("statics", LuaApiMember::Kind::Function, name, fn);
  }

  // The one-line description of the member bound last, or of the class when none is bound yet.
  LuaClass& Doc(const char* text) {
    if (record_) (last_ ? last_->doc : record_->doc) = text;
    return *this;
  }
  // A nil given for an object argument of the method or function bound last logs a warning that names the
  // call and the script's location; the call then goes on as before.
  LuaClass& WarnNil() {
    if (lastList_ && !lastList_->empty()) lastList_->back().second.back().warnNil = true;
    return *this;
  }

 private:
  using List = std::vector<std::pair<std::string, std::vector<lua_detail::Overload>>>;
  void Add(List& list, const std::string& name, lua_detail::Overload o) {
    if (record_) {
      auto kind = &list == &methods_ ? LuaApiMember::Kind::Method : LuaApiMember::Kind::Function;
      last_ = &record_->Member(kind, name);
      bool known = false;
      for (LuaDescribeFn d : last_->overloads) known = known || d == o.describe;
      if (!known) last_->overloads.push_back(o.describe);
    }
    lastList_ = &list;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->first == name) {
        it->second.push_back(std::move(o));
        // The entry just added is the one WarnNil marks: keep it last.
        std::rotate(it, it + 1, list.end());
        return;
      }
    list.push_back({name, {std::move(o)}});
  }
  template <class G>
  static std::string ResultType() {
    return LuaTypeName<lua_detail::Bare<typename lua_detail::FnTraits<G>::Ret>>::Get();
  }
  void NoteValue(LuaApiMember::Kind kind, const std::string& name, LuaDescribeFn type, bool writable) {
    lastList_ = nullptr;
    if (!record_) return;
    last_ = &record_->Member(kind, name);
    last_->type = type;
    last_->writable = writable;
  }
  template <class Fn>
  static lua_detail::Overload MakeMember(Fn fn) {
    using Tr = lua_detail::FnTraits<Fn>;
    constexpr auto K = Tr::kMember ? lua_detail::Kind::Member : lua_detail::Kind::Extension;
    return lua_detail::MakeOverload<lua_detail::Thunk<Fn, K>>(lua_detail::FnBytes(fn), false);
  }
  template <class Fn>
  static lua_detail::Overload MakeStatic(Fn fn) {
    return lua_detail::MakeOverload<lua_detail::Thunk<Fn, lua_detail::Kind::Static>>(lua_detail::FnBytes(fn), false);
  }
  std::string Qualified(const std::string& name) const { return LuaClassOf<T>().name + "." + name; }
  void Flush1(const char* which, const std::string& name, const lua_detail::Overload& o) {
    lua_detail::PushMemberTable(L_, &LuaClassOf<T>(), which);
    lua_detail::PushThunk(L_, Qualified(name), o);
    lua_setfield(L_, -2, name.c_str());
    lua_pop(L_, 1);
  }
  LuaClass& Raw(const char* which, LuaApiMember::Kind kind, const std::string& name, lua_CFunction fn) {
    lua_detail::PushMemberTable(L_, &LuaClassOf<T>(), which);
    lua_pushstring(L_, Qualified(name).c_str());
    lua_pushcclosure(L_, fn, 1);
    lua_setfield(L_, -2, name.c_str());
    lua_pop(L_, 1);
    lastList_ = nullptr;
    if (record_) {
      last_ = &record_->Member(kind, name);
      last_->raw = true;
    }
    return *this;
  }
  void Flush() {
    for (auto* pass : {&methods_, &statics_}) {
      lua_detail::PushMemberTable(L_, &LuaClassOf<T>(), pass == &methods_ ? "methods" : "statics");
      int t = lua_gettop(L_);
      for (auto& [name, overloads] : *pass)
        lua_detail::WriteOverloads(L_, t, Qualified(name), name, overloads, pass == &methods_ ? 2 : 1);
      lua_settop(L_, t - 1);
      pass->clear();
    }
  }

  lua_State* L_;
  int top_;
  List methods_, statics_;
  List* lastList_ = nullptr;  // the list that the last Method or StaticMethod added to
  LuaApiClass* record_ = nullptr;
  LuaApiMember* last_ = nullptr;
};

// An enumeration as a table of its names and integer values at a dotted global path.
template <class E>
class LuaEnum {
 public:
  LuaEnum(lua_State* L, const std::string& path) : L_(L), top_(lua_gettop(L)) {
    lua_detail::PushPath(L, path);
    LuaEnumPathOf<E>() = path;
    if (LuaApiRecord* record = LuaApiRecord::Current()) record_ = &record->Enum(path);
  }
  ~LuaEnum() { lua_settop(L_, top_); }
  LuaEnum(const LuaEnum&) = delete;
  LuaEnum& operator=(const LuaEnum&) = delete;
  LuaEnum& Value(const char* name, E v) {
    LuaValue<E>::Push(L_, v);
    lua_setfield(L_, top_ + 1, name);
    if (record_) {
      bool known = false;
      for (auto& [n, value] : record_->values) known = known || n == name;
      if (!known) record_->values.emplace_back(name, static_cast<long long>(v));
    }
    return *this;
  }
  LuaEnum& Doc(const char* text) {
    if (record_) record_->doc = text;
    return *this;
  }

 private:
  lua_State* L_;
  int top_;
  LuaApiEnum* record_ = nullptr;
};

}  // namespace engine
