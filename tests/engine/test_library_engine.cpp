// The run-time loader against real files laid out as a build or an
// installation would: the built engine, a library that lacks routines, one
// that is no engine, a library cut short, a file that is no library, and
// none at all.
#include "engine/library_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zelk;

namespace {

enum class Kind { None, Engine, Partial, Foreign, CutShort, Text };

const QString ProgramFolder = QStringLiteral("bin");
const QString InstalledFolder = QStringLiteral("lib/zelk");

QString builtEngine()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(LibraryEngine::libraryFileName());
}

// Puts a file of the given kind at folder/libPlexa.so under root.
bool place(const QDir& root, const QString& folder, Kind kind)
{
    if (kind == Kind::None)
        return true;
    if (!root.mkpath(folder))
        return false;
    const QString target = root.filePath(folder + QLatin1Char('/') + LibraryEngine::libraryFileName());
    switch (kind) {
    case Kind::Engine:
        return QFile::copy(builtEngine(), target);
    case Kind::Partial:
        return QFile::copy(QDir(QStringLiteral(PARTIAL_ENGINE_DIR)).filePath(LibraryEngine::libraryFileName()),
                           target);
    case Kind::Foreign:
        return QFile::copy(QDir(QStringLiteral(FOREIGN_LIBRARY_DIR)).filePath(LibraryEngine::libraryFileName()),
                           target);
    case Kind::CutShort:
    case Kind::Text: {
        QFile source(builtEngine());
        QFile out(target);
        if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        // A partial copy, as a full disk or an interrupted download leaves it.
        const QByteArray bytes = kind == Kind::CutShort ? source.read(128 * 1024) : QByteArray("not a library\n");
        return out.write(bytes) == bytes.size() && out.flush();
    }
    case Kind::None:
        break;
    }
    return false;
}

} // namespace

class TestLibraryEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsChecksAndLoads_data();
    void findsChecksAndLoads();
    void noEngineIsRefusedWithTheRoutinesAsDetails();
    void routinesAreLookedUpAtTheirFirstCall();
    void checkListsEveryMissingRoutine();
    void helpListsTheSearchOrder();
    void systemPathIsSearchedLast();
    void optionalHistoryIsLookedUpNotRequired();
};

void TestLibraryEngine::findsChecksAndLoads_data()
{
    QTest::addColumn<Kind>("inProgramFolder");
    QTest::addColumn<Kind>("installed");
    QTest::addColumn<LoadProblem>("problem");
    QTest::addColumn<QString>("loadedFrom"); // the folder of the file loaded or refused
    QTest::addColumn<QString>("saying");

    QTest::newRow("beside the program") << Kind::Engine << Kind::None << LoadProblem::None << ProgramFolder << "";
    QTest::newRow("installed in ../lib/zelk")
        << Kind::None << Kind::Engine << LoadProblem::None << InstalledFolder << "";
    QTest::newRow("the program's folder first")
        << Kind::Engine << Kind::Partial << LoadProblem::None << ProgramFolder << "";
    QTest::newRow("none anywhere") << Kind::None << Kind::None << LoadProblem::NotFound << ""
                                   << "Cannot load the engine library Plexa:\nno libPlexa.so in ";
    QTest::newRow("cut short") << Kind::CutShort << Kind::None << LoadProblem::Damaged << ProgramFolder
                               << "is damaged: it is 131072 bytes long, but its program headers need ";
    QTest::newRow("not a library") << Kind::Text << Kind::None << LoadProblem::Damaged << ProgramFolder
                                   << "is damaged: it is not an ELF shared object.";
    // A damaged file is reported, not passed over for another one.
    QTest::newRow("damaged in front of a sound one")
        << Kind::CutShort << Kind::Engine << LoadProblem::Damaged << ProgramFolder << "is damaged";
    // Routines it lacks are looked up, and reported, at their first call.
    QTest::newRow("installed one lacks routines") << Kind::None << Kind::Partial << LoadProblem::None
                                                  << InstalledFolder << "";
    QTest::newRow("installed one is no engine")
        << Kind::None << Kind::Foreign << LoadProblem::NoRoutines << InstalledFolder
        << "is no engine library: it has none of the engine's 40 routines.";
}

