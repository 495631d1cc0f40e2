#pragma once
// Boundary services for the scripts: a component with named string values set in the scene, a seedable
// MT19937 generator shared by the scripts, and the truth-value conversions of the script-facing libraries.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/SerializableDictionary.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Math.h"

namespace DorvFramework {

class DataHolder : public engine::ScriptBehaviour {
 public:
  class StringDic : public Kestra::SerializableDictionary<std::string, std::string> {};
  StringDic strData;

  // The value, or nullopt when absent.
  std::optional<std::string> GetStr(const std::string& key) const;
  void SetStr(const std::string& key, const std::string& value);
};

// Readers for the scripts; a null holder or a malformed value is logged and gives the default.
class DataHolderFunction {
 public:
  static std::optional<std::string> GetStr(DataHolder* holder, const std::string& key);
  static int GetInt(DataHolder* holder, const std::string& key);
  static float GetFloat(DataHolder* holder, const std::string& key);
  static engine::Vector3 GetVec3(DataHolder* holder, const std::string& key);
  static engine::GameObject* GetChild(DataHolder* holder, const std::string& key);
};

class MersenneTwisterFunction;

class ToLuaAccelerator {
 public:
  static bool intToBool(int i) { return i != 0; }
  static int boolToInt(bool b) { return b ? 1 : 0; }
  // Calls the script function "logError" with the text.
  static void LogError(const std::string& str);
};

}  // namespace DorvFramework

// MT19937 with the standard parameters.
class MersenneTwister : public engine::ScriptBehaviour {
 public:
  const uint32_t N = 624, M = 397, R = 31, A = 0x9908B0DF, F = 1812433253, U = 11, S = 7, B = 0x9D2C5680, T = 15,
                 C = 0xEFC60000, L = 18, MASK_LOWER = 0x7FFFFFFF, MASK_UPPER = 0x80000000;
  std::array<uint32_t, 624> mt{};
  uint32_t index = 0;

  void Initialize(uint32_t seed);
  uint32_t ExtractU32();
  void Start() override {}

 private:
  void Twist();
};

namespace DorvFramework {

class MersenneTwisterFunction {
 public:
  static void Initialize(uint32_t seed);
  static uint32_t ExtractU32();
  static MersenneTwister& Shared();
};

}  // namespace DorvFramework
