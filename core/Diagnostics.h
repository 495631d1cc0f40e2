#pragma once
// The on-screen diagnostics overlay: a dock of status texts in the screen corners and, opened by a hidden
// gesture or a hot key, a bench window with the Generic, FPS, Memory and Log tabs. Drawn with the engine's
// immediate-mode GUI; fed by the engine's log-message event (any thread, so the log window locks its lists).
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Scheduler.h"
#include "engine/core/Component.h"
#include "engine/core/Debug.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"

namespace Kestra {

enum class DiagnosticsDockAnchor { None = 0, TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4 };

// One GUI style per element of the overlay.
struct DiagnosticsSkin {
  engine::GUIStyle benchPanel{"BenchPanel"}, benchTitle{"BenchTitle"}, benchTitleLabel{"BenchTitleLabel"},
      benchTabBar{"BenchTabBar"}, benchContent{"BenchContent"}, benchButton{"BenchButton"},
      benchToggle{"BenchToggle"}, benchSlider{"BenchSlider"}, benchSliderThumb{"BenchSliderThumb"},
      closeButton{"CloseButton"}, anchorToolbar{"AnchorToolbar"}, chartPillar{"ChartPillar"},
      progressBackground{"ProgressBackground"}, progress{"Progress"}, memoryTitle{"MemoryTitle"},
      totalLabel{"TotalLabel"}, usedLabel{"UsedLabel"}, logIcon{"LogIcon"}, evenLine{"EvenLine"},
      oddLine{"OddLine"}, textArea{"TextArea"};
  static DiagnosticsSkin& Get();
};

class DiagnosticsGUI {
 public:
  static bool CloseButton();
  static bool Toggle(bool toggle, const std::string& label);
  static DiagnosticsDockAnchor Anchor(DiagnosticsDockAnchor anchor, const std::string& label);
  static float SliderLabel(float value, const std::string& label, float min, float max);
  static int Selection(int index, const std::string& label, const std::vector<std::string>& options);
  static void ChartPillar(float length, float maxLength);
  static void Progress(float length, float maxLength, float height);
};

class DiagnosticsDockItem {
 public:
  virtual ~DiagnosticsDockItem() = default;
  virtual DiagnosticsDockAnchor dockAnchor() const = 0;
  virtual void DrawDock(const engine::GUIStyle& labelStyle) = 0;
};

class DiagnosticsTab {
 public:
  virtual ~DiagnosticsTab() = default;
  virtual std::string title() const = 0;
  virtual void DrawTab() = 0;
};

class DiagnosticsHotspot {
 public:
  std::vector<engine::KeyCode> hotKeys;
  std::vector<engine::Rect> hotSpots;  // in units of the larger screen side, origin top-left
  float lastTapTime = 0;
  int tapCount = 0;
  static constexpr float kTapWindow = 0.5f;

  // Polled each frame while the bench is closed.
  bool Triggered();
  // The blinking markers; errors blink red and faster.
  void DrawMarkers(bool error);
  engine::Rect ScreenRect(const engine::Rect& spot) const;

 private:
  bool CountTap();
};

class DiagnosticsFpsCounter {
 public:
  float sampleInterval = 1.0f;
  int sampleWindowLength = 60;
  int current = 0, average = 0, minimum = 0, maximum = 0;
  std::deque<int> samples;

  void Start();
  void Stop();
  void Reset();
  void Sample(float unscaledDelta);

 private:
  float timeLeft_ = 0, accumulated_ = 0;
  int frames_ = 0;
  MulticastAction::Id sub_ = 0;
};

class DiagnosticsGeneric : public DiagnosticsDockItem, public DiagnosticsTab {
 public:
  bool hotspotTips = true, errorTips = true;
  DiagnosticsDockAnchor anchor = DiagnosticsDockAnchor::None;
  int dockFontSize = 12;
  bool dockDeviceCPU = true, dockDeviceGPU = true, dockDeviceMemory = true, dockDeviceScreen = true;

  DiagnosticsDockAnchor dockAnchor() const override { return anchor; }
  void DrawDock(const engine::GUIStyle& labelStyle) override;
  std::string title() const override { return "Generic"; }
  void DrawTab() override;
  static std::string ShaderLevelText(int level);
  static std::string CpuText();
  static std::string GpuText();
  static std::string ScreenText();
};

class DiagnosticsFpsProfiler : public DiagnosticsDockItem, public DiagnosticsTab {
 public:
  DiagnosticsFpsCounter counter;
  int warningFPSValue = 50, criticalFPSValue = 20;
  DiagnosticsDockAnchor anchor = DiagnosticsDockAnchor::None;
  int dockFontSize = 12;
  bool dockFPSMillisecond = true, dockFPSAverage = true, dockFPSMinMax = true;