void TestLibraryEngine::findsChecksAndLoads()
{
    QFETCH(Kind, inProgramFolder);
    QFETCH(Kind, installed);
    QFETCH(LoadProblem, problem);
    QFETCH(QString, loadedFrom);
    QFETCH(QString, saying);

    QTemporaryDir dir;
    const QDir root(dir.path());
    QVERIFY(root.mkpath(ProgramFolder));
    QVERIFY(place(root, ProgramFolder, inProgramFolder));
    QVERIFY(place(root, InstalledFolder, installed));

    const LoadOutcome outcome = LibraryEngine::open(root.filePath(ProgramFolder));
    QCOMPARE(outcome.Problem, problem);
    QCOMPARE(bool(outcome.Engine), problem == LoadProblem::None);
    if (!loadedFrom.isEmpty())
        QCOMPARE(outcome.File, root.filePath(loadedFrom + QLatin1Char('/') + LibraryEngine::libraryFileName()));
    QVERIFY2(outcome.message().contains(saying), qPrintable(outcome.message()));
    if (outcome.Engine) {
        QVERIFY(outcome.message().isEmpty());
        outcome.Engine->InitDll();
        PhysicalPortInfo info{};
        // The built engine answers; the partial one lacks the routine.
        QCOMPARE(outcome.Engine->CallGetPhysicalPortInfo(&info) != 0, outcome.Engine->missingRoutines().isEmpty());
        outcome.Engine->CallTerminate();
    }
}

// A library with none of the routines is refused in one box whose text
// stays short; the routines looked for are its details.
void TestLibraryEngine::noEngineIsRefusedWithTheRoutinesAsDetails()
{
    const LoadOutcome outcome = LibraryEngine::open(QStringLiteral(FOREIGN_LIBRARY_DIR));
    QCOMPARE(outcome.Problem, LoadProblem::NoRoutines);
    QVERIFY(!outcome.Engine);
    QVERIFY(!outcome.message().contains(QLatin1Char('\n')));
    QCOMPARE(outcome.Missing.size(), EngineRoutineCount);
    QCOMPARE(outcome.details().split(QLatin1Char('\n')), outcome.Missing);
    QCOMPARE(outcome.Missing.first(), QStringLiteral("InitDll"));
    QCOMPARE(outcome.Missing.last(), QStringLiteral("CallFetchIOMsg"));
}

// The partial library has InitDll only. Each routine it lacks is reported
// once, at its first call, also when the report itself (a modal box, while
// the monitor's timer ticks) leads to another call of it; every call of it
// answers as a refusal.
void TestLibraryEngine::routinesAreLookedUpAtTheirFirstCall()
{
    QString error;
    auto engine = LibraryEngine::load(&error, QStringLiteral(PARTIAL_ENGINE_DIR));
    QVERIFY2(engine, qPrintable(error));
    QStringList reports;
    std::uint8_t answeredWhileReporting = 0xFF;
    engine->setMissingRoutineHandler([&](const QString& message) {
        reports << message;
        if (reports.size() == 1)
            answeredWhileReporting = engine->CallIsReadyForExecution();
    });

    engine->InitDll();
    QVERIFY(reports.isEmpty());
    QCOMPARE(engine->CallIsReadyForExecution(), std::uint8_t(0));
    QCOMPARE(answeredWhileReporting, std::uint8_t(0));
    QCOMPARE(engine->CallIsReadyForExecution(), std::uint8_t(0));
    engine->CallStartExecution();
    engine->CallStartExecution();
    QCOMPARE(reports,
             QStringList({QStringLiteral("The engine library %1 has no routine CallIsReadyForExecution; the panel "
                                         "takes every call of it as refused.")
                              .arg(engine->fileName()),
                          QStringLiteral("The engine library %1 has no routine CallStartExecution; the panel takes "
                                         "every call of it as refused.")
                              .arg(engine->fileName())}));
    // Without a handler a missing routine still answers as refused.
    engine->setMissingRoutineHandler({});
    StateSpacePlant plant{};
    QCOMPARE(engine->CallGetPlant(&plant), std::uint8_t(0));
    QCOMPARE(reports.size(), 2);
}

// The check a packager runs looks every routine up at once, and does not
// take the place of the first call's report.
void TestLibraryEngine::checkListsEveryMissingRoutine()
{
    QString error;
    auto partial = LibraryEngine::load(&error, QStringLiteral(PARTIAL_ENGINE_DIR));
    QVERIFY2(partial, qPrintable(error));
    const QStringList missing = partial->missingRoutines();
    QCOMPARE(missing.size(), EngineRoutineCount - 1);
    QVERIFY(!missing.contains(QStringLiteral("InitDll")));
    const QStringList lines = partial->missingRoutinesMessage(missing).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("The engine library %1 lacks 39 of its 40 routines:").arg(partial->fileName()));
    QCOMPARE(lines.mid(1), missing);
    int reports = 0;
    partial->setMissingRoutineHandler([&reports](const QString&) { ++reports; });
    partial->CallTerminate();
    QCOMPARE(reports, 1);

    auto built = LibraryEngine::load(&error, QCoreApplication::applicationDirPath());
    QVERIFY2(built, qPrintable(error));
    QVERIFY(built->missingRoutines().isEmpty());
    QVERIFY(built->missingRoutinesMessage({}).isEmpty());
}

