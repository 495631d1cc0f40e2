/*
 * Gives the scripts typed reads of text values held by a scene component, and a shared random
 * number generator. The typed readers go through NonEmpty, which turns a null holder, a missing
 * key and an empty text into the same "no value" answer, and then interpret the text. Text that
 * does not parse is logged with its key and read as zero. The generator must be seeded with
 * Initialize before numbers are drawn; Twist renews its state once all 624 words are used.
 */
#include "core/DataHolder.h"

#include <sstream>

#include "core/Format.h"
#include "core/Logging.h"
#include "core/ScriptHost.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace DorvFramework {

namespace {
Kestra::Logger& Log() { return Kestra::LogSystem::GetLogger("DataHolder"); }

// The value of a key, or nullopt (an error logged for a null holder) when absent or empty.
std::optional<std::string> NonEmpty(DataHolder* holder, const std::string& key, const char* op) {
  if (!holder) {
    Log().LogError(std::string("DataHolderFunction::") + op + " error!holder is null!key=" + key);
    return std::nullopt;
  }
  // A missing key or an empty text gives no log entry here, so a value left unset stays quiet.
  auto v = holder->GetStr(key);
  if (!v || v->empty()) return std::nullopt;
  return v;
}
}  // namespace

std::optional<std::string> DataHolder::GetStr(const std::string& key) const {
  auto it = strData.find(key);
  if (it == strData.end()) return std::nullopt;
  return it->second;
}

void DataHolder::SetStr(const std::string& key, const std::string& value) { strData[key] = value; }

std::optional<std::string> DataHolderFunction::GetStr(DataHolder* holder, const std::string& key) {
  if (!holder) {
    Log().LogError("DataHolderFunction::GetStr error!holder is null!key=" + key);
    return std::nullopt;
  }
  return holder->GetStr(key);
}

int DataHolderFunction::GetInt(DataHolder* holder, const std::string& key) {
  auto v = NonEmpty(holder, key, "GetInt");
  if (!v) return 0;
  // The wider type lets the range be checked before the cast: "3000000000" does not fit an int, so
  // it is logged and gives 0 instead of a wrapped number.
  std::optional<long long> n = Kestra::ParseInteger(*v);
  if (!n || *n < INT32_MIN || *n > INT32_MAX) {
    Log().LogError("DataHolderFunction::GetInt error!not an integer:" + *v + ",key=" + key);
    return 0;
  }
  return static_cast<int>(*n);
}

float DataHolderFunction::GetFloat(DataHolder* holder, const std::string& key) {
  auto v = NonEmpty(holder, key, "GetFloat");
  if (!v) return 0;
  std::optional<float> f = Kestra::ParseFloat(*v);
  if (!f) {
    Log().LogError("DataHolderFunction::GetFloat error!not a number:" + *v + ",key=" + key);
    return 0;
  }
  return *f;
}

engine::Vector3 DataHolderFunction::GetVec3(DataHolder* holder, const std::string& key) {
  auto v = NonEmpty(holder, key, "GetVec3");
  if (!v) return {0, 0, 0};
  std::vector<std::string> parts;
  std::stringstream ss(*v);
  // "1|2|3" gives (1, 2, 3). "1|2" leaves the third number unset, so it is logged and gives the
  // zero vector; in "1|2|3|4" the fourth part is ignored.
  for (std::string p; std::getline(ss, p, '|');) parts.push_back(p);
  std::optional<float> xyz[3];
  for (size_t i = 0; i < 3 && i < parts.size(); ++i) xyz[i] = Kestra::ParseFloat(parts[i]);
  if (!xyz[0] || !xyz[1] || !xyz[2]) {
    Log().LogError("DataHolderFunction::GetVec3 error!not three numbers:" + *v + ",key=" + key);
    return {0, 0, 0};
  }
  return {*xyz[0], *xyz[1], *xyz[2]};
}

engine::GameObject* DataHolderFunction::GetChild(DataHolder* holder, const std::string& key) {
  auto v = NonEmpty(holder, key, "GetChild");
  if (!v) return nullptr;
  // holder needs no check of its own here, because NonEmpty has already given no value for a null
  // one.
  engine::Transform* t = holder->transform()->Find(*v);
  return t ? t->gameObject() : nullptr;
}

// Without a script host the text goes to the engine log, so it is not lost.
void ToLuaAccelerator::LogError(const std::string& str) {
  if (Kestra::ScriptHost* host = Kestra::ScriptHost::Current())
    host->CallFunction("logError", {str});
  else
    engine::Debug::LogError(str);
}

MersenneTwister& MersenneTwisterFunction::Shared() {
  // A plain instance: the shared generator lives with the process, not with a scene.
  static MersenneTwister* shared = new MersenneTwister();
  return *shared;
}
// All callers share one state, so a new seed restarts the sequence for everyone drawing from it.
void MersenneTwisterFunction::Initialize(uint32_t seed) { Shared().Initialize(seed); }
uint32_t MersenneTwisterFunction::ExtractU32() { return Shared().ExtractU32(); }

KESTRA_REGISTER_TYPE(DataHolder, "DorvFramework.DataHolder", "ScriptBehaviour") {
  type.Field("strData", &DataHolder::strData);
}

}  // namespace DorvFramework

void MersenneTwister::Initialize(uint32_t seed) {
  mt[0] = seed;
  for (uint32_t i = 1; i < N; ++i) mt[i] = F * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
  // Marks all words as used, so the next ExtractU32 runs Twist before it reads.
  index = N;
}

void MersenneTwister::Twist() {
  // The pass works in place and its ascending order matters: from i = 227 on, (i + 397) % 624
  // wraps round to words already renewed in this pass, starting with mt[0].
  for (uint32_t i = 0; i < N; ++i) {
    // Joins the top bit of this word with the low 31 bits of the next. The masks do not overlap,
    // so + acts like |.
    uint32_t x = (mt[i] & MASK_UPPER) + (mt[(i + 1) % N] & MASK_LOWER);
    uint32_t y = x >> 1;
    if (x & 1) y ^= A;
    mt[i] = mt[(i + M) % N] ^ y;
  }
  index = 0;
}

uint32_t MersenneTwister::ExtractU32() {
  if (index >= N) Twist();
  // The mixing is done on a copy, because the next Twist needs the raw word. The four steps must
  // keep their order to give the standard MT19937 output.
  uint32_t y = mt[index++];
  y ^= y >> U;
  y ^= (y << S) & B;
  y ^= (y << T) & C;
  y ^= y >> L;
  return y;
}

KESTRA_REGISTER_TYPE(MersenneTwister, "MersenneTwister", "ScriptBehaviour") {}
