/*
 * Runs a private Xvfb as a child process and reads back what a window tells the window manager.
 * The constructor waits on a pipe for the display number and then sets the environment, which a
 * QApplication made afterwards picks up; a failed start leaves the environment alone and fills
 * m_whyNot. readX11Window queries the server over Qt's own connection, and listedByTaskBar judges
 * from that snapshot without asking again.
 */
#include "tests/support/x11_screen.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelk::test {
namespace {

constexpr int StartTimeoutMs = 10000;

// Reads errno, so call it straight after the failure, before a close or other call can change it.
QString lastError(const char* what) { return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno))); }

// xcb replies are allocated with malloc and belong to the caller, so they need free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t intern(xcb_connection_t* connection, const char* name)
{
    // The 0 asks the server to create an unknown atom instead of answering none.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

QString atomName(xcb_connection_t* connection, xcb_atom_t atom)
{
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
    if (!reply)
        return QString();
    // The name has no terminating NUL, so its length must be passed.
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

// The 32-bit values of a property; empty when it is not set.
std::vector<std::uint32_t> values(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: a reply of 8 bytes holds two values.
    return {first, first + xcb_get_property_value_length(reply.get()) / 4};
}

} // namespace

X11Screen::X11Screen(const char* screen)
{
    int pipeFds[2];
    // Close-on-exec keeps the original ends out of Xvfb, which inherits just the duplicate made
    // for it.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_whyNot = lastError("pipe");
        return;
    }
    m_server = fork();
    if (m_server == 0) {
        // The server writes its display number to the pipe once it accepts clients.
        const int fd = dup(pipeFds[1]); // without close-on-exec
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        const QByteArray fdText = QByteArray::number(fd);
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.constData(), "-screen", "0", screen, "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached when exec fails. _exit skips the exit handlers and buffers copied from the test
        // process.
        _exit(127);
    }
    // Without this the parent would itself hold the pipe open, and a server that died would show
    // as a timeout instead of end of file.
    close(pipeFds[1]);
    if (m_server < 0) {
        m_whyNot = lastError("fork");
        close(pipeFds[0]);
        return;
    }
    QByteArray display;
    pollfd readable{pipeFds[0], POLLIN, 0};
    // The number may come in pieces, so the newline marks its end. The timeout applies to each
    // wait, not to the whole start.
    while (!display.endsWith('\n') && poll(&readable, 1, StartTimeoutMs) > 0) {
        char chunk[16];
        const ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        display.append(chunk, got);
    }
    close(pipeFds[0]);
    if (!display.endsWith('\n')) {
        m_whyNot = QStringLiteral("no X server: Xvfb did not start (is the xvfb package installed?)");
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
        // The child has been reaped, so the destructor must not signal this process number again.
        m_server = -1;
        return;
    }
    setenv("DISPLAY", (":" + display.trimmed()).constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

X11Screen::~X11Screen()
{
    // This guard matters: kill with -1 would signal all processes the user may signal, and 0 the
    // test's own group.
    if (m_server <= 0)
        return;
    kill(m_server, SIGTERM);
    waitpid(m_server, nullptr, 0);
}

bool X11Window::listedByTaskBar() const
{
    if (states.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")))
        return false;
    // Just the first, preferred type counts. A transient window without a type becomes a dialog
    // here and is then left out below.
    const QString type = types.value(0, transientFor ? QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")
                                                     : QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL"));
    if (type == QLatin1String("_NET_WM_WINDOW_TYPE_NORMAL"))
        return true;
    return type == QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG") && transientFor == 0;
}

std::optional<X11Window> readX11Window(const QWidget& window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The handle is checked before winId is called, since winId would create a native window where
    // there is none.
    if (!x11 || !x11->connection() || !window.windowHandle())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    X11Window result;
    result.id = static_cast<quint32>(window.winId());
    for (std::uint32_t atom : values(connection, result.id, intern(connection, "_NET_WM_WINDOW_TYPE")))
        result.types << atomName(connection, atom);
    for (std::uint32_t atom : values(connection, result.id, intern(connection, "_NET_WM_STATE")))
        result.states << atomName(connection, atom);
    const std::vector<std::uint32_t> owner = values(connection, result.id, XCB_ATOM_WM_TRANSIENT_FOR);
    result.transientFor = owner.empty() ? 0 : owner.front();
    return result;
}

} // namespace zelk::test
