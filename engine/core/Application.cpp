/*
 * Holds the process-wide application state, the start functions and the preference store. Engine
 * calls Configure and later RunAll while it is being built; Quit only sets a flag, which the frame
 * loop reads between frames. Preferences live in one mutex-guarded map, filled from disk on first
 * use and again when the persistent folder changes. Setters touch memory only, so nothing reaches
 * the file until Save.
 */
#include "engine/core/Application.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include <utility>
#include <sstream>
#include <variant>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/JsonText.h"

namespace engine {

int Application::targetFrameRate = -1;
int Application::backgroundLoadingPriority = 2;
bool Application::playing_ = false;
bool Application::quitRequested_ = false;
int Application::exitCode_ = 0;

ApplicationOptions& Application::opts() {
  static ApplicationOptions o;
  return o;
}

// Clears any earlier quit request along with the options, so a second engine in the same process
// does not stop before its first frame.
void Application::Configure(const ApplicationOptions& o) {
  opts() = o;
  quitRequested_ = false;
  exitCode_ = 0;
}

// A later call replaces the exit code: Quit(1) then Quit(2) leaves 2.
void Application::Quit(int exitCode) {
  quitRequested_ = true;
  exitCode_ = exitCode;
}

namespace {
// Built on the first call, so static initialisers in other files can add to it whatever order they
// run in.
std::vector<void (*)()>& StartFunctions() {
  static std::vector<void (*)()> fns;
  return fns;
}
}  // namespace

int RuntimeInitializeOnLoad::Add(void (*fn)()) {
  StartFunctions().push_back(fn);
  return static_cast<int>(StartFunctions().size());
}

void RuntimeInitializeOnLoad::RunAll() {
  for (void (*fn)() : StartFunctions()) {
    try {
      fn();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("RuntimeInitializeOnLoad: ") + e.what());
    }
  }
}

namespace {
constexpr const char* kPrefsFile = "PlayerPrefs.json";
using PrefValue = PlayerPrefs::Value;
struct Prefs {
  std::mutex mutex;
  std::map<std::string, PrefValue> values;
  std::string loadedFrom;
  bool loaded = false;
};
Prefs& P() {
  static Prefs p;
  return p;
}
std::string PrefsPath() {
  const std::string& dir = Application::persistentDataPath();
  return dir.empty() ? std::string() : dir + "/" + kPrefsFile;
}
// The caller holds the mutex. The loaded flag is set before the read, so a missing file counts as
// an empty store and is not looked for again at each access.
void LoadLocked(Prefs& p) {
  p.values.clear();
  p.loaded = true;
  p.loadedFrom = PrefsPath();
  if (p.loadedFrom.empty()) return;
  std::ifstream in(p.loadedFrom, std::ios::binary);
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  if (!PlayerPrefs::Parse(ss.str(), p.values)) Debug::LogWarning("PlayerPrefs: ignoring unreadable " + p.loadedFrom);
}
// The caller holds the mutex. A changed persistent folder reloads from the new path and drops
// values not yet saved.
Prefs& Loaded() {
  Prefs& p = P();
  if (!p.loaded || p.loadedFrom != PrefsPath()) LoadLocked(p);
  return p;
}
}  // namespace

bool PlayerPrefs::Parse(const std::string& text, std::map<std::string, Value>& out) {
  out.clear();
  nlohmann::json j;
  if (!ParseJsonText(text, j) || !j.is_object()) return false;
  for (auto& [k, v] : j.items()) {
    if (!v.is_object() || !v.contains("t") || !v.contains("v")) continue;
    std::string t = v["t"].is_string() ? v["t"].get<std::string>() : "";
    const nlohmann::json& value = v["v"];
    // Integers that don't fit an int are left out, since get<int> would narrow them silently:
    // 3000000000 is above INT_MAX (2147483647), so its key is skipped. Unsigned and signed values
    // are tested apart because neither 64-bit type holds both ranges.
    if (t == "i" && value.is_number_integer() &&
        (value.is_number_unsigned() ? value.get<unsigned long long>() <= INT_MAX : std::in_range<int>(value.get<long long>())))
      out[k] = value.get<int>();
    else if (t == "f" && value.is_number())
      out[k] = value.get<float>();
    else if (t == "s" && value.is_string())
      out[k] = value.get<std::string>();
  }
  return true;
}

void PlayerPrefs::SetInt(const std::string& key, int v) {
  std::lock_guard l(P().mutex);
  Loaded().values[key] = v;
}
// A value of another kind is not converted: after SetInt(key, 3), GetFloat(key, 1) finds an int
// and returns 1.
int PlayerPrefs::GetInt(const std::string& key, int def) {
  std::lock_guard l(P().mutex);
  auto& vals = Loaded().values;
  auto it = vals.find(key);
  if (it == vals.end()) return def;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return def;
}
void PlayerPrefs::SetFloat(const std::string& key, float v) {
  std::lock_guard l(P().mutex);
  Loaded().values[key] = v;
}
float PlayerPrefs::GetFloat(const std::string& key, float def) {
  std::lock_guard l(P().mutex);
  auto& vals = Loaded().values;
  auto it = vals.find(key);
  if (it == vals.end()) return def;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return def;
}
void PlayerPrefs::SetString(const std::string& key, const std::string& v) {
  std::lock_guard l(P().mutex);
  Loaded().values[key] = v;
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
  std::lock_guard l(P().mutex);
  auto& vals = Loaded().values;
  auto it = vals.find(key);
  if (it == vals.end()) return def;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return def;
}
bool PlayerPrefs::HasKey(const std::string& key) {
  std::lock_guard l(P().mutex);
  return Loaded().values.count(key) > 0;
}
void PlayerPrefs::DeleteKey(const std::string& key) {
  std::lock_guard l(P().mutex);
  Loaded().values.erase(key);
}
void PlayerPrefs::DeleteAll() {
  std::lock_guard l(P().mutex);
  Loaded().values.clear();
}
void PlayerPrefs::Load() {
  std::lock_guard l(P().mutex);
  LoadLocked(P());
}

bool PlayerPrefs::Save() {
  std::lock_guard l(P().mutex);
  Prefs& p = Loaded();
  std::string path = PrefsPath();
  if (path.empty()) return false;
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : p.values) {
    if (auto* i = std::get_if<int>(&v)) j[k] = {{"t", "i"}, {"v", *i}};
    else if (auto* f = std::get_if<float>(&v)) j[k] = {{"t", "f"}, {"v", *f}};
    else j[k] = {{"t", "s"}, {"v", std::get<std::string>(v)}};
  }
  std::error_code ec;
  std::filesystem::create_directories(Application::persistentDataPath(), ec);
  // Written beside the target and closed by the inner block before the rename, so a failed write
  // leaves the old file as it was.
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << j.dump(1);
    // Pushes the buffered bytes out now, so that a write error shows in the test below.
    out.flush();
    if (!out) {
      Debug::LogError("PlayerPrefs: cannot write " + tmp);
      return false;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    // Logged before the cleanup, because remove overwrites ec.
    Debug::LogError("PlayerPrefs: cannot replace " + path + ": " + ec.message());
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace engine
