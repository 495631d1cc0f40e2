#pragma once
// The property set of an object of the in-scene editing tools: typed, named properties that the tool
// declares, read from and written to XML elements, shown through the tool's inspector callbacks, and a
// change notification once a frame after any of them changed.
#include <functional>
#include <map>
#include <string>
#include <variant>

#include <pugixml.hpp>

#include "engine/core/Component.h"

namespace DorvFramework {
using NoneParamCallBack = std::function<void()>;
}

namespace Velk {

enum class SceneEditorObj {
  Scene = 0, Start = 1, Npc = 1, Monster = 2, Door = 3, TownPoint = 4, Gather = 5, Entrance = 6,
  Decorations = 7, TriggerPoint = 8, Count = 9,
};

enum class GuiType { NotShow = 0, EditAble = 1, EditDisable = 2 };

// A value of an enumeration: the enumeration's name and the enumerator's number.
struct EditorEnumValue {
  std::string type;
  int value = 0;
  bool operator==(const EditorEnumValue&) const = default;
};

using EditorValue = std::variant<int, std::string, bool, EditorEnumValue>;

// The type of a property: one of the four kinds, and for enumerations which one.
struct EditorValueType {
  enum class Kind { Int, String, Bool, Enum } kind = Kind::Int;
  std::string enumName;
  static EditorValueType Of(const EditorValue& v);
  std::string Name() const;  // "int", "string", "bool" or the enumeration's name
  bool operator==(const EditorValueType&) const = default;
};

class EditorSceneObjDataHolder : public engine::ScriptBehaviour {
 public:
  struct Data {
    std::string key;
    std::string showName;
    EditorValueType type;
    EditorValue data;
    GuiType guiShowType = GuiType::EditAble;
  };

  void Init(SceneEditorObj type, DorvFramework::NoneParamCallBack notify, DorvFramework::NoneParamCallBack onGui,
            DorvFramework::NoneParamCallBack onEnableGui);
  // False (logged) when the key exists already. The value's own type is the property's.
  bool AddProperty(const std::string& key, const std::string& showName, const EditorValue& defaultValue,
                   GuiType guiType = GuiType::EditAble);
  void SetData(const std::string& key, const EditorValue& value);
  int GetInt(const std::string& key) const;
  std::string GetString(const std::string& key) const;
  // The property's value, or nothing for a missing key.
  const EditorValue* GetValue(const std::string& key) const;
  // The shown name, or empty for a missing key (logged).
  std::string GetDisplayName(const std::string& key) const;
  // Reads the child element of node named dataAttri (key when empty) into the property, when there is one.
  void ReadProperty(const std::string& key, const pugi::xml_node& node, const std::string& dataAttri = {});
  // Appends to writeTo an element named dataAttr (key when empty) holding the value as text.
  void WriteProperty(const std::string& key, pugi::xml_node writeTo, const std::string& dataAttr = {});
  void SetDirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  void OnGUIEnable();
  void OnInspectorGUI();
  SceneEditorObj type() const { return type_; }

  // The value as the XML holds it: truth values as 1 or 0, enumerations as their number.
  static std::string ValueToText(const EditorValue& v);

  void Update() override;

 private:
  Data* Find(const std::string& key);
  const Data* Find(const std::string& key) const;
  // The record, or none with the missing key logged.
  Data* FindLogged(const std::string& key);
  // The value of a property of type T; T's empty value for a missing key, or (logged) another type.
  template <class T>
  T Get(const std::string& key) const;

  DorvFramework::NoneParamCallBack dataChangeNotify_, onGuiDel_, onEnableGuiDel_;
  SceneEditorObj type_ = SceneEditorObj::Scene;
  std::map<std::string, Data> data_;
  bool dirty_ = false;
};

}  // namespace Velk
