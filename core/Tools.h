#pragma once
// Static helpers shared by the framework, the game code and the scripts: formatting with one shared
// builder, layer and path helpers, whole-word matching, file reading and writing, digests, time, random
// numbers, conversions of script values, and a property-path walker for editor tools.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Serialization.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

namespace DorvFramework {

class Tools {
 public:
  static std::string formatString(const std::string& format, const std::string& arg0);
  static std::string formatString(const std::string& format, const std::string& arg0, const std::string& arg1);
  static std::string formatString(const std::string& format, const std::string& arg0, const std::string& arg1,
                                  const std::string& arg2);
  static std::string formatString(const std::string& format, const std::vector<std::string>& args);
  // Numbers keep their kind here, so that format strings such as "{0:F2}" apply. A malformed format throws
  // Kestra::FormatError.
  static std::string formatString(const std::string& format, const std::vector<Kestra::FormatArg>& args);
  static void setLayerRecursively(engine::GameObject* obj, int layer);
  static std::string ColorToBBCode(engine::Color color);
  static bool isDisLonger(float dis, engine::Vector3 from, engine::Vector3 to);
  // The name between the last "/" and the last "." (to the end when no "." follows the last "/").
  static std::string GetPathFileName(const std::string& filePath);
  // Up to and including the last "/" (else the last backslash); nullopt (logged) when there is neither.
  static std::optional<std::string> GetPathForder(const std::string& filePath);
  static std::optional<std::string> FindChildPath(engine::Transform* ch, engine::Transform* parent);
  // The word is matched as literal text between word boundaries.
  static bool IsWholeWordMatch(const std::string& original, const std::string& word);
  static int GetWholeWordMatchCount(const std::string& original, const std::string& word);
};

}  // namespace DorvFramework

// File reading and writing.
class FileTool {
 public:
  // Null, logged: "文件不存在！" when the file does not exist, the reason when it cannot be opened or read.
  static std::optional<std::vector<uint8_t>> ReadFile(const std::string& path);
  static bool WriteFile(const std::vector<uint8_t>* data, const std::string& path);
  static void MoveFile(const std::string& srcPath, const std::string& dirPath);
  static void RemoveFile(const std::string& path);
  static void DeleteFloder(const std::string& path);
};

namespace Velk {

class FileToolFunction {
 public:
  static void WriteFile(const std::string& path, const std::vector<uint8_t>& data);
  static std::optional<std::vector<uint8_t>> ReadFile(const std::string& path);
  static bool IsExitFile(const std::string& path);
  static void MoveFile(const std::string& srcPath, const std::string& dirPath);
  static void RemoveFile(const std::string& path);
  static void DeleteFloder(const std::string& path);
};

// A script value as the conversions see it.
using ScriptValue = std::variant<std::monostate, bool, double, std::string>;

class Util {
 public:
  // The standard conversions: numbers (integers rounded half to even), numeric texts, truth values; null is
  // 0. What does not convert or does not fit is logged and gives 0.
  static int Int(const ScriptValue& o);
  static long long Long(const ScriptValue& o);
  static float Float(const ScriptValue& o);
  static int Random(int min, int max);
  static float Random(float min, float max);
  static std::string Uid(const std::string& uid);
  static long long GetTime();
  static engine::GameObject* Child(engine::GameObject* go, const std::string& subnode);
  // Null (logged) for an object without parent.
  static engine::GameObject* Peer(engine::GameObject* go, const std::string& subnode);
  static std::string md5(const std::string& source);
  // Empty on failure, with "md5file() fail, error:" and the reason in *error when given, else logged.
  static std::string md5file(const std::string& file, std::string* error = nullptr);
  static void ClearChild(engine::GameObject* go);
  // Collects the managed and the script heap, then releases the assets that nothing refers to.
  static void ClearMemory();
  // Adds onClick to the click slot of the object's screen UI event listener (created on first use).
  static void AddClick(engine::GameObject* go, std::function<void()> onClick);
  static void Log(const std::string& str);
  static void LogWarning(const std::string& str);
  static void LogError(const std::string& str);
  static void BeginSample(const std::string&) {}
  static void EndSample() {}
  // Adds the component whose registered name is assembly + "." + classname; null (logged) when unknown.
  static engine::Component* AddComponent(engine::GameObject* go, const std::string& assembly, const std::string& classname);
  static bool CheckEnvironment() { return true; }

  template <class T>
  static T* Get(engine::GameObject* go, const std::string& subnode) {
    if (!go) return nullptr;
    engine::Transform* t = go->transform()->Find(subnode);
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, engine::GameObject>)
      return t->gameObject();
    else if constexpr (std::is_same_v<T, engine::Transform>)
      return t;
    else
      return t->gameObject()->GetComponent<T>();
  }
  template <class T>
  static T* Add(engine::GameObject* go) {
    if (!go) return nullptr;
    for (T* c : go->GetComponents<T>()) engine::Object::DestroyImmediate(c);
    return go->AddComponent<T>();
  }
};

namespace OldPrjAdapter {

class UtilEx {
 public:
  static std::string md5Data(const std::string& data);
  // "" when the file does not exist; null (logged) when it exists but cannot be opened or read.
  static std::optional<std::string> readText(const std::string& filepath);
  static std::string getDataPath();
  static bool writeText(const std::string& filepath, const std::string& text);
};

class PlatformAdapter {
 public:
  enum class Platform { PLATFORM_OS_WINDOWS = 0, PLATFORM_OS_MAC = 1, PLATFORM_OS_ANDROID = 2, PLATFORM_OS_IPHONE = 3, PLATFORM_OS_IPAD = 4 };
  static Platform getTargetPlatform() { return Platform::PLATFORM_OS_ANDROID; }
};

}  // namespace OldPrjAdapter
}  // namespace Velk

namespace Pellux {

class PropertyTool {
 public:
  // The serialised value at a property path: "field" segments name registered fields, "Array.data[N]"
  // indexes a list. Nullopt (logged) for a null object or a segment that names no field; null past a list's end.
  static std::optional<engine::Json> GetObjectWithPropertyPath(const engine::Object* obj, const std::string& path);
};

}  // namespace Pellux
