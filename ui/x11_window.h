// What an X11 window manager and task bar read from a window, where it must
// differ from what Qt writes. Elsewhere (another platform, no X server) each
// call does nothing.
#pragma once

class QWidget;

namespace zelk {

// Makes `window` a window of the normal type, _NET_WM_WINDOW_TYPE_NORMAL
// alone. Qt gives every dialog window the dialog type, and a task bar
// lists a window that is transient for another only when it is of the
// normal type; Qt still keeps the window transient for its owner and modal.
// Call while the native window exists but is not mapped yet, as in a
// showEvent, since a window manager reads the type when the window maps.
void setNormalWindowType(QWidget& window);

} // namespace zelk
