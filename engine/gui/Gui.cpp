/*
 * Records each GUI control as data and answers it from scripted input, with one State object
 * shared by all the calls. A pass runs from BeginPass to EndPass: controls called in between take
 * a rectangle from the caller or from the innermost layout group, append a record to the current
 * list, and use up any input that matches them. EndPass turns the current list into the last one,
 * which Shows and Find read. Clicks, slider values and texts are therefore queued before the pass
 * that is to answer them.
 */
#include "engine/gui/Gui.h"

#include <algorithm>
#include <cstdint>
#include <deque>

#include "engine/core/Object.h"

namespace engine {

// Settings in force for the controls that follow. Record copies color and matrix into each record,
// so a change does not touch controls already recorded; BeginPass sets all five back to these same
// values.
Color GUI::color = Color::white();
Color GUI::contentColor = Color::white();
Color GUI::backgroundColor = Color::white();
Matrix4x4 GUI::matrix = Matrix4x4(1.0f);
bool GUI::enabled = true;

namespace {

constexpr float kLineHeight = 20;
constexpr float kDefaultWidth = 100;

// An open layout group. Its children only move cursor and extent; rect keeps the origin, so a
// child's place is origin plus cursor.
struct Group {
  Rect rect;      // where the group starts (its origin) and its width
  bool horizontal;
  float cursor;   // next free offset along the group's axis
  float extent;   // size across the axis so far
  size_t flexibleAt = SIZE_MAX;  // the first record after a flexible space, in an area
};

struct State {
  std::vector<GuiRecord> current, last;
  std::vector<Group> groups;
  // Clicks queue up, so the same text can be clicked twice in a pass; sliders and texts are keyed
  // by order of appearance, and a second value for an index replaces the first.
  std::deque<std::string> clicks;
  std::map<int, float> sliders;
  std::map<int, std::string> texts;
  int sliderIndex = 0, textIndex = 0;
  GUISkin skin;
};
State& S() {
  static State s;
  return s;
}

const GUIStyle& Or(const GUIStyle* s, const GUIStyle& def) { return s ? *s : def; }

void Record(const std::string& kind, Rect r, const std::string& text, const GUIStyle& style,
            const Object* texture = nullptr, float value = 0, std::vector<std::string> options = {}) {
  GuiRecord rec;
  rec.kind = kind;
  rec.rect = r;
  rec.text = text;
  rec.style = style.name;
  rec.color = GUI::color;
  rec.texture = texture;
  rec.value = value;
  rec.options = std::move(options);
  rec.alignment = style.alignment;
  rec.matrix = GUI::matrix;
  S().current.push_back(std::move(rec));
}

// Uses up the first queued click with exactly this text. Of two buttons with the same text, one
// click answers the one called first; a second click is needed for the other.
bool TakeClick(const std::string& text) {
  auto& c = S().clicks;
  auto it = std::find(c.begin(), c.end(), text);
  if (it == c.end()) return false;
  c.erase(it);
  return true;
}

// The first option of the kind wins. Layout asks only for Width and Height, so the other kinds
// have no effect on a rectangle.
float OptionValue(const GUILayout::Opts& opts, GUILayoutOption::Kind k, float def) {
  for (auto& o : opts)
    if (o.kind == k) return o.value;
  return def;
}

// The next rectangle of the innermost group.
Rect Next(const GUIStyle& style, const GUILayout::Opts& opts, float defaultWidth = kDefaultWidth) {
  auto& groups = S().groups;
  if (groups.empty()) groups.push_back({Rect{0, 0, 0, 0}, false, 0, 0});
  Group& g = groups.back();
  // Height and width are chosen in the same order: the caller's option, then a positive fixed size
  // in the style, then the default. With no width given, a control in a vertical group fills the
  // group's width, while one in a horizontal group takes defaultWidth.
  float h = OptionValue(opts, GUILayoutOption::Height, style.fixedHeight > 0 ? style.fixedHeight : kLineHeight);
  float w = OptionValue(opts, GUILayoutOption::Width,
                        style.fixedWidth > 0 ? style.fixedWidth : (g.horizontal ? defaultWidth : g.rect.width));
  Rect r;
  if (g.horizontal) {
    r = {g.rect.x + g.cursor, g.rect.y, w, h};
    g.cursor += w;
    g.extent = std::max(g.extent, h);
  } else {
    r = {g.rect.x, g.rect.y + g.cursor, w, h};
    g.cursor += h;
    g.extent = std::max(g.extent, w);
  }
  return r;
}

void PushGroup(bool horizontal) {
  auto& groups = S().groups;
  if (groups.empty()) groups.push_back({Rect{0, 0, 0, 0}, false, 0, 0});
  Group& parent = groups.back();
  // The new group starts at the parent's next free spot. A size of 0 marks the direction in which
  // its content decides, which is also why FlexibleSpace, which needs a height above 0, works only
  // directly in an area.
  Rect origin = parent.horizontal ? Rect{parent.rect.x + parent.cursor, parent.rect.y, 0, parent.rect.height}
                                  : Rect{parent.rect.x, parent.rect.y + parent.cursor, parent.rect.width, 0};
  groups.push_back({origin, horizontal, 0, 0});
}

void PopGroup() {
  auto& groups = S().groups;
  // The bottom group stays, so an unmatched End call changes nothing when it is the only one open.
  if (groups.size() < 2) return;
  // Copied, since pop_back would end the life of a referenced element.
  Group done = groups.back();
  groups.pop_back();
  Group& parent = groups.back();
  // The parent moves on by the finished group's real size. A row of two controls, 100 by 20 and
  // 100 by 30, ends with cursor 200 and extent 30, so a vertical parent advances by 30 and widens
  // to at least 200.
  float along = done.horizontal ? done.extent : done.cursor;   // height of the finished group
  float across = done.horizontal ? done.cursor : done.extent;  // width
  if (parent.horizontal) {
    parent.cursor += across;
    parent.extent = std::max(parent.extent, along);
  } else {
    parent.cursor += along;
    parent.extent = std::max(parent.extent, across);
  }
}

}  // namespace

GUISkin& GUI::skin() { return S().skin; }

void GUI::Label(Rect r, const std::string& text, const GUIStyle* style) { Record("Label", r, text, Or(style, skin().label)); }
bool GUI::Button(Rect r, const std::string& text, const GUIStyle* style) {
  Record("Button", r, text, Or(style, skin().button));
  // A disabled button is still recorded but leaves the click queued, so a later enabled control
  // with the same text can take it in this pass.
  return enabled && TakeClick(text);
}
void GUI::Box(Rect r, const std::string& text, const GUIStyle* style) { Record("Box", r, text, Or(style, skin().box)); }
void GUI::DrawTexture(Rect r, const Object* texture) { Record("Texture", r, "", skin().box, texture); }
bool GUI::Toggle(Rect r, bool value, const std::string& text) {
  // Flipped before recording, so the record shows the state the caller gets back.
  if (enabled && TakeClick(text)) value = !value;
  Record("Toggle", r, text, skin().toggle, nullptr, value ? 1.0f : 0.0f);
  return value;
}
float GUI::HorizontalSlider(Rect r, float value, float left, float right) {
  // Counted even when disabled, so the indices of later sliders do not shift. GUILayout's slider
  // comes through here too and shares the count.
  int index = S().sliderIndex++;
  auto it = S().sliders.find(index);
  if (enabled && it != S().sliders.end()) {
    // The ends may be given in either order: with left 100 and right 0, a scripted 150 becomes
    // 100. Only scripted values are clamped; the caller's own passes through as it is.
    value = std::clamp(it->second, std::min(left, right), std::max(left, right));
    S().sliders.erase(it);
  }
  Record("Slider", r, "", skin().horizontalSlider, nullptr, value);
  return value;
}
std::string GUI::TextField(Rect r, const std::string& text) {
  int index = S().textIndex++;
  std::string out = text;
  auto it = S().texts.find(index);
  if (enabled && it != S().texts.end()) {
    out = it->second;
    S().texts.erase(it);
  }
  Record("TextField", r, out, skin().textField);
  return out;
}

void GUILayout::BeginArea(Rect r, const GUIStyle* style) {
  Record("Area", r, "", Or(style, GUI::skin().box));
  // Placed by its own rectangle, so an area neither starts at the enclosing group's cursor nor
  // moves it.
  S().groups.push_back({r, false, 0, 0});
}
void GUILayout::EndArea() {
  auto& g = S().groups;
  if (g.empty()) return;
  const Group& area = g.back();
  // Height left below the content. In an area 200 high with a label, a flexible space and a
  // button, each control 20 high, room is 160, and the button moves from y 20 to 180, ending at
  // the bottom edge.
  float room = area.rect.height - area.cursor;
  auto& records = S().current;
  if (area.flexibleAt != SIZE_MAX && room > 0)
    for (size_t i = area.flexibleAt; i < records.size(); ++i) records[i].rect.y += room;
  g.pop_back();
}
void GUILayout::BeginHorizontal(const GUIStyle*, Opts) { PushGroup(true); }
void GUILayout::EndHorizontal() { PopGroup(); }
void GUILayout::BeginVertical(const GUIStyle*, Opts) { PushGroup(false); }
void GUILayout::EndVertical() { PopGroup(); }
Vector2 GUILayout::BeginScrollView(Vector2 scroll, const GUIStyle*, Opts) {
  PushGroup(false);
  // The scroll offset is handed back unchanged and does not shift the content.
  return scroll;
}
void GUILayout::EndScrollView() { PopGroup(); }
void GUILayout::Space(float pixels) {
  auto& groups = S().groups;
  if (groups.empty()) groups.push_back({Rect{0, 0, 0, 0}, false, 0, 0});
  groups.back().cursor += pixels;
}
void GUILayout::FlexibleSpace() {
  // Only an area knows its height; elsewhere the space takes nothing, as in a group sized by its content.
  auto& groups = S().groups;
  // Only the first flexible space of an area counts. It notes the index of the next record, and
  // EndArea moves everything from there on once the content's height is known.
  if (!groups.empty() && !groups.back().horizontal && groups.back().rect.height > 0 &&
      groups.back().flexibleAt == SIZE_MAX)
    groups.back().flexibleAt = S().current.size();
}

void GUILayout::Label(const std::string& text, const GUIStyle* style, Opts opts) {
  const GUIStyle& st = Or(style, GUI::skin().label);
  Record("Label", Next(st, opts), text, st);
}
void GUILayout::Label(const Object* texture, const GUIStyle* style, Opts opts) {
  const GUIStyle& st = Or(style, GUI::skin().label);
  Record("Texture", Next(st, opts, kLineHeight), "", st, texture);
}
bool GUILayout::Button(const std::string& text, const GUIStyle* style, Opts opts) {
  const GUIStyle& st = Or(style, GUI::skin().button);
  Record("Button", Next(st, opts), text, st);
  return GUI::enabled && TakeClick(text);
}
bool GUILayout::Button(const Object* texture, const GUIStyle* style, Opts opts) {
  const GUIStyle& st = Or(style, GUI::skin().button);
  Record("Button", Next(st, opts, kLineHeight), "", st, texture);
  return GUI::enabled && TakeClick(texture ? texture->name() : "");
}
void GUILayout::Box(const std::string& text, const GUIStyle* style, Opts opts) {
  const GUIStyle& st = Or(style, GUI::skin().box);
  Record("Box", Next(st, opts), text, st);
}
bool GUILayout::Toggle(bool value, const std::string& text, const GUIStyle* style, Opts opts) {
  const GUIStyle& st = Or(style, GUI::skin().toggle);
  if (GUI::enabled && TakeClick(text)) value = !value;
  Record("Toggle", Next(st, opts), text, st, nullptr, value ? 1.0f : 0.0f);
  return value;
}
int GUILayout::ImageToolbar(int selected, const std::vector<const Object*>& images, const GUIStyle* style,
                            Opts opts) {
  std::vector<std::string> names;
  names.reserve(images.size());
  for (const Object* image : images) names.push_back(image ? image->name() : "");
  return Toolbar(selected, names, style, opts);
}
int GUILayout::Toolbar(int selected, const std::vector<std::string>& options, const GUIStyle* style, Opts opts) {
  const GUIStyle& st = Or(style, GUI::skin().button);
  // At most one click is used, and the lowest matching index wins; without a match the caller's
  // selection stands.
  if (GUI::enabled)
    for (size_t i = 0; i < options.size(); ++i)
      if (TakeClick(options[i])) {
        selected = static_cast<int>(i);
        break;
      }
  Record("Toolbar", Next(st, opts, kDefaultWidth * std::max<size_t>(1, options.size())), "", st, nullptr,
         static_cast<float>(selected), options);
  return selected;
}
float GUILayout::HorizontalSlider(float value, float left, float right, Opts opts) {
  Rect r = Next(GUI::skin().horizontalSlider, opts);
  return GUI::HorizontalSlider(r, value, left, right);
}
std::string GUILayout::TextField(const std::string& text, Opts opts) {
  Rect r = Next(GUI::skin().textField, opts);
  return GUI::TextField(r, text);
}

// Queued input is left alone here, since it was set for the pass now starting.
void GuiSystem::BeginPass() {
  State& s = S();
  s.current.clear();
  s.groups.clear();
  s.sliderIndex = 0;
  s.textIndex = 0;
  GUI::color = Color::white();
  GUI::contentColor = Color::white();
  GUI::backgroundColor = Color::white();
  GUI::matrix = Matrix4x4(1.0f);
  GUI::enabled = true;
}

void GuiSystem::EndPass() {
  State& s = S();
  // After the swap, current holds the older records and is cleared. Pointers from Find therefore
  // last only until the next EndPass or Reset.
  s.last.swap(s.current);
  s.current.clear();
  // Input not answered in this pass is dropped, as a tap on nothing is.
  s.clicks.clear();
  s.sliders.clear();
  s.texts.clear();
}

const std::vector<GuiRecord>& GuiSystem::lastPass() { return S().last; }
const std::vector<GuiRecord>& GuiSystem::currentPass() { return S().current; }
void GuiSystem::Click(const std::string& text) { S().clicks.push_back(text); }
void GuiSystem::SetSlider(int index, float value) { S().sliders[index] = value; }
void GuiSystem::SetText(int index, const std::string& text) { S().texts[index] = text; }
// Drops records, groups, input and changes to the skin; the static GUI settings are not part of
// State and wait for BeginPass.
void GuiSystem::Reset() {
  State& s = S();
  s = State{};
}

bool GuiSystem::Shows(const std::string& textPart) {
  for (auto& r : S().last) {
    if (r.text.find(textPart) != std::string::npos) return true;
    for (auto& o : r.options)
      if (o.find(textPart) != std::string::npos) return true;
  }
  return false;
}

Vector2 GuiSystem::TextPoint(const GuiRecord& r) {
  // The nine anchors run row by row, so a % 3 is the column and a / 3 the row, each halved to 0,
  // 0.5 or 1 of the size. LowerCenter is 7, column 1 and row 2: in a rectangle at (10, 20) sized
  // 100 by 40 it gives (60, 60) before the matrix.
  int a = static_cast<int>(r.alignment);
  float x = r.rect.x + r.rect.width * static_cast<float>(a % 3) / 2;
  float y = r.rect.y + r.rect.height * static_cast<float>(a / 3) / 2;
  glm::vec4 p = r.matrix * glm::vec4(x, y, 0, 1);
  return {p.x, p.y};
}

std::vector<const GuiRecord*> GuiSystem::Find(const std::string& kind) {
  std::vector<const GuiRecord*> out;
  for (auto& r : S().last)
    if (r.kind == kind) out.push_back(&r);
  return out;
}

}  // namespace engine
