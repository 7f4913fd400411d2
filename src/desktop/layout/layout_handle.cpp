#include "desktop/layout/layout_handle.h"

namespace vantorel::desktop {

LayoutHandle::LayoutHandle() {
  setWantsKeyboardFocus(false);
  setMouseClickGrabsKeyboardFocus(false);
  setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
}

void LayoutHandle::mouseDown(const juce::MouseEvent&) {
  if (onBegin) onBegin();
}

void LayoutHandle::mouseDrag(const juce::MouseEvent& event) {
  if (onDrag) onDrag(event.getOffsetFromDragStart());
}

void LayoutHandle::mouseUp(const juce::MouseEvent&) {
  if (onEnd) onEnd();
}

}  // namespace vantorel::desktop
