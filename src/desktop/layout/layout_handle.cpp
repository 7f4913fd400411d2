/*
 * Draws the resize grip and passes its mouse-down, drag offset and mouse-up to whichever callbacks
 * the owner has set.
 */
#include "desktop/layout/layout_handle.h"

namespace vantorel::desktop {

LayoutHandle::LayoutHandle() {
  setWantsKeyboardFocus(false);
  // The grip never takes keyboard focus, so grabbing it leaves focus where it was.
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

void LayoutHandle::paint(juce::Graphics& g) {
  const float w = static_cast<float>(getWidth());
  const float h = static_cast<float>(getHeight());
  g.setColour(juce::Colour(kLayoutHandleGripArgb));
  // Three parallel diagonals at 6, 10 and 14 pixels from the bottom-right corner.
  for (const float reach : {6.0f, 10.0f, 14.0f})
    g.drawLine(w - reach, h - 2.0f, w - 2.0f, h - reach, 1.5f);
}

}  // namespace vantorel::desktop
