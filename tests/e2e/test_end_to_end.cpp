// The whole program's path: the main window, the real dialogs, the run-time
// loader and libPlexa built next to the tests.
#include "engine/library_engine.h"
#include "main/zelk_main.h"
#include "tests/support/fake_prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace zelk;
using namespace zelk::test;

namespace {

template <typename T>
T* control(QObject& parent, const char* name)
{
    auto* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

QStringList lines(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// 1 / (s + 2), input u, output y, 100 Hz.
void enterTransferFunction(QDialog& dialog)
{
    control<QComboBox>(dialog, "OrderNumComboBox")->setCurrentIndex(0);
    control<QComboBox>(dialog, "OrderDenomComboBox")->setCurrentIndex(1);
    control<QPushButton>(dialog, "SetOrderBtn")->click();
    control<QLineEdit>(dialog, "NumTxt")->setText(QStringLiteral("1"));
    control<QPushButton>(dialog, "NumValBtn")->click();
    for (const char* value : {"1", "2"}) {
        control<QLineEdit>(dialog, "DenomTxt")->setText(QLatin1String(value));
        control<QPushButton>(dialog, "DenomValBtn")->click();
    }
    control<QLineEdit>(dialog, "InputNameTxt")->setText(QStringLiteral("u"));
    control<QLineEdit>(dialog, "OutputNameTxt")->setText(QStringLiteral("y"));
    control<QLineEdit>(dialog, "FreqTxt")->setText(QStringLiteral("100"));
    control<QPushButton>(dialog, "OkBtn")->click();
}

struct PortEntry {
    const char* name;
    const char* physical;
    bool input;
};

void enterAnalogPort(QDialog& dialog, const PortEntry& port)
{
    control<QLineEdit>(dialog, "PortNameTxt")->setText(QLatin1String(port.name));
    control<QLineEdit>(dialog, "PhyPortTxt")->setText(QLatin1String(port.physical));
    auto* digital = control<QCheckBox>(dialog, "IsDigitalChk");
    if (digital->isChecked())
        digital->click();
    control<QCheckBox>(dialog, "IsInputChk")->setChecked(port.input);
    control<QLineEdit>(dialog, "MaxTxt")->setText(QStringLiteral("10"));
    control<QLineEdit>(dialog, "MinTxt")->setText(QStringLiteral("-10"));
    control<QPushButton>(dialog, "Ok_btn")->click();
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<LibraryEngine> m_engine;
    QStringList m_missing;

    std::unique_ptr<ZelkMain> newWindow(FakePrompts& prompts)
    {
        auto window = std::make_unique<ZelkMain>(*m_engine, prompts); // InitDll resets the engine
        return window;
    }

    // Sets the plant and maps u and y through the window's own dialogs.
    void setPlantAndPorts(ZelkMain& window)
    {
        window.setDialogRunner(enterTransferFunction);
        control<QPushButton>(window, "SetPlantTFBtn")->click();
        for (const PortEntry& port : {PortEntry{"u", "AI0", true}, PortEntry{"y", "AO0", false}}) {
            window.setDialogRunner([&port](QDialog& dialog) { enterAnalogPort(dialog, port); });
            control<QPushButton>(window, "AddPortBtn")->click();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        m_engine = LibraryEngine::load(&error, QCoreApplication::applicationDirPath());
        QVERIFY2(m_engine, qPrintable(error));
        m_engine->setMissingRoutineHandler([this](const QString& name) { m_missing << name; });
    }

    void cleanup()
    {
        m_engine->CallStopExecution();
        QVERIFY2(m_missing.isEmpty(), qPrintable(m_missing.join(QLatin1Char(' '))));
    }

    void transferFunctionShowsItsRealisation()
    {
        FakePrompts prompts;
        auto window = newWindow(prompts);
        setPlantAndPorts(*window);

        QCOMPARE(lines(control<QListWidget>(*window, "PlantSpecList")),
                 QStringList({"Inputs:", "  u", "", "Outputs:", "  y", "",
                              "State Matrix:  ", "  -2     ",
                              "Input Matrix:  ", "  1     ",
                              "Output Matrix:  ", "  1     ",
                              "FeedThrough Matrix:  ", "  0     ", "",
                              "Is Continuous Plant", "Sampling Freq: 100"}));
        QCOMPARE(lines(control<QListWidget>(*window, "PseudoPortList")), QStringList({"u", "y"}));
        QVERIFY2(prompts.errors().isEmpty(), qPrintable(prompts.errors().join(QLatin1Char('\n'))));

        // The engine's own word on the port, through the list click.
        auto* ports = control<QListWidget>(*window, "PseudoPortList");
        ports->setCurrentRow(0);
        QCOMPARE(lines(control<QListWidget>(*window, "PseudoPortInfoList")),
                 QStringList({"Pseudo Port:  u", "  Connected Phy Port:  AI0", "  Is an Input Port",
                              "  Is an Analog Port", "  Max Voltage:  10", "  Min Voltage:  -10"}));
    }

    void runReachesTheIoList()
    {
        FakePrompts prompts;
        auto window = newWindow(prompts);
        setPlantAndPorts(*window);
        window->findChild<QTimer*>(QStringLiteral("UpdateInfoTimer"))->stop(); // ticks by hand below

        control<QPushButton>(*window, "IsReadyBtn")->click();
        QCOMPARE(prompts.notices(), QStringList{"Ready For Execution"});

        control<QPushButton>(*window, "StartBtn")->click();
        auto* io = control<QListWidget>(*window, "IoUpdateList");
        QTRY_VERIFY_WITH_TIMEOUT((window->onUpdateInfoTimer(), io->count() == 6), 5000);
        control<QPushButton>(*window, "StopBtn")->click();

        const QStringList shown = lines(io);
        QVERIFY2(shown[0].startsWith(QLatin1String("Time = ")) && shown[0].endsWith(QLatin1String(" ms")),
                 qPrintable(shown[0]));
        QCOMPARE(shown.mid(1, 2), QStringList({"Inputs:", "  u"}));
        QVERIFY(shown[3].startsWith(QLatin1String("      = ")));
        QCOMPARE(shown[4], QStringLiteral("  y"));
        QVERIFY(shown[5].startsWith(QLatin1String("      = ")));

        // The engine's account of the run reaches the info list.
        window->onUpdateInfoTimer();
        QVERIFY(control<QListWidget>(*window, "InfoMsgList")->count() > 0);
        QVERIFY(prompts.errors().isEmpty());
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