void TestLibraryEngine::helpListsTheSearchOrder()
{
    QCOMPARE(LibraryEngine::searchFolders(QStringLiteral("/opt/zelk/bin")),
             QStringList({"/opt/zelk/bin", "/opt/zelk/lib/zelk", "the system library path"}));
}

// The system library path (here LD_LIBRARY_PATH) is searched only after
// the program's folders, and finds what they lack.
void TestLibraryEngine::systemPathIsSearchedLast()
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    QVERIFY(root.mkpath(ProgramFolder));
    QVERIFY(place(root, QStringLiteral("system"), Kind::Engine));
    const QByteArray saved = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", root.filePath(QStringLiteral("system")).toLocal8Bit());

    const LoadOutcome onlyThere = LibraryEngine::open(root.filePath(ProgramFolder));
    QVERIFY(place(root, InstalledFolder, Kind::Partial));
    const LoadOutcome installedFirst = LibraryEngine::open(root.filePath(ProgramFolder));
    qputenv("LD_LIBRARY_PATH", saved);

    QCOMPARE(onlyThere.Problem, LoadProblem::None);
    QCOMPARE(onlyThere.File, root.filePath(QStringLiteral("system/") + LibraryEngine::libraryFileName()));
    QCOMPARE(installedFirst.Problem, LoadProblem::None);
    QCOMPARE(installedFirst.File, root.filePath(InstalledFolder + QLatin1Char('/') + LibraryEngine::libraryFileName()));
}

// The optional routines: a library without them loads all the same, tells
// the panel it lacks them (no missing-routine report), and their calls do
// nothing; the built engine has them.
void TestLibraryEngine::optionalHistoryIsLookedUpNotRequired()
{
    QString error;
    auto plain = LibraryEngine::load(&error, QStringLiteral(PLAIN_ENGINE_DIR));
    QVERIFY2(plain, qPrintable(error));
    QStringList reports;
    plain->setMissingRoutineHandler([&](const QString& message) { reports << message; });
    QVERIFY(!plain->hasIOHistory());
    IoSnapshot rows[4]{};
    QCOMPARE(plain->CallFetchIOHistory(rows, 4), 0);
    QVERIFY(!plain->hasTestSignals());
    std::int32_t kind = 7;
    float params[TestSignalMaxParams]{};
    QCOMPARE(plain->CallGetTestSignal("AI2", &kind, params, TestSignalMaxParams), -1);
    QCOMPARE(kind, 7);
    QCOMPARE(plain->CallSetTestSignal("AI2", 0, params, 1), std::uint8_t(0));
    QVERIFY(!plain->hasCsvWriter());
    const char* names[] = {"time_s", "y"};
    const double times[] = {0};
    QCOMPARE(plain->CallWriteCsv("x.csv", names, times, params, 1, 1), std::uint8_t(0));
    QVERIFY(reports.isEmpty());

    {
        QTemporaryDir folder;
        auto built = LibraryEngine::load(&error, QCoreApplication::applicationDirPath());
        QVERIFY2(built, qPrintable(error));
        QVERIFY(built->hasTestSignals());
        QVERIFY(built->hasCsvWriter());
        built->InitDll();
        const QByteArray file = folder.filePath(QStringLiteral("t.csv")).toLocal8Bit();
        QCOMPARE(built->CallWriteCsv(file.constData(), names, times, params, 1, 1), std::uint8_t(1));
        QFile written(QString::fromLocal8Bit(file));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("time_s,y\n0,0\n"));
        built->CallTerminate();
    }

    auto built = LibraryEngine::load(&error, QCoreApplication::applicationDirPath());
    QVERIFY2(built, qPrintable(error));
    QVERIFY(built->hasIOHistory());
    built->InitDll();
    QCOMPARE(built->CallFetchIOHistory(rows, 4), 0); // no run yet
    built->CallTerminate();
}

QTEST_GUILESS_MAIN(TestLibraryEngine)
#include "test_library_engine.moc"
