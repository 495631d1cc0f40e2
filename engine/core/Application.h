#pragma once
#include <map>
#include <string>
#include <variant>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer, WindowsPlayer, WindowsEditor, OSXEditor };

struct ApplicationOptions {
  std::string persistentDataPath;
  std::string streamingAssetsPath;
  std::string dataPath;
  std::string temporaryCachePath;
  std::string version = "1.0.0";
  std::string productName = "Kestra";
  std::string companyName = "Kestra";
  std::string identifier = "com.Kestra.Kestra";  // the application (package) identifier
  std::string externalStorageDirectory;           // the device's shared storage, where "Android/obb" lives
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
};

class Application {
 public:
  static const std::string& persistentDataPath() { return opts().persistentDataPath; }
  static const std::string& streamingAssetsPath() { return opts().streamingAssetsPath; }
  static const std::string& dataPath() { return opts().dataPath; }
  static const std::string& temporaryCachePath() { return opts().temporaryCachePath; }
  static const std::string& version() { return opts().version; }
  static const std::string& productName() { return opts().productName; }
  static const std::string& companyName() { return opts().companyName; }
  static const std::string& identifier() { return opts().identifier; }
  static RuntimePlatform platform() { return opts().platform; }
  static bool isEditor() { return false; }
  static bool isPlaying() { return playing_; }
  static bool isMobilePlatform() {
    return platform() == RuntimePlatform::Android || platform() == RuntimePlatform::IPhonePlayer;
  }
  static int targetFrameRate;
  static int backgroundLoadingPriority;  // 0 low .. 4 high
  // Asks the host to stop after the current frame.
  static void Quit(int exitCode = 0);
  static bool quitRequested() { return quitRequested_; }
  static int exitCode() { return exitCode_; }

  static void Configure(const ApplicationOptions& o);
  static ApplicationOptions& opts();

 private:
  friend class Engine;
  static bool playing_;
  static bool quitRequested_;
  static int exitCode_;
};

// Functions that run each time the player starts (an engine is made), before any scene loads, in the
// order they were added; a source file adds its own from a registration step (KESTRA_REGISTRATION_STEP).
class RuntimeInitializeOnLoad {
 public:
  static int Add(void (*fn)());
  static void RunAll();
};

// Integer, float and string preferences, saved to "PlayerPrefs.json" in the persistent folder.
class PlayerPrefs {
 public:
  static void SetInt(const std::string& key, int v);
  static int GetInt(const std::string& key, int def = 0);
  static void SetFloat(const std::string& key, float v);
  static float GetFloat(const std::string& key, float def = 0);
  static void SetString(const std::string& key, const std::string& v);
  static std::string GetString(const std::string& key, const std::string& def = "");
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes the file atomically (a temporary file, then a rename).
  static bool Save();
  // Reads the file of the current persistent folder, dropping what is in memory.
  static void Load();

  using Value = std::variant<int, float, std::string>;
  // Reads the text of "PlayerPrefs.json"; false when it is not a JSON object. Entries of the wrong kind
  // are left out.
  static bool Parse(const std::string& text, std::map<std::string, Value>& out);
};

}  // namespace engine
