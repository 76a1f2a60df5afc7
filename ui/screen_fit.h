// How big a window may open: within the screen's room for windows, with a
// title bar above it and, where the platform did not already keep one out
// of that room, a desktop panel.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace zelk {

// Logical pixels kept for a title bar, and for a desktop panel.
inline constexpr int TitleBarRoom = 30;
inline constexpr int DesktopPanelRoom = 38;
// Logical pixels kept across a window for its frame's left and right borders.
inline constexpr int FrameBordersRoom = 16;

// The largest window content that fits: `available` is the screen's room
// for windows, `screen` the whole screen (equal when the platform knows of
// no panel).
QSize roomForWindow(const QRect& available, const QRect& screen);

// The room on the screen `widget` is on (or will open on).
QSize roomForWindow(const QWidget& widget);

} // namespace zelk