  // "47FF6EFF" above the warning value, "FFAD1CFF" above the critical value, else "FF4747FF".
  std::string ColorOf(int fps) const;
  // The dock text, built in the reusable builder.
  const std::string& DockText();
  std::string SummaryLine() const;

  DiagnosticsDockAnchor dockAnchor() const override { return anchor; }
  void DrawDock(const engine::GUIStyle& labelStyle) override;
  std::string title() const override { return "FPS"; }
  void DrawTab() override;

 private:
  std::string builder_;
};

class DiagnosticsMemoryProfiler : public DiagnosticsDockItem, public DiagnosticsTab {
 public:
  float warningMemoryPercent = 0.59765625f, criticalMemoryPercent = 0.84765625f;
  DiagnosticsDockAnchor anchor = DiagnosticsDockAnchor::None;
  int dockFontSize = 12;
  bool dockTotalMemory = true, dockManagedMemory = true;

  DiagnosticsDockAnchor dockAnchor() const override { return anchor; }
  void DrawDock(const engine::GUIStyle&) override {}
  std::string title() const override { return "Memory"; }
  void DrawTab() override;
};

class DiagnosticsConsole : public DiagnosticsTab {
 public:
  struct Item {
    engine::LogType type;
    std::string message;
    std::string stackTrace;
    std::string time;  // local time of arrival, "HH:MM:SS"
  };
  bool showInfo = true, showWarning = true, showError = true;
  std::string filter;
  int memoryLimit = 2000, showLimit = 200;
  engine::Vector2 scroll{0, 0};

  ~DiagnosticsConsole() override;
  void Start();
  void Stop();
  void OnLog(const std::string& message, const std::string& stackTrace, engine::LogType type);
  void Clear();
  // Applies the filter and the switches; rebuilt only when they change.
  void SetFilter(const std::string& text);
  void SetShown(bool info, bool warning, bool error);

  bool newError() const;
  void ClearNewError();
  size_t totalCount() const;
  // The items the list shows now (the live list when nothing filters).
  std::vector<Item> Shown() const;
  bool filtered() const;
  std::string title() const override { return "Log"; }
  void DrawTab() override;

 private:
  void Rebuild();
  bool Passes(const Item& item) const;
  mutable std::mutex mutex_;
  std::vector<Item> all_;
  std::vector<Item> shown_;
  bool filtered_ = false;
  bool newError_ = false;
  int handler_ = 0;
};

class DiagnosticsBench {
 public:
  void AddTab(DiagnosticsTab* tab);
  // Draws the window; false when its close button was pressed.
  bool Draw(bool portrait);
  int selected = 0;
  engine::Vector2 scroll{0, 0};
  const std::vector<std::string>& titles() const { return titles_; }

 private:
  std::vector<DiagnosticsTab*> tabs_;
  std::vector<std::string> titles_;
};

class DiagnosticsDock {
 public:
  void AddItem(DiagnosticsDockItem* item) { items_.push_back(item); }
  // Four areas of the given size (the scaled screen), one per corner, each item in its anchor's corner.
  void Draw(engine::Vector2 size);

 private:
  std::vector<DiagnosticsDockItem*> items_;
};

class DiagnosticsSystem : public engine::ScriptBehaviour {
 public:
  static DiagnosticsSystem* Instance();
  DiagnosticsSystem();
  ~DiagnosticsSystem() override;

  // Set in the scene; handed to the hot spot when the component wakes.
  std::vector<engine::KeyCode> hotKeys;
  std::vector<engine::Rect> hotSpots;

  DiagnosticsHotspot hotspot;
  DiagnosticsGeneric generic;
  DiagnosticsFpsProfiler fps;
  DiagnosticsMemoryProfiler memory;
  DiagnosticsConsole console;
  DiagnosticsBench bench;
  DiagnosticsDock dock;
  bool benchOpen = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnGUI() override;
  void OnDestroy() override;

 private:
  static engine::Ref<DiagnosticsSystem> s_instance;
};

}  // namespace Kestra
