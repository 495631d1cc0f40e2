#pragma once
// Immediate-mode GUI. Nothing is drawn: each OnGUI pass records its controls (kind, rectangle, text, style,
// colour) into the frame's record, and scripted input answers them on a later pass — a click on a button
// or toolbar option by its text, a new value for a slider or text field by its order in the pass.
// Layout is simple and deterministic: areas, vertical and horizontal groups, fixed line heights; a flexible
// space in an area pushes what follows it to the area's bottom.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Object;

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct GUIStyle {
  std::string name;
  int fontSize = 0;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  bool wordWrap = false;
  Color textColor = Color::white();
  const Object* background = nullptr;
  float fixedHeight = 0;
  float fixedWidth = 0;
  int padding = 2;
  GUIStyle() = default;
  explicit GUIStyle(std::string n) : name(std::move(n)) {}
};

struct GUISkin {
  GUIStyle label{"label"}, button{"button"}, toggle{"toggle"}, box{"box"}, textField{"textfield"},
      textArea{"textarea"}, horizontalSlider{"horizontalslider"}, horizontalSliderThumb{"horizontalsliderthumb"},
      window{"window"}, scrollView{"scrollview"};
};

struct GUILayoutOption {
  enum Kind { Width, Height, ExpandWidth, ExpandHeight, MinWidth, MaxWidth } kind;
  float value;
};

// One recorded control.
struct GuiRecord {
  std::string kind;  // "Label", "Button", "Toggle", "Toolbar", "Slider", "TextField", "Box", "Texture", "Area", ...
  Rect rect;
  std::string text;
  std::string style;
  Color color;
  std::vector<std::string> options;  // toolbar options
  float value = 0;                   // slider value, toggle state, toolbar selection
  const Object* texture = nullptr;
  TextAnchor alignment = TextAnchor::UpperLeft;  // the style's, where the text sits in the rectangle
  Matrix4x4 matrix = Matrix4x4(1.0f);            // GUI::matrix when it was drawn: rect is in its space
};

class GUI {
 public:
  static Color color;
  static Color contentColor;
  static Color backgroundColor;
  static Matrix4x4 matrix;
  static bool enabled;
  static GUISkin& skin();

  static void Label(Rect r, const std::string& text, const GUIStyle* style = nullptr);
  static bool Button(Rect r, const std::string& text, const GUIStyle* style = nullptr);
  static void Box(Rect r, const std::string& text, const GUIStyle* style = nullptr);
  static void DrawTexture(Rect r, const Object* texture);
  static bool Toggle(Rect r, bool value, const std::string& text);
  static float HorizontalSlider(Rect r, float value, float left, float right);
  static std::string TextField(Rect r, const std::string& text);
};

class GUILayout {
 public:
  using Opts = std::vector<GUILayoutOption>;
  static GUILayoutOption Width(float w) { return {GUILayoutOption::Width, w}; }
  static GUILayoutOption Height(float h) { return {GUILayoutOption::Height, h}; }
  static GUILayoutOption ExpandWidth(bool e) { return {GUILayoutOption::ExpandWidth, e ? 1.0f : 0.0f}; }

  static void BeginArea(Rect r, const GUIStyle* style = nullptr);
  static void EndArea();
  static void BeginHorizontal(const GUIStyle* style = nullptr, Opts opts = {});
  static void EndHorizontal();
  static void BeginVertical(const GUIStyle* style = nullptr, Opts opts = {});
  static void EndVertical();
  static Vector2 BeginScrollView(Vector2 scroll, const GUIStyle* style = nullptr, Opts opts = {});
  static void EndScrollView();
  static void Space(float pixels);
  static void FlexibleSpace();

  static void Label(const std::string& text, const GUIStyle* style = nullptr, Opts opts = {});
  static void Label(const Object* texture, const GUIStyle* style = nullptr, Opts opts = {});
  static bool Button(const std::string& text, const GUIStyle* style = nullptr, Opts opts = {});
  static bool Button(const Object* texture, const GUIStyle* style = nullptr, Opts opts = {});
  static void Box(const std::string& text, const GUIStyle* style = nullptr, Opts opts = {});
  static bool Toggle(bool value, const std::string& text, const GUIStyle* style = nullptr, Opts opts = {});
  static int Toolbar(int selected, const std::vector<std::string>& options, const GUIStyle* style = nullptr,
                     Opts opts = {});
  // A toolbar of images; scripted clicks name an image by its object name, as for image buttons.
  static int ImageToolbar(int selected, const std::vector<const Object*>& images,
                          const GUIStyle* style = nullptr, Opts opts = {});
  static float HorizontalSlider(float value, float left, float right, Opts opts = {});
  static std::string TextField(const std::string& text, Opts opts = {});
};

// The recording and the scripted input, for tests and the host.
class GuiSystem {
 public:
  // Called by the player loop around the OnGUI pass.
  static void BeginPass();
  static void EndPass();
  // The records of the last finished pass, and of the pass under way.
  static const std::vector<GuiRecord>& lastPass();
  static const std::vector<GuiRecord>& currentPass();
  // Scripted input for the next pass: a click on the first button or toolbar option or toggle with this text
  // (an image button or option: with its image's object name).
  static void Click(const std::string& text);
  // The n-th slider or text field of the next pass gets this value.
  static void SetSlider(int index, float value);
  static void SetText(int index, const std::string& text);
  static void Reset();
  // Helpers over the last pass.
  static bool Shows(const std::string& textPart);
  static std::vector<const GuiRecord*> Find(const std::string& kind);
  // Where on the screen a record's text is anchored: the point of its rectangle that its alignment names
  // (the lower-right corner for LowerRight), through the matrix it was drawn under.
  static Vector2 TextPoint(const GuiRecord& record);
};

}  // namespace engine
