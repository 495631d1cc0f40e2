/*
 * Keeps a map from key to typed value and moves the values between the tool's code, XML text and
 * the tool's callbacks. AddProperty fixes a property's type from its default value; SetData and
 * ReadProperty then change only the value and turn away one that does not fit. They set one dirty
 * flag shared by the whole set, which Update turns into a single notification however many
 * properties changed. A property has to be added before it is read or written, since nothing else
 * creates records.
 */
#include "world/EditorSceneObjDataHolder.h"

#include <charconv>
#include <exception>

#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"

namespace Velk {
namespace {

const char* kMissing = "EditorSceneObjDataHolder::getData error,data not exist with key!key=";

// An empty callback is skipped. An exception derived from std::exception is logged and goes no
// further, so it does not break the caller's frame; anything else thrown still passes through.
void Call(const DorvFramework::NoneParamCallBack& f) {
  if (!f) return;
  try {
    f();
  } catch (const std::exception& e) {
    engine::Debug::LogException(e);
  }
}

// The whole text as a decimal integer.
bool ParseInt(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  // from_chars stops at the first character that does not fit, so the end check is what turns
  // "12a" away. Leading blanks, a plus sign and numbers too large for an int fail as well. After a
  // failure out may still have been written ("12a" leaves 12), so callers must use it only on
  // true.
  return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

// The case numbers are the positions of the alternatives in EditorValue, here and in ValueToText;
// reordering the variant means changing both switches.
EditorValueType EditorValueType::Of(const EditorValue& v) {
  switch (v.index()) {
    case 0: return {Kind::Int, {}};
    case 1: return {Kind::String, {}};
    case 2: return {Kind::Bool, {}};
    default: return {Kind::Enum, std::get<EditorEnumValue>(v).type};
  }
}

std::string EditorValueType::Name() const {
  switch (kind) {
    case Kind::Int: return "int";
    case Kind::String: return "string";
    case Kind::Bool: return "bool";
    case Kind::Enum: return enumName;
  }
  return {};
}

void EditorSceneObjDataHolder::Init(SceneEditorObj type, DorvFramework::NoneParamCallBack notify,
                                    DorvFramework::NoneParamCallBack onGui,
                                    DorvFramework::NoneParamCallBack onEnableGui) {
  type_ = type;
  dataChangeNotify_ = std::move(notify);
  onGuiDel_ = std::move(onGui);
  onEnableGuiDel_ = std::move(onEnableGui);
}

bool EditorSceneObjDataHolder::AddProperty(const std::string& key, const std::string& showName,
                                           const EditorValue& defaultValue, GuiType guiType) {
  if (data_.count(key)) {
    engine::Debug::LogError("Add same property in EditorSceneObjDataHolder!!!key=" + key);
    return false;
  }
  data_[key] = Data{key, showName, EditorValueType::Of(defaultValue), defaultValue, guiType};
  // A new property counts as a change, so the next Update notifies even if no value is set
  // afterwards.
  dirty_ = true;
  return true;
}

EditorSceneObjDataHolder::Data* EditorSceneObjDataHolder::Find(const std::string& key) {
  auto it = data_.find(key);
  return it == data_.end() ? nullptr : &it->second;
}

const EditorSceneObjDataHolder::Data* EditorSceneObjDataHolder::Find(const std::string& key) const {
  auto it = data_.find(key);
  return it == data_.end() ? nullptr : &it->second;
}

EditorSceneObjDataHolder::Data* EditorSceneObjDataHolder::FindLogged(const std::string& key) {
  Data* d = Find(key);
  if (!d) engine::Debug::LogError(kMissing + key);
  return d;
}

template <class T>
T EditorSceneObjDataHolder::Get(const std::string& key) const {
  const Data* d = Find(key);
  // A missing key gives the empty value without a log entry, unlike SetData and GetDisplayName.
  // The type must match exactly: GetInt on a truth value or an enumeration logs an error and
  // returns 0 instead of converting.
  if (!d) return T{};
  if (const T* v = std::get_if<T>(&d->data)) return *v;
  engine::Debug::LogError("EditorSceneObjDataHolder::GetData<> error!type not fill!key=" + key +
                          ",data type=" + d->type.Name());
  return T{};
}

void EditorSceneObjDataHolder::SetData(const std::string& key, const EditorValue& value) {
  Data* d = FindLogged(key);
  if (!d) return;
  // Setting the value already held does not mark the set dirty. Values of different types never
  // compare equal, so a wrong type still reaches the check below: int 1 does not equal true.
  if (d->data == value) return;
  EditorValueType t = EditorValueType::Of(value);
  // For enumerations the name is compared too, so a value of another enumeration is refused even
  // when its number would fit.
  if (!(t == d->type)) {
    engine::Debug::LogError("EditorSceneObjDataHolder::SetData error!type not fixed!data type=" + d->type.Name() +
                            ",value type=" + t.Name());
    return;
  }
  d->data = value;
  dirty_ = true;
}

int EditorSceneObjDataHolder::GetInt(const std::string& key) const { return Get<int>(key); }

std::string EditorSceneObjDataHolder::GetString(const std::string& key) const { return Get<std::string>(key); }

const EditorValue* EditorSceneObjDataHolder::GetValue(const std::string& key) const {
  const Data* d = Find(key);
  // Points into the record itself, so a later SetData or ReadProperty shows through the pointer.
  // Adding other properties does not move it, as map entries stay in place.
  return d ? &d->data : nullptr;
}

std::string EditorSceneObjDataHolder::GetDisplayName(const std::string& key) const {
  const Data* d = Find(key);
  if (!d) {
    engine::Debug::LogError(kMissing + key);
    return {};
  }
  return d->showName;
}

std::string EditorSceneObjDataHolder::ValueToText(const EditorValue& v) {
  switch (v.index()) {
    case 0: return std::to_string(std::get<int>(v));
    case 1: return std::get<std::string>(v);
    case 2: return std::get<bool>(v) ? "1" : "0";
    default: return std::to_string(std::get<EditorEnumValue>(v).value);
  }
}

void EditorSceneObjDataHolder::ReadProperty(const std::string& key, const pugi::xml_node& node,
                                            const std::string& dataAttri) {
  Data* d = FindLogged(key);
  if (!d) return;
  pugi::xml_node child = node.child((dataAttri.empty() ? key : dataAttri).c_str());
  // Without the element the property keeps its value and the set is not marked dirty.
  if (!child) return;
  const std::string text = child.text().get();
  if (d->type.kind == EditorValueType::Kind::String) {
    d->data = text;
    // Unlike SetData, reading marks the set dirty even when the text equals the old value.
    dirty_ = true;
    return;
  }
  // Numbers come from files the tools wrote, or hand-edited ones: text that is not a number keeps the value.
  int n = 0;
  if (!ParseInt(text, n)) {
    engine::Debug::LogError("EditorSceneObjDataHolder::setDataByString error!not a number!key=" + key +
                            ",text=" + text);
    return;
  }
  switch (d->type.kind) {
    case EditorValueType::Kind::Int: d->data = n; break;
    // Any number other than 0 is true: "2" reads as true and is written back as "1". The word
    // "true" is not a number and has already been turned away above.
    case EditorValueType::Kind::Bool: d->data = n != 0; break;
    // The file holds only the number, so the enumeration's name comes from the property's type.
    case EditorValueType::Kind::Enum: d->data = EditorEnumValue{d->type.enumName, n}; break;
    case EditorValueType::Kind::String: break;
  }
  dirty_ = true;
}

void EditorSceneObjDataHolder::WriteProperty(const std::string& key, pugi::xml_node writeTo,
                                             const std::string& dataAttr) {
  Data* d = FindLogged(key);
  if (!d) return;
  // Does not look for an element of that name first: writing a key twice to one node leaves two
  // elements, of which ReadProperty takes the first.
  pugi::xml_node e = writeTo.append_child((dataAttr.empty() ? key : dataAttr).c_str());
  e.text().set(ValueToText(d->data).c_str());
}

void EditorSceneObjDataHolder::OnGUIEnable() { Call(onEnableGuiDel_); }

void EditorSceneObjDataHolder::OnInspectorGUI() { Call(onGuiDel_); }

void EditorSceneObjDataHolder::Update() {
  // Without a notify callback the flag stays set, so a change made before Init is reported once
  // Init has supplied one.
  if (!dirty_ || !dataChangeNotify_) return;
  // Cleared before the call, so that a change the callback itself makes is kept for the next
  // Update instead of being lost.
  dirty_ = false;
  Call(dataChangeNotify_);
}

KESTRA_REGISTER_TYPE(EditorSceneObjDataHolder, "Velk.EditorSceneObjDataHolder", "ScriptBehaviour") {}

}  // namespace Velk
