/*
 * Works out the largest content size a window may take, going from a widget's screen to plain
 * arithmetic on two rectangles.
 */
#include "ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zelk {

QSize roomForWindow(const QRect& available, const QRect& screen)
{
    const bool panelKeptOut = available.height() < screen.height();
    // With both heights 1080, 1080 - 30 - 38 leaves 1012; with 1040 available, only the title bar
    // goes, leaving 1010.
    const int height = available.height() - TitleBarRoom - (panelKeptOut ? 0 : DesktopPanelRoom);
    return {std::max(available.width(), 1), std::max(height, 1)};
}

QSize roomForWindow(const QWidget& widget)
{
    const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return roomForWindow(screen->availableGeometry(), screen->geometry());
}

} // namespace zelk
