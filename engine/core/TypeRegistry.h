#pragma once
// Every component and asset type known by its full name ("Velk.GameBoot"): its base, a factory, its
// serialised fields and the method and member names that reflection-style lookups ask for. Types register
// with KESTRA_REGISTER_TYPE in their own source file, when the library's registration call runs
// (engine/core/Registration.h).
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registration.h"

namespace engine {

class FieldReader;
class FieldWriter;

struct FieldInfo {
  std::string name;
  // Sets the field of obj from a JSON value; false with a reason in the reader's error on a bad value.
  std::function<bool(Object& obj, const nlohmann::json& value, FieldReader& reader)> read;
  std::function<void(const Object& obj, nlohmann::json& out, FieldWriter& writer)> write;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::string baseName;
  std::type_index cppType = typeid(void);
  std::function<std::unique_ptr<Object>()> factory;  // empty for abstract types
  bool isComponent = false;
  uint32_t callbackMask = 0;
  std::vector<FieldInfo> fields;
  std::vector<std::string> methods;  // public method names, for reflection-style checks
  std::vector<std::string> members;  // public fields and properties

  bool IsSubclassOf(const TypeInfo* other) const;
  bool IsSubclassOf(const std::string& otherName) const;
  // Fields of this type and its bases, bases first.
  std::vector<const FieldInfo*> AllFields() const;
  const FieldInfo* FindField(const std::string& fieldName) const;
  bool HasMethod(const std::string& methodName) const;
  bool HasMember(const std::string& memberName) const;
  // The name after the last "." ("GameBoot").
  std::string SimpleName() const;
};

template <class T>
class TypeBuilder;

class TypeRegistry {
 public:
  static TypeRegistry& Get();

  const TypeInfo* Find(const std::string& name) const;
  const TypeInfo* FindByCpp(const std::type_index& t) const;
  template <class T>
  const TypeInfo* Of() const {
    return FindByCpp(typeid(T));
  }
  std::vector<const TypeInfo*> All() const;

  // Registers T under name; base is the registered name of its base type ("" for none).
  template <class T>
  TypeBuilder<T> Register(const std::string& name, const std::string& base);

  // Type-only entries (no C++ class here yet) carrying reflection names, such as platform classes.
  TypeInfo& RegisterNames(const std::string& name, std::vector<std::string> methods,
                          std::vector<std::string> members);

 private:
  TypeInfo& Add(const std::string& name, const std::string& base, std::type_index cpp);
  void ResolveBases() const;
  mutable std::recursive_mutex mutex_;
  std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byCpp_;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // A serialised field; its kind comes from FieldTraits of the member's type (engine/core/Serialization.h).
  template <class M>
  TypeBuilder& Field(const std::string& name, M T::*member);
  TypeBuilder& Methods(std::vector<std::string> names) {
    for (auto& n : names) info_.methods.push_back(std::move(n));
    return *this;
  }
  TypeBuilder& Members(std::vector<std::string> names) {
    for (auto& n : names) info_.members.push_back(std::move(n));
    return *this;
  }
  TypeInfo& info() { return info_; }

 private:
  TypeInfo& info_;
};

template <class T>
TypeBuilder<T> TypeRegistry::Register(const std::string& name, const std::string& base) {
  TypeInfo& info = Add(name, base, typeid(T));
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    info.factory = [] { return std::unique_ptr<Object>(new T()); };
  }
  info.isComponent = std::is_base_of_v<Component, T>;
  info.callbackMask = CallbackMaskOf<T>();
  return TypeBuilder<T>(info);
}

}  // namespace engine

// Registers a type from a source file:
//   KESTRA_REGISTER_TYPE(Velk::GameBoot, "Velk.GameBoot", "ScriptBehaviour") {
//     type.Field("bundleName", &Velk::GameBoot::bundleName);
//   }
#define KESTRA_CONCAT_INNER(a, b) a##b
#define KESTRA_CONCAT(a, b) KESTRA_CONCAT_INNER(a, b)
#define KESTRA_REGISTER_TYPE(Type, name, base)                                                      \
  static void KESTRA_CONCAT(kestraDescribe_, __LINE__)(::engine::TypeBuilder<Type> & type);         \
  KESTRA_REGISTRATION_STEP_NAMED(KESTRA_CONCAT(kestraRegisterType_, __LINE__)) {                    \
    ::engine::TypeBuilder<Type> builder = ::engine::TypeRegistry::Get().Register<Type>(name, base); \
    KESTRA_CONCAT(kestraDescribe_, __LINE__)(builder);                                              \
  }                                                                                                 \
  static void KESTRA_CONCAT(kestraDescribe_, __LINE__)([[maybe_unused]] ::engine::TypeBuilder<Type> & type)

#include "engine/core/Serialization.h"
