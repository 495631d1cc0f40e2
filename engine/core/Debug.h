#pragma once
// The engine log. Any thread may log; every handler of the log-message event sees each message.
#include <exception>
#include <functional>
#include <string>

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
const char* LogTypeName(LogType t);

class Debug {
 public:
  using Handler = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

  static void Log(const std::string& message);
  static void LogWarning(const std::string& message);
  static void LogError(const std::string& message);
  static void LogException(const std::exception& e);
  static void LogAssertion(const std::string& message);
  static void Write(LogType type, const std::string& message, const std::string& stackTrace = "");

  // The log-message event; returns an id for RemoveHandler.
  static int AddHandler(Handler h);
  static void RemoveHandler(int id);
  // Whether messages also go to stderr (on by default; tests may turn it off).
  static void SetConsoleOutput(bool on);
};

}  // namespace engine
