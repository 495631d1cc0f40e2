/*
 * Keeps one TypeInfo per registered name and answers lookups by name or by C++ type. Registration
 * stores a base only as a name; the lookups turn those names into pointers, so types may register
 * in any order. The TypeInfo queries first call Find on their own name for that effect, then walk
 * the base pointers. The end of the file resolves the object references a FieldReader has put off,
 * and registers the engine's own types.
 */
#include "engine/core/TypeRegistry.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::Add(const std::string& name, const std::string& base, std::type_index cpp) {
  std::lock_guard lock(mutex_);
  // An entry already made under this name is reused, so names added earlier by RegisterNames stay.
  // Entries sit behind unique_ptr, which keeps the returned reference valid as the map grows.
  auto& slot = byName_[name];
  if (!slot) slot = std::make_unique<TypeInfo>();
  slot->name = name;
  slot->baseName = base;
  // Cleared so that the next lookup resolves it again from the new baseName.
  slot->base = nullptr;
  slot->cppType = cpp;
  if (cpp != typeid(void)) byCpp_[cpp] = slot.get();
  return *slot;
}

TypeInfo& TypeRegistry::RegisterNames(const std::string& name, std::vector<std::string> methods,
                                      std::vector<std::string> members) {
  std::lock_guard lock(mutex_);
  auto& slot = byName_[name];
  if (!slot) {
    slot = std::make_unique<TypeInfo>();
    slot->name = name;
  }
  for (auto& m : methods) slot->methods.push_back(std::move(m));
  for (auto& m : members) slot->members.push_back(std::move(m));
  return *slot;
}

// The caller must hold mutex_. A base not registered yet stays null and is tried again at the next
// lookup; a type naming itself as base is skipped, since walking the chain would not end.
void TypeRegistry::ResolveBases() const {
  for (auto& [name, info] : byName_) {
    if (!info->base && !info->baseName.empty()) {
      auto it = byName_.find(info->baseName);
      if (it != byName_.end() && it->second.get() != info.get()) info->base = it->second.get();
    }
  }
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = byName_.find(name);
  if (it == byName_.end()) return nullptr;
  ResolveBases();
  return it->second.get();
}

const TypeInfo* TypeRegistry::FindByCpp(const std::type_index& t) const {
  std::lock_guard lock(mutex_);
  auto it = byCpp_.find(t);
  if (it == byCpp_.end()) return nullptr;
  // Goes over the whole map only while this type's own base is still open, so repeated lookups by
  // C++ type stay cheap.
  if (!it->second->base && !it->second->baseName.empty()) ResolveBases();
  return it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::lock_guard lock(mutex_);
  ResolveBases();
  std::vector<const TypeInfo*> out;
  for (auto& [n, info] : byName_) out.push_back(info.get());
  return out;
}

bool TypeInfo::IsSubclassOf(const TypeInfo* other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == other) return true;
  return false;
}

bool TypeInfo::IsSubclassOf(const std::string& otherName) const {
  TypeRegistry::Get().Find(name);  // resolves bases
  for (const TypeInfo* t = this; t; t = t->base)
    if (t->name == otherName) return true;
  return false;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
  std::vector<const TypeInfo*> chain;
  // Called for its side effect of resolving bases; the result is not needed.
  TypeRegistry::Get().Find(name);
  for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
  std::vector<const FieldInfo*> out;
  // The chain was gathered from this type upwards, so walking it in reverse puts the fields of the
  // topmost base first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (auto& f : (*it)->fields) out.push_back(&f);
  return out;
}

// With bases first, a name used in both a base and a derived type yields the base's field.
const FieldInfo* TypeInfo::FindField(const std::string& fieldName) const {
  for (const FieldInfo* f : AllFields())
    if (f->name == fieldName) return f;
  return nullptr;
}

bool TypeInfo::HasMethod(const std::string& methodName) const {
  TypeRegistry::Get().Find(name);
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& m : t->methods)
      if (m == methodName) return true;
  return false;
}

bool TypeInfo::HasMember(const std::string& memberName) const {
  TypeRegistry::Get().Find(name);
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& m : t->members)
      if (m == memberName) return true;
  return false;
}

std::string TypeInfo::SimpleName() const {
  auto pos = name.rfind('.');
  return pos == std::string::npos ? name : name.substr(pos + 1);
}

std::vector<std::string> FieldReader::Resolve(const std::function<std::string(long long tag)>& contextOf) {
  std::vector<std::string> errors;
  for (auto& p : pending_) {
    // A tag of 0 or more asks contextOf for the error's prefix, if one was given; otherwise the
    // text stored with the reference is used.
    auto where = [&] { return p.tag >= 0 && contextOf ? contextOf(p.tag) : p.where; };
    Object* o = Lookup(p.id);
    if (!o) {
      errors.push_back(where() + "no object with local id " + std::to_string(p.id));
      continue;
    }
    // A failed assign is reported and the loop goes on, so one call gathers the errors of all
    // pending references.
    if (!p.assign(o)) errors.push_back(where() + "local id " + std::to_string(p.id) + " has the wrong type");
  }
  pending_.clear();
  return errors;
}

// The engine's own types.
KESTRA_REGISTER_TYPE(Component, "Component", "Object") {}
KESTRA_REGISTER_TYPE(Behaviour, "Behaviour", "Component") {}
// These names reach derived types too, since HasMethod walks the bases: it finds StartCoroutine on
// any type registered under ScriptBehaviour.
KESTRA_REGISTER_TYPE(ScriptBehaviour, "ScriptBehaviour", "Behaviour") {
  type.Methods({"StartCoroutine", "StopCoroutine", "StopAllCoroutines"});
}
// Adds names for HasMember only; no serialised field is registered here, so AllFields gains
// nothing from it.
KESTRA_REGISTER_TYPE(Transform, "Transform", "Component") {
  type.Members({"position", "localPosition", "rotation", "localRotation", "localScale", "parent"});
}
KESTRA_REGISTER_TYPE(GameObject, "GameObject", "Object") {
  type.Methods({"SetActive", "GetComponent", "AddComponent"});
}

}  // namespace engine
