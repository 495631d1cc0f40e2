#pragma once
// What the device tells about itself. The headless engine reports this machine's processor and memory and
// a fixed stand-in graphics device.
#include <string>

namespace engine {

class SystemInfo {
 public:
  static std::string processorType();
  static int processorCount();
  static int systemMemorySize();  // megabytes
  static std::string graphicsDeviceName() { return "Headless Recorder"; }
  static std::string graphicsDeviceVersion() { return "Headless 1.0"; }
  static int graphicsMemorySize() { return 0; }
  static int graphicsShaderLevel() { return 50; }
  static std::string deviceModel() { return "Linux"; }
  static std::string operatingSystem();
  static std::string engineVersion() { return "1.0.0"; }
  static std::string systemLanguage() { return "English"; }
};

// Managed-memory collection: script runtimes register a collector; CollectGarbage runs them all.
class GC {
 public:
  static int AddCollector(void (*collect)(void*), void* context);
  static void RemoveCollector(int id);
  static void Collect();
};

}  // namespace engine
