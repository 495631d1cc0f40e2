/*
 * Forwards each script call to the widget's own setter or getter after Live has turned a missing
 * or dead widget into null, so the calls here act only on widgets that passed that test.
 */
#include "ui/meshui/MeshUIWidgetFunction.h"

#include "engine/core/GameObject.h"
#include "ui/meshui/MeshUIWidget.h"

namespace DorvFramework {

namespace {
Pellux::MeshUIWidget* Live(Pellux::MeshUIWidget* widget) { return LiveWidget(widget); }
}  // namespace

void MeshUIWidgetFunction::SetWidthAndHeight(Pellux::MeshUIWidget* widget, int width, int height) {
  if (Pellux::MeshUIWidget* w = Live(widget)) {
    w->SetWidth(width);
    w->SetHeight(height);
  }
}

int MeshUIWidgetFunction::GetWidth(Pellux::MeshUIWidget* widget) {
  Pellux::MeshUIWidget* w = Live(widget);
  return w ? w->Width() : 0;
}

int MeshUIWidgetFunction::GetHeight(Pellux::MeshUIWidget* widget) {
  Pellux::MeshUIWidget* w = Live(widget);
  return w ? w->Height() : 0;
}

void MeshUIWidgetFunction::SetColor(Pellux::MeshUIWidget* widget, engine::Color color) {
  if (Pellux::MeshUIWidget* w = Live(widget)) w->SetColor(color);
}

void MeshUIWidgetFunction::SetPivot(Pellux::MeshUIWidget* widget, int pivot) {
  // The number is cast to Pivot with no range check, so the script must pass a value that the enum
  // defines.
  if (Pellux::MeshUIWidget* w = Live(widget)) w->SetPivotPos(static_cast<Pellux::MeshUIWidget::Pivot>(pivot));
}

}  // namespace DorvFramework
