/*
 * Forwards script calls to the label's own setters and getter after one shared liveness check, so
 * a script that still holds a destroyed label gets no effect, or a width of 0.
 */
#include "ui/meshui/MeshUILabelFunction.h"

#include "engine/core/GameObject.h"
#include "ui/meshui/MeshUILabel.h"
#include "ui/meshui/MeshUIWidgetFunction.h"

namespace DorvFramework {

namespace {
Pellux::MeshUILabel* Live(Pellux::MeshUILabel* label) { return LiveWidget(label); }
}  // namespace

void MeshUILabelFunction::SetText(Pellux::MeshUILabel* label, const std::string& text) {
  if (Pellux::MeshUILabel* l = Live(label)) l->SetText(text);
}

void MeshUILabelFunction::SetFontSize(Pellux::MeshUILabel* label, int fontSize) {
  if (Pellux::MeshUILabel* l = Live(label)) l->SetFontSize(fontSize);
}

void MeshUILabelFunction::SetTextColor(Pellux::MeshUILabel* label, engine::Color color) {
  // This is the base widget's colour: mark-up tags override it for the characters they enclose,
  // and an active gradient replaces it on the glyphs.
  if (Pellux::MeshUILabel* l = Live(label)) l->SetColor(color);
}

float MeshUILabelFunction::GetTextWidth(Pellux::MeshUILabel* label) {
  Pellux::MeshUILabel* l = Live(label);
  return l ? l->TextWidth() : 0;
}

void MeshUILabelFunction::SetGradientTop(Pellux::MeshUILabel* label, engine::Color color) {
  if (Pellux::MeshUILabel* l = Live(label)) l->SetGradientTop(color);
}

void MeshUILabelFunction::SetGradientBottom(Pellux::MeshUILabel* label, engine::Color color) {
  if (Pellux::MeshUILabel* l = Live(label)) l->SetGradientBottom(color);
}

void MeshUILabelFunction::SetGradientActive(Pellux::MeshUILabel* label, int active) {
  // Any non-zero integer, a negative one included, turns the gradient on.
  if (Pellux::MeshUILabel* l = Live(label)) l->SetGradient(active != 0);
}

}  // namespace DorvFramework
