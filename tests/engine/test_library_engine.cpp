// The run-time loader against real shared libraries: the built engine, a
// library that lacks routines, and a folder with no library at all.
#include "engine/library_engine.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>

using namespace zelk;

class TestLibraryEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // First: once a libPlexa.so is loaded, the system finds it by name.
    void missingLibraryNamesTheReason()
    {
        QTemporaryDir empty;
        QString error;
        QVERIFY(!LibraryEngine::load(&error, empty.path()));
        QVERIFY(!error.isEmpty());
    }

    void loadsFromTheProgramsFolder()
    {
        QString error;
        auto engine = LibraryEngine::load(&error, QCoreApplication::applicationDirPath());
        QVERIFY2(engine, qPrintable(error));
        QVERIFY(engine->fileName().startsWith(QCoreApplication::applicationDirPath()));
        QStringList missing;
        engine->setMissingRoutineHandler([&](const QString& name) { missing << name; });
        engine->InitDll();
        PhysicalPortInfo info{};
        QVERIFY(engine->CallGetPhysicalPortInfo(&info) != 0);
        engine->CallTerminate();
        QVERIFY(missing.isEmpty());
    }

    // A routine the library lacks is reported once and refuses every call.
    void missingRoutineReportedOnce()
    {
        QString error;
        auto engine = LibraryEngine::load(&error, QStringLiteral(PARTIAL_ENGINE_DIR));
        QVERIFY2(engine, qPrintable(error));
        QStringList missing;
        engine->setMissingRoutineHandler([&](const QString& name) { missing << name; });

        engine->InitDll();
        engine->InitDll();
        QLibrary same(engine->fileName());
        QVERIFY(same.load());
        const int* initCount = reinterpret_cast<const int*>(same.resolve("PartialInitCount"));
        QVERIFY(initCount);
        QCOMPARE(*initCount, 2);

        StateSpacePlant plant{};
        QCOMPARE(engine->CallGetPlant(&plant), std::uint8_t{0});
        QCOMPARE(engine->CallGetPlant(&plant), std::uint8_t{0});
        QCOMPARE(engine->CallHasInfoMsgs(), std::uint8_t{0});
        engine->CallStartExecution();
        QCOMPARE(missing, QStringList({"CallGetPlant", "CallHasInfoMsgs", "CallStartExecution"}));
    }
};

QTEST_GUILESS_MAIN(TestLibraryEngine)
#include "test_library_engine.moc"
