// The main window on the recording engine and the scripted prompts, with
// its monitor's timer stopped so that a test runs each tick itself, and the
// engine calls of its start-up forgotten.
#pragma once

#include "main/zelk_main.h"

#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

#include <QPushButton>
#include <QTimer>

namespace zelk::test {

struct WindowFixture {
    FakeEngine engine;
    FakePrompts prompts;
    ZelkMain window{engine, prompts};

    WindowFixture()
    {
        window.findChild<QTimer*>(QStringLiteral("UpdateInfoTimer"))->stop();
        engine.clearCalls();
    }

    // A missing button ends the test at once.
    QPushButton* button(const QString& objectName)
    {
        auto* found = window.findChild<QPushButton*>(objectName);
        if (!found)
            qFatal("no button %s", qPrintable(objectName));
        return found;
    }
};

} // namespace zelk::test
