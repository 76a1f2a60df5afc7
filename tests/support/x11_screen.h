// A test's own X server, for what only a window manager or a task bar reads:
// a private Xvfb started before the application, and the window properties
// read back from it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

class QWidget;

namespace zelk::test {

// Starts Xvfb on a display of its own and points the application at it
// (DISPLAY, QT_QPA_PLATFORM=xcb); make it before the QApplication and keep
// it until after. Where none can start, the test stays on the platform it
// was given and whyNot() says why.
class X11Screen {
public:
    explicit X11Screen(const char* screen = "1366x768x24");
    ~X11Screen();
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    bool running() const { return m_whyNot.isEmpty(); }
    const QString& whyNot() const { return m_whyNot; }

private:
    pid_t m_server = -1;
    QString m_whyNot;
};

// What a window manager and a task bar read from a top-level window.
struct X11Window {
    quint32 id = 0;
    QStringList types;        // _NET_WM_WINDOW_TYPE, in order of preference
    quint32 transientFor = 0; // WM_TRANSIENT_FOR; 0: none
    QStringList states;       // _NET_WM_STATE

    // As an EWMH task bar decides: never with the skip-taskbar state; a
    // window of the normal type always; one of the dialog type (also the
    // type of a transient window that names none) only when it is not
    // transient; no other type.
    bool listedByTaskBar() const;
};

// The properties of `window`'s native window; nothing when the application
// is not on X11 or the window has no native window yet.
std::optional<X11Window> readX11Window(const QWidget& window);

} // namespace zelk::test
