// The Test Signals window against the fake engine dressed as the simulated
// device, to look at it; "none" shows an engine without the routines.
#include "settings/test_signal_form.h"
#include "tests/support/fake_prompts.h"
#include "tests/support/test_signal_engine.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zelk::test::FakeEngine engine;
    zelk::test::FakePrompts prompts;
    if (!(argc > 1 && QByteArray(argv[1]) == "none"))
        zelk::test::offerSimdaqSignals(engine);
    zelk::TestSignalForm form(engine, prompts);
    form.show();
    return app.exec();
}
