/*
 * Draws an in-game diagnostics overlay: text docked in the screen corners and a tabbed panel with
 * frame rate, device, memory and log pages. DiagnosticsSystem drives it: Awake starts the frame
 * counter and the log handler, Start lists the pages, Update watches for the opening gesture, and
 * OnGUI draws in a scaled space. The GUI is immediate mode, so drawing a control also returns its
 * new value, which is stored back into the page's settings. Log entries are guarded by a mutex and
 * drawn from a copy.
 */
#include "core/Diagnostics.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>

#include "core/StringBuilderExtensions.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Kestra {

using engine::GUI;
using engine::GUILayout;

namespace {
// The overlay is laid out for a 768 by 1280 screen and scaled to the real one. The bench leaves 50
// units on each side, 50 + 668 + 50 = 768 and 50 + 1180 + 50 = 1280, so these two lines must
// change together.
constexpr float kRefShort = 768, kRefLong = 1280;
constexpr float kBenchX = 50, kBenchY = 50, kBenchShort = 668, kBenchLong = 1180;

constexpr engine::Color32 kClear{0, 0, 0, 0}, kWhite{255, 255, 255, 255};

// An icon drawn in code: ink where inside(x, y) holds (y grows upwards), clear elsewhere. Scripted clicks name
// an image button or option by the icon's name.
template <typename Inside>
const engine::Texture2D* MakeIcon(const char* name, int size, engine::Color32 ink, Inside inside) {
  // The texture is not freed here. Callers keep the result in a static so that each icon is made
  // once; calling this on every draw would pile up textures.
  auto* t = new engine::Texture2D(size, size);
  t->set_name(name);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t->SetPixel(x, y, inside(x, y) ? ink : kClear);
  return t;
}

const engine::Texture2D* WhiteTexture() {
  static const engine::Texture2D* white = MakeIcon("White", 2, kWhite, [](int, int) { return true; });
  return white;
}

// A white cross of 22 pixels with lines 4 pixels thick.
const engine::Texture2D* CloseIcon() {
  constexpr int kSize = 22;
  constexpr float kHalfLine = 2.0f, kInvSqrt2 = 0.70710678f;
  static const engine::Texture2D* cross = MakeIcon("Close", kSize, kWhite, [](int x, int y) {
    // A pixel's distance from the diagonal is |x - y| / sqrt(2). A difference of 2 gives 1.41 and
    // is inked, 3 gives 2.12 and is clear. The second term does the same for the other diagonal, x
    // + y = 21.
    return static_cast<float>(std::abs(x - y)) * kInvSqrt2 <= kHalfLine ||
           static_cast<float>(std::abs(x + y - (kSize - 1))) * kInvSqrt2 <= kHalfLine;
  });
  return cross;
}

// The anchor toolbar's 16-pixel icons: an empty one for None, then a filled corner for each corner anchor.
// Like the other icons they live for the process; the list too, so that it still points at them at exit.
const std::vector<const engine::Object*>& AnchorIcons() {
  constexpr int kSize = 16, kMark = 6;
  static const auto* icons = new std::vector<const engine::Object*>([] {
    auto corner = [](const char* name, bool left, bool top) -> const engine::Object* {
      return MakeIcon(name, kSize, kWhite, [=](int x, int y) {
        // The mark takes 6 of 16 pixels: left is x 0 to 5, right is x 10 to 15. As y grows
        // upwards, top is y 10 to 15.
        return (left ? x < kMark : x >= kSize - kMark) && (top ? y >= kSize - kMark : y < kMark);
      });
    };
    // The order must follow the numeric values of DiagnosticsDockAnchor, since Anchor casts
    // between toolbar index and enum in both directions.
    return std::vector<const engine::Object*>{MakeIcon("None", kSize, kWhite, [](int, int) { return false; }),
                                              corner("TopLeft", true, true), corner("TopRight", false, true),
                                              corner("BottomLeft", true, false), corner("BottomRight", false, false)};
  }());
  return *icons;
}

// The log list's dots: red for errors and exceptions, yellow for warnings, cyan for the rest.
const engine::Texture2D* LogDot(engine::LogType type) {
  constexpr int kSize = 16;
  // 7.5 is the middle of pixels 0 to 15, which keeps the dot symmetrical. Pixel (11, 11) gives
  // 24.5, within 25, and is inked; (12, 11) gives 32.5 and is clear.
  constexpr float kCentre = 7.5f, kRadius = 5.0f;
  auto dot = [](int x, int y) {
    const float dx = static_cast<float>(x) - kCentre, dy = static_cast<float>(y) - kCentre;
    return dx * dx + dy * dy <= kRadius * kRadius;
  };
  static const engine::Texture2D* red = MakeIcon("ErrorDot", kSize, {255, 0, 0, 255}, dot);
  static const engine::Texture2D* yellow = MakeIcon("WarningDot", kSize, {255, 235, 4, 255}, dot);
  static const engine::Texture2D* cyan = MakeIcon("InfoDot", kSize, {0, 255, 255, 255}, dot);
  switch (type) {
    case engine::LogType::Error:
    case engine::LogType::Exception: return red;
    case engine::LogType::Warning: return yellow;
    default: return cyan;
  }
}

std::string Lower(std::string s) {
  // char may be signed, and tolower is undefined for negative values other than EOF, hence the
  // step through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string LocalTime() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills this function's own tm, while localtime may share one buffer between
  // threads.
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

std::string Format(const char* fmt, std::initializer_list<std::string> args) {
  std::string out;
  std::vector<std::string> a(args);
  for (const char* p = fmt; *p; ++p) {
    // Only one-digit placeholders such as {0} are recognised; other braces are copied as they are.
    // The tests stop at the terminating zero, so nothing past the end is read. An index without an
    // argument, such as {5} with two arguments, puts out nothing.
    if (*p == '{' && p[1] >= '0' && p[1] <= '9' && p[2] == '}') {
      size_t i = static_cast<size_t>(p[1] - '0');
      if (i < a.size()) out += a[i];
      p += 2;
    } else {
      out += *p;
    }
  }
  return out;
}
}  // namespace

DiagnosticsSkin& DiagnosticsSkin::Get() {
  static DiagnosticsSkin skin;
  return skin;
}

// ---- drawing helpers ----

bool DiagnosticsGUI::CloseButton() {
  return GUILayout::Button(CloseIcon(), &DiagnosticsSkin::Get().closeButton, {GUILayout::Width(22), GUILayout::Height(22)});
}

bool DiagnosticsGUI::Toggle(bool toggle, const std::string& label) {
  GUILayout::BeginHorizontal();
  GUILayout::Label(label);
  // The switch is a two-button toolbar: index 0 is ON and 1 is OFF, so true is passed as 0 and
  // turned back by the comparison below.
  int sel = GUILayout::Toolbar(toggle ? 0 : 1, {"ON", "OFF"}, &DiagnosticsSkin::Get().benchToggle, {GUILayout::Width(200)});
  GUILayout::EndHorizontal();
  return sel == 0;
}

DiagnosticsDockAnchor DiagnosticsGUI::Anchor(DiagnosticsDockAnchor anchor, const std::string& label) {
  GUILayout::BeginHorizontal();
  GUILayout::Label(label);
  const auto& icons = AnchorIcons();
  // The toolbar index is the enum value itself. Five icons of 16 make a width of 80.
  int sel = GUILayout::ImageToolbar(static_cast<int>(anchor), icons, &DiagnosticsSkin::Get().anchorToolbar,
                               {GUILayout::Width(16.0f * static_cast<float>(icons.size()))});
  GUILayout::EndHorizontal();
  return static_cast<DiagnosticsDockAnchor>(sel);
}

float DiagnosticsGUI::SliderLabel(float value, const std::string& label, float min, float max) {
  GUILayout::BeginHorizontal();
  GUILayout::Label(label, nullptr, {GUILayout::Width(200)});
  value = GUILayout::HorizontalSlider(value, min, max);
  GUILayout::Space(10);
  char buf[32];
  // Rounding affects the label only; the unrounded value is returned.
  std::snprintf(buf, sizeof buf, "%.2f", value);
  GUILayout::Label(buf);
  GUILayout::EndHorizontal();
  return value;
}

int DiagnosticsGUI::Selection(int index, const std::string& label, const std::vector<std::string>& options) {
  GUILayout::BeginHorizontal();
  GUILayout::Label(label);
  index = GUILayout::Toolbar(index, options, &DiagnosticsSkin::Get().benchTabBar);
  GUILayout::EndHorizontal();
  return index;
}

void DiagnosticsGUI::ChartPillar(float length, float maxLength) {
  GUILayout::BeginVertical(nullptr, {GUILayout::Height(maxLength)});
  // The gap comes first so that the bar stands on the bottom edge: a length of 30 out of 100
  // leaves 70 above it. length must not exceed maxLength, or the gap turns negative.
  GUILayout::Space(maxLength - length);
  GUILayout::Box("", &DiagnosticsSkin::Get().chartPillar, {GUILayout::Height(length), GUILayout::Width(6)});
  GUILayout::EndVertical();
}

void DiagnosticsGUI::Progress(float length, float maxLength, float height) {
  GUILayout::Box("", &DiagnosticsSkin::Get().progressBackground, {GUILayout::Width(maxLength), GUILayout::Height(height)});
  GUILayout::Box("", &DiagnosticsSkin::Get().progress, {GUILayout::Width(length), GUILayout::Height(height)});
}

// ---- hot spot ----

engine::Rect DiagnosticsHotspot::ScreenRect(const engine::Rect& spot) const {
  // Spots are fractions of the longer screen side on both axes, so a square spot stays square: 0.1
  // by 0.1 on a 1920 by 1080 screen is 192 by 192 pixels.
  float s = static_cast<float>(std::max(engine::Screen::width(), engine::Screen::height()));
  return {spot.x * s, spot.y * s, spot.width * s, spot.height * s};
}

bool DiagnosticsHotspot::CountTap() {
  float now = engine::Time::unscaledTime();
  // Three taps are needed, each less than kTapWindow after the one before. The first sets tapCount
  // to 0, the second makes it 1, the third makes it 2 and returns true. A late tap counts as a new
  // first one.
  if (now - lastTapTime >= kTapWindow) {
    tapCount = 0;
  } else {
    ++tapCount;
    if (tapCount > 1) return true;
  }
  lastTapTime = now;
  return false;
}

bool DiagnosticsHotspot::Triggered() {
  for (auto& k : hotKeys)
    if (engine::Input::GetKeyDown(k)) return true;
  const float h = static_cast<float>(engine::Screen::height());
  auto inside = [&](engine::Vector2 bottomLeft) {
    // Input positions start at the bottom left and GUI rectangles at the top left, so y is
    // flipped: 100 from the bottom of a 1080 screen is 980 from the top.
    engine::Vector2 p{bottomLeft.x, h - bottomLeft.y};
    for (auto& spot : hotSpots)
      if (ScreenRect(spot).Contains(p)) return true;
    return false;
  };
  bool fired = false;
  for (int i = 0; i < engine::Input::touchCount(); ++i) {
    engine::Touch t = engine::Input::GetTouch(i);
    // CountTap changes the tap state, so it must stand last and run only for a finished touch
    // inside a spot. The loop goes on after a hit, so the remaining touches are counted too.
    if (t.phase == engine::TouchPhase::Ended && inside(t.position) && CountTap()) fired = true;
  }
  if (engine::Input::GetMouseButtonUp(0)) {
    engine::Vector3 m = engine::Input::mousePosition();
    if (inside({m.x, m.y}) && CountTap()) fired = true;
  }
  return fired;
}

void DiagnosticsHotspot::DrawMarkers(bool error) {
  float t = engine::Time::time();
  engine::Color saved = GUI::color;
  // sin - 0.5 is positive for a third of each cycle and at most 0.5, so the marker pulses up to an
  // alpha of 0.3 and is clear in between. The error pulse is four times as fast, about 1.6 seconds
  // a cycle against 6.3.
  GUI::color = error ? engine::Color(1, 0, 0, engine::math::Clamp01(std::sin(4 * t) - 0.5f) * 0.6f)
                     : engine::Color(1, 1, 1, engine::math::Clamp01(std::sin(t) - 0.5f) * 0.6f);
  for (auto& spot : hotSpots) GUI::DrawTexture(ScreenRect(spot), WhiteTexture());
  // GUI::color applies to whatever is drawn next, so the old value has to be put back.
  GUI::color = saved;
}

// ---- frame rate ----

void DiagnosticsFpsCounter::Start() {
  Reset();
  // A repeated Start resets the statistics but does not subscribe twice, which would count each
  // frame double. The callback holds this, so Stop must run before the counter is destroyed.
  if (sub_ == 0)
    sub_ = Scheduler::FrameEvent().Add([this] { Sample(engine::Time::unscaledDeltaTime()); });
}

void DiagnosticsFpsCounter::Stop() {
  if (sub_ != 0) Scheduler::FrameEvent().Remove(sub_);
  sub_ = 0;
}

void DiagnosticsFpsCounter::Reset() {
  timeLeft_ = sampleInterval;
  accumulated_ = 0;
  frames_ = 0;
  current = average = minimum = maximum = 0;
  samples.clear();
}

void DiagnosticsFpsCounter::Sample(float unscaledDelta) {
  // Frames and time add up until the interval is used up: 30 frames in 0.5 seconds give 30 / 0.5 =
  // 60. Time beyond the interval is counted in this sample and not carried into the next.
  timeLeft_ -= unscaledDelta;
  accumulated_ += unscaledDelta;
  ++frames_;
  if (timeLeft_ > 0) return;
  timeLeft_ = sampleInterval;
  // A sample with no time passed (a stalled clock) counts as 0 rather than dividing by zero.
  current = accumulated_ > 0 ? static_cast<int>(frames_ / accumulated_) : 0;
  accumulated_ = 0;
  frames_ = 0;
  samples.push_back(current);
  while (static_cast<int>(samples.size()) > sampleWindowLength) samples.pop_front();
  long long sum = 0;
  // With a window length of 0 the loop above removes even the new sample, so an empty list is
  // handled here and in the average.
  minimum = samples.empty() ? 0 : samples.front();
  maximum = minimum;
  for (int s : samples) {
    sum += s;
    minimum = std::min(minimum, s);
    maximum = std::max(maximum, s);
  }
  // Integer division drops the fraction: 59, 60 and 60 average to 59.
  average = samples.empty() ? 0 : static_cast<int>(sum / static_cast<long long>(samples.size()));
}

std::string DiagnosticsFpsProfiler::ColorOf(int value) const {
  // Both limits are exclusive, so a value equal to warningFPSValue gets the second colour. The
  // tests go from the upper limit down and expect warningFPSValue to be the higher of the two.
  if (value > warningFPSValue) return "47FF6EFF";
  if (value > criticalFPSValue) return "FFAD1CFF";
  return "FF4747FF";
}

const std::string& DiagnosticsFpsProfiler::DockText() {
  using SB = StringBuilderExtensions;
  // One buffer is reused and returned by reference, so the text holds only until the next call.
  builder_.clear();
  builder_ += "<color=#";
  builder_ += ColorOf(counter.current);
  builder_ += "><b>FPS: ";
  SB::Concat(builder_, static_cast<int32_t>(counter.current));
  if (dockFPSMillisecond) {
    builder_ += " [";
    // A rate of 0, as before the first sample, shows 0 instead of dividing by zero; 50 frames a
    // second shows 20 ms.
    SB::Concat(builder_, counter.current > 0 ? 1000.0f / static_cast<float>(counter.current) : 0.0f, 1);
    builder_ += "ms] ";
  }
  builder_ += "</b></color>";
  if (dockFPSAverage) {
    builder_ += "<color=#";
    builder_ += ColorOf(counter.average);
    builder_ += "><b>AVG: ";
    SB::Concat(builder_, static_cast<int32_t>(counter.average));
    builder_ += "</b></color>";
  }
  if (dockFPSMinMax) {
    builder_ += "\n<color=#";
    builder_ += ColorOf(counter.minimum);
    builder_ += "><b>MIN: ";
    SB::Concat(builder_, static_cast<int32_t>(counter.minimum));
    builder_ += "</b></color> <color=#";
    builder_ += ColorOf(counter.maximum);
    builder_ += "><b>MAX: ";
    SB::Concat(builder_, static_cast<int32_t>(counter.maximum));
    builder_ += "</b></color>";
  }
  return builder_;
}

std::string DiagnosticsFpsProfiler::SummaryLine() const {
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f", counter.current > 0 ? 1000.0 / counter.current : 0.0);
  return Format(
      "<color=#{0}><b>FPS: {1} [{2}ms]</b></color> <color=#{3}><b>AVG: {4}</b></color> <color=#{5}><b>MIN: "
      "{6}</b></color> <color=#{7}><b>MAX: {8}</b></color>",
      {ColorOf(counter.current), std::to_string(counter.current), ms, ColorOf(counter.average),
       std::to_string(counter.average), ColorOf(counter.minimum), std::to_string(counter.minimum),
       ColorOf(counter.maximum), std::to_string(counter.maximum)});
}

void DiagnosticsFpsProfiler::DrawDock(const engine::GUIStyle& labelStyle) {
  // The font size is set on a copy, because the dock passes the same style on to the other items
  // in the corner.
  engine::GUIStyle style = labelStyle;
  style.fontSize = dockFontSize;
  GUILayout::Label(DockText(), &style);
}

void DiagnosticsFpsProfiler::DrawTab() {
  GUILayout::Label("Profile Chart: ");
  GUILayout::BeginHorizontal();
  engine::Color saved = GUI::color;
  for (int s : counter.samples) {
    // These tests repeat the limits in ColorOf and must be changed along with them, or chart and
    // text would disagree.
    GUI::color = s > warningFPSValue ? engine::Color::green()
                                     : (s > criticalFPSValue ? engine::Color(1, 0.92f, 0.016f, 1) : engine::Color::red());
    // Capped at the chart height, so a sample of 144 is drawn as 100 and the gap in ChartPillar
    // stays at 0 or more.
    DiagnosticsGUI::ChartPillar(static_cast<float>(std::min(s, 100)), 100);
  }
  GUI::color = saved;
  GUILayout::EndHorizontal();
  GUILayout::Label(SummaryLine());
  GUILayout::Label("Statistics: ");
  // The sliders write straight into the running counter. A new interval takes effect once the
  // current one ends, and a shorter window is trimmed at the next sample.
  counter.sampleInterval = DiagnosticsGUI::SliderLabel(counter.sampleInterval, "Sample Interval: ", 0.1f, 10);
  counter.sampleWindowLength = static_cast<int>(
      DiagnosticsGUI::SliderLabel(static_cast<float>(counter.sampleWindowLength), "Samples Window Length: ", 10, 50));
  warningFPSValue = static_cast<int>(DiagnosticsGUI::SliderLabel(static_cast<float>(warningFPSValue), "FPS Warning Value: ", 0, 100));
  criticalFPSValue = static_cast<int>(DiagnosticsGUI::SliderLabel(static_cast<float>(criticalFPSValue), "FPS Critical Value: ", 0, 100));
  GUILayout::Label("Docker: ");
  anchor = DiagnosticsGUI::Anchor(anchor, "Dock Anchor: ");
  dockFontSize = static_cast<int>(DiagnosticsGUI::SliderLabel(static_cast<float>(dockFontSize), "Dock Font Size", 5, 25));
  dockFPSAverage = DiagnosticsGUI::Toggle(dockFPSAverage, "Dock FPS Average");
  dockFPSMinMax = DiagnosticsGUI::Toggle(dockFPSMinMax, "Dock FPS Min Max");
}

// ---- generic ----

std::string DiagnosticsGeneric::ShaderLevelText(int level) {
  // A level not listed here, such as 35, gives "unknown".
  switch (level) {
    case 20: return "2.0";
    case 30: return "3.0";
    case 40: return "4.0";
    case 41: return "4.1";
    case 50: return "5.0";
    default: return "unknown";
  }
}

std::string DiagnosticsGeneric::CpuText() {
  return Format("CPU: {0} [{1}] cores", {engine::SystemInfo::processorType(), std::to_string(engine::SystemInfo::processorCount())});
}

std::string DiagnosticsGeneric::GpuText() {
  return Format("GPU: {0}, API: {1}", {engine::SystemInfo::graphicsDeviceName(), engine::SystemInfo::graphicsDeviceVersion()});
}

std::string DiagnosticsGeneric::ScreenText() {
  auto r = engine::Screen::currentResolution();
  char dpi[32];
  // %g drops trailing zeros, so 96 prints as 96 and not as 96.000000.
  std::snprintf(dpi, sizeof dpi, "%g", engine::Screen::dpi());
  return Format("Screen: {0}x{1}@{2}Hz, Window: {3}x{4}, DPI: {5}",
                {std::to_string(r.width), std::to_string(r.height), std::to_string(r.refreshRate),
                 std::to_string(engine::Screen::width()), std::to_string(engine::Screen::height()), dpi});
}

void DiagnosticsGeneric::DrawDock(const engine::GUIStyle& labelStyle) {
  engine::GUIStyle style = labelStyle;
  style.fontSize = dockFontSize;
  if (dockDeviceCPU) GUILayout::Label(CpuText(), &style);
  if (dockDeviceGPU) {
    GUILayout::Label(GpuText(), &style);
    GUILayout::Label(Format("GPU: SM: {0}", {ShaderLevelText(engine::SystemInfo::graphicsShaderLevel())}), &style);
  }
  if (dockDeviceMemory) {
    GUILayout::Label("RAM: " + std::to_string(engine::SystemInfo::systemMemorySize()) + " MB", &style);
    GUILayout::Label("VRAM: " + std::to_string(engine::SystemInfo::graphicsMemorySize()) + " MB", &style);
  }
  if (dockDeviceScreen) GUILayout::Label(ScreenText(), &style);
}

void DiagnosticsGeneric::DrawTab() {
  GUILayout::Label("System: ");
  GUILayout::Label(CpuText());
  GUILayout::Label(GpuText());
  GUILayout::Label("RAM: " + std::to_string(engine::SystemInfo::systemMemorySize()) + " MB");
  GUILayout::Label("VRAM: " + std::to_string(engine::SystemInfo::graphicsMemorySize()) + " MB");
  GUILayout::Label(ScreenText());
  GUILayout::Label("Application: ");
  GUILayout::Label(Format("Application version: {0}", {engine::Application::version()}));
  GUILayout::Label("Engine version: " + engine::SystemInfo::engineVersion());
  GUILayout::Label(Format("Company: {0}", {engine::Application::companyName()}));
  GUILayout::Label(Format("Product: {0}", {engine::Application::productName()}));
  GUILayout::Label(Format("Language: {0}", {engine::SystemInfo::systemLanguage()}));
  GUILayout::Label("Workbench: ");
  // DiagnosticsSystem reads these two flags: OnGUI uses them to choose the markers, and Update
  // clears the error mark only while errorTips is on.
  hotspotTips = DiagnosticsGUI::Toggle(hotspotTips, "HotSpot Tips");
  errorTips = DiagnosticsGUI::Toggle(errorTips, "Error Tips");
  GUILayout::Label("Docker: ");
  anchor = DiagnosticsGUI::Anchor(anchor, "Dock Anchor");
  dockFontSize = static_cast<int>(DiagnosticsGUI::SliderLabel(static_cast<float>(dockFontSize), "Dock Font Size", 5, 25));
  dockDeviceCPU = DiagnosticsGUI::Toggle(dockDeviceCPU, "Dock Device CPU");
  dockDeviceGPU = DiagnosticsGUI::Toggle(dockDeviceGPU, "Dock Device GPU");
  dockDeviceMemory = DiagnosticsGUI::Toggle(dockDeviceMemory, "Dock Device Memory");
  dockDeviceScreen = DiagnosticsGUI::Toggle(dockDeviceScreen, "Dock Device Screen");
}

// ---- memory ----

void DiagnosticsMemoryProfiler::DrawTab() {
  GUILayout::Label("Statistics: ");
  GUILayout::Label("<color=red><b>The engine profiler is off: memory information cannot be shown.</b></color>");
  warningMemoryPercent = DiagnosticsGUI::SliderLabel(warningMemoryPercent, "Memory Warning Percent: ", 0, 1);
  criticalMemoryPercent = DiagnosticsGUI::SliderLabel(criticalMemoryPercent, "Critical Warning Percent: ", 0, 1);
  // A button returns true only in the pass that handles its click, so the work runs once per click
  // although the tab is redrawn all the time.
  if (GUILayout::Button("Collect GC", &DiagnosticsSkin::Get().benchButton)) engine::GC::Collect();
  if (GUILayout::Button("Unload Unused Assets", &DiagnosticsSkin::Get().benchButton)) engine::Resources::UnloadUnusedAssets();
  GUILayout::Label("Docker: ");
  anchor = DiagnosticsGUI::Anchor(anchor, "Memory Anchor: ");
  dockFontSize = static_cast<int>(DiagnosticsGUI::SliderLabel(static_cast<float>(dockFontSize), "Dock Font Size", 5, 25));
  dockTotalMemory = DiagnosticsGUI::Toggle(dockTotalMemory, "Dock Total Memory: ");
  dockManagedMemory = DiagnosticsGUI::Toggle(dockManagedMemory, "Dock Managed Heap Memory: ");
}

// ---- log window ----

DiagnosticsConsole::~DiagnosticsConsole() { Stop(); }

void DiagnosticsConsole::Start() {
  // A second handler would list each message twice.
  if (handler_ != 0) return;
  // Creates the dot textures before messages start to arrive, so that drawing the list later only
  // looks them up.
  for (auto type : {engine::LogType::Error, engine::LogType::Warning, engine::LogType::Log}) LogDot(type);
  handler_ = engine::Debug::AddHandler(
      [this](const std::string& m, const std::string& st, engine::LogType t) { OnLog(m, st, t); });
}

void DiagnosticsConsole::Stop() {
  // 0 means no handler, so Stop can be called more than once, as OnDestroy followed by the
  // destructors does. The handler holds this and must be gone before the object is.
  if (handler_ != 0) engine::Debug::RemoveHandler(handler_);
  handler_ = 0;
}

void DiagnosticsConsole::OnLog(const std::string& message, const std::string& stackTrace, engine::LogType type) {
  std::lock_guard l(mutex_);
  int count = static_cast<int>(all_.size());
  // With a memoryLimit of 1000, a list of 1002 drops its 3 oldest entries and the new one makes
  // 1000. The list therefore moves between 1000 and 1002 rather than being trimmed on each
  // message.
  if (count > memoryLimit + 1) all_.erase(all_.begin(), all_.begin() + (count - memoryLimit + 1));
  all_.push_back({type, message, stackTrace, LocalTime()});
  // The mark stays set until ClearNewError; emptying the list with Clear leaves it alone.
  if (type == engine::LogType::Error || type == engine::LogType::Exception) newError_ = true;
}

void DiagnosticsConsole::Clear() {
  std::lock_guard l(mutex_);
  all_.clear();
  shown_.clear();
}

bool DiagnosticsConsole::Passes(const Item& item) const {
  bool kind = false;
  switch (item.type) {
    case engine::LogType::Error:
    case engine::LogType::Exception: kind = showError; break;
    case engine::LogType::Warning: kind = showWarning; break;
    default: kind = showInfo; break;
  }
  // Both texts are lowered so that case does not matter. An empty filter is found at position 0,
  // so then the kind alone decides.
  return kind && Lower(item.message).find(Lower(filter)) != std::string::npos;
}

void DiagnosticsConsole::Rebuild() {
  // With no filter text and all kinds switched on, shown_ stays empty and Shown hands out all_,
  // which avoids keeping the log twice. The caller must hold mutex_, as SetFilter and SetShown do.
  filtered_ = !(filter.empty() && showInfo && showWarning && showError);
  shown_.clear();
  if (!filtered_) return;
  for (auto& item : all_)
    if (Passes(item)) shown_.push_back(item);
}

void DiagnosticsConsole::SetFilter(const std::string& text) {
  std::lock_guard l(mutex_);
  // DrawTab calls this on each pass, so unchanged text returns early instead of filtering the
  // whole list again.
  if (text == filter) return;
  filter = text;
  Rebuild();
}

void DiagnosticsConsole::SetShown(bool info, bool warning, bool error) {
  std::lock_guard l(mutex_);
  if (info == showInfo && warning == showWarning && error == showError) return;
  showInfo = info;
  showWarning = warning;
  showError = error;
  Rebuild();
}

bool DiagnosticsConsole::newError() const {
  std::lock_guard l(mutex_);
  return newError_;
}
void DiagnosticsConsole::ClearNewError() {
  std::lock_guard l(mutex_);
  newError_ = false;
}
size_t DiagnosticsConsole::totalCount() const {
  std::lock_guard l(mutex_);
  return all_.size();
}
bool DiagnosticsConsole::filtered() const {
  std::lock_guard l(mutex_);
  return filtered_;
}
std::vector<DiagnosticsConsole::Item> DiagnosticsConsole::Shown() const {
  std::lock_guard l(mutex_);
  // The result is a copy made under the lock, so the caller can walk through it while OnLog adds
  // or erases entries.
  return filtered_ ? shown_ : all_;
}

void DiagnosticsConsole::DrawTab() {
  auto& skin = DiagnosticsSkin::Get();
  GUILayout::BeginHorizontal();
  if (GUILayout::Button("Clear", &skin.benchButton, {GUILayout::Width(60)})) Clear();
  // The new control values are held in locals and handed to SetFilter and SetShown after the row.
  // Writing the fields directly would hide the change from their comparisons, and Rebuild would
  // not run.
  std::string f = GUILayout::TextField(filter, {GUILayout::Height(20)});
  engine::Color saved = GUI::color;
  GUI::color = {0.75f, 0.5f, 0.5f, 1};
  bool e = GUILayout::Toggle(showError, "Error", &skin.benchToggle, {GUILayout::Width(80)});
  GUI::color = {0.95f, 0.95f, 0.3f, 1};
  bool w = GUILayout::Toggle(showWarning, "Warning", &skin.benchToggle, {GUILayout::Width(80)});
  GUI::color = {0.5f, 0.75f, 0.5f, 1};
  bool d = GUILayout::Toggle(showInfo, "Debug", &skin.benchToggle, {GUILayout::Width(80)});
  GUI::color = saved;
  SetFilter(f);
  SetShown(d, w, e);
  std::vector<Item> shown = Shown();
  bool isFiltered = filtered();
  GUILayout::Label(isFiltered ? "Find " + std::to_string(shown.size()) + " matching logs"
                              : "Total " + std::to_string(shown.size()) + " logs",
                   nullptr, {GUILayout::Height(20)});
  GUILayout::EndHorizontal();
  GUILayout::Space(5);
  scroll = GUILayout::BeginScrollView(scroll, &skin.textArea);
  // Only the newest entries are drawn: 500 entries with a showLimit of 100 start at index 400. The
  // comparison comes first because the sizes are unsigned and a shorter list would wrap below
  // zero.
  size_t first = shown.size() > static_cast<size_t>(showLimit) ? shown.size() - showLimit : 0;
  for (size_t i = first; i < shown.size(); ++i) {
    const Item& item = shown[i];
    bool err = item.type == engine::LogType::Error || item.type == engine::LogType::Exception;
    bool warn = item.type == engine::LogType::Warning;
    GUILayout::BeginHorizontal(i % 2 == 0 ? &skin.evenLine : &skin.oddLine);
    GUILayout::Label(LogDot(item.type), &skin.logIcon);
    GUI::color = err ? engine::Color::red() : (warn ? engine::Color(1, 0.92f, 0.016f, 1) : engine::Color::white());
    GUILayout::Label(item.time + " | " + item.message);
    // Restored before the stack trace, which is drawn in the normal colour and not in that of the
    // message.
    GUI::color = saved;
    GUILayout::EndHorizontal();
    if (!item.stackTrace.empty()) GUILayout::Label(item.stackTrace);
  }
  GUILayout::EndScrollView();
  GUILayout::Space(10);
}

// ---- bench and dock ----

void DiagnosticsBench::AddTab(DiagnosticsTab* tab) {
  // The bench keeps the bare pointer, so the tab must live as long as the bench draws it. The
  // titles are rebuilt in the same order, as one index serves both lists.
  tabs_.push_back(tab);
  titles_.clear();
  for (auto* t : tabs_) titles_.push_back(t->title());
}

bool DiagnosticsBench::Draw(bool portrait) {
  auto& skin = DiagnosticsSkin::Get();
  engine::Rect area{kBenchX, kBenchY, portrait ? kBenchShort : kBenchLong, portrait ? kBenchLong : kBenchShort};
  GUILayout::BeginArea(area, &skin.benchPanel);
  GUILayout::BeginHorizontal(&skin.benchTitle);
  GUILayout::Space(20);
  GUILayout::Label("Diagnostics Bench", &skin.benchTitleLabel);
  bool close = DiagnosticsGUI::CloseButton();
  GUILayout::EndHorizontal();
  if (!tabs_.empty()) {
    // The clamp keeps selected valid for tabs_ below. Without tabs its upper bound would be -1,
    // which the check above rules out.
    selected = GUILayout::Toolbar(std::clamp(selected, 0, static_cast<int>(tabs_.size()) - 1), titles_, &skin.benchTabBar);
    GUILayout::BeginVertical(&skin.benchContent);
    scroll = GUILayout::BeginScrollView(scroll);
    tabs_[selected]->DrawTab();
    GUILayout::EndScrollView();
    GUILayout::Space(10);
    GUILayout::EndVertical();
  }
  GUILayout::EndArea();
  // False means the close button was pressed; OnGUI stores the result in benchOpen.
  return !close;
}

void DiagnosticsDock::Draw(engine::Vector2 size) {
  static const engine::TextAnchor aligns[] = {engine::TextAnchor::UpperLeft, engine::TextAnchor::UpperRight,
                                              engine::TextAnchor::LowerLeft, engine::TextAnchor::LowerRight};
  // Each corner gets its own area over the full size, so its items stack independently of the
  // others. An anchor of 0, the None icon, matches no pass and hides the item.
  for (int corner = 1; corner <= 4; ++corner) {
    // A copy, so the alignment does not change the label style of the shared skin.
    engine::GUIStyle style = GUI::skin().label;
    style.alignment = aligns[corner - 1];
    GUILayout::BeginArea({0, 0, size.x, size.y});
    if (corner >= 3) GUILayout::FlexibleSpace();  // the lower corners fill from the bottom
    for (auto* item : items_)
      if (static_cast<int>(item->dockAnchor()) == corner) item->DrawDock(style);
    GUILayout::EndArea();
  }
}

// ---- the component ----

engine::Ref<DiagnosticsSystem> DiagnosticsSystem::s_instance;

DiagnosticsSystem* DiagnosticsSystem::Instance() { return s_instance.Get(); }

DiagnosticsSystem::DiagnosticsSystem() = default;
DiagnosticsSystem::~DiagnosticsSystem() {
  // Both callbacks point into this object, so they are removed here even if OnDestroy did not run;
  // after OnDestroy these calls do nothing.
  fps.counter.Stop();
  console.Stop();
}

void DiagnosticsSystem::Awake() {
  // A second overlay (a boot scene loaded again) does not take over: the boot drops it.
  if (!s_instance) s_instance = engine::Ref<DiagnosticsSystem>(this);
  engine::Object::DontDestroyOnLoad(gameObject());
  hotspot.hotKeys = hotKeys;
  hotspot.hotSpots = hotSpots;
  fps.counter.Start();
  console.Start();
}

void DiagnosticsSystem::Start() {
  // The order here is the drawing order within a corner and, below, the order of the tabs. The
  // pages belong to this component, so the pointers hold as long as it does. The console has a tab
  // but no dock text.
  dock.AddItem(&generic);
  dock.AddItem(&fps);
  dock.AddItem(&memory);
  bench.AddTab(&generic);
  bench.AddTab(&fps);
  bench.AddTab(&memory);
  bench.AddTab(&console);
}

void DiagnosticsSystem::Update() {
  // Hot keys and taps are looked at only while the bench is closed. Once it is open, errors count
  // as seen, so the mark is cleared each frame and the red markers stop.
  if (!benchOpen) {
    if (hotspot.Triggered()) benchOpen = true;
    return;
  }
  if (generic.errorTips) console.ClearNewError();
}

void DiagnosticsSystem::OnGUI() {
  // Drawn before the matrix is changed, because ScreenRect gives real screen pixels. A new error
  // takes precedence over the plain tips.
  if (generic.errorTips && console.newError())
    hotspot.DrawMarkers(true);
  else if (generic.hotspotTips)
    hotspot.DrawMarkers(false);
  engine::Matrix4x4 saved = GUI::matrix;
  float sw = static_cast<float>(engine::Screen::width()), sh = static_cast<float>(engine::Screen::height());
  bool portrait = sw < sh;
  float refW = portrait ? kRefShort : kRefLong, refH = portrait ? kRefLong : kRefShort;
  // At 1920 by 1080, x is scaled by 1920 / 1280 = 1.5 and y by 1080 / 768 = 1.41, so the layout
  // fills the screen at the cost of a slight stretch.
  GUI::matrix = glm::scale(engine::Matrix4x4(1.0f), engine::Vector3(sw / refW, sh / refH, 1));
  // The dock covers the screen in the scaled space: the reference size, not the screen's.
  dock.Draw({refW, refH});
  if (benchOpen) benchOpen = bench.Draw(portrait);
  // Put back so that later GUI drawing is not scaled as well.
  GUI::matrix = saved;
}

void DiagnosticsSystem::OnDestroy() {
  fps.counter.Stop();
  console.Stop();
  // Only the registered overlay clears the pointer; when a second one is destroyed, the first must
  // stay reachable through Instance.
  if (s_instance.Get() == this) s_instance.Reset();
}

// These two lists are the fields registered for the component, and Awake hands them to hotspot.
KESTRA_REGISTER_TYPE(DiagnosticsSystem, "Kestra.DiagnosticsSystem", "ScriptBehaviour") {
  type.Field("hotKeys", &DiagnosticsSystem::hotKeys).Field("hotSpots", &DiagnosticsSystem::hotSpots);
}

}  // namespace Kestra
