// zelk --help, --help-all, --version and --check-engine, run as processes: from the build
// folder, where the engine sits beside the program, and from copies of the
// program in folders with no engine, a damaged one, one that lacks routines
// or a library that is no engine.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Status stays -1 unless the process ended normally. An exit code is never negative here, so a
// program that failed to start, crashed or hung fails the status comparison.
struct Run {
    int Status = -1;
    QString Out, Err;
};

// Runs the program to its end and keeps its two output streams apart, so a test can tell an answer
// from a complaint.
Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    // This is false both when the program never started and when 30 seconds pass. Leaving the
    // function then destroys the QProcess, which kills a program still running.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.Status = process.exitCode();
    result.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.Err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QString built(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromTheBuildFolder_data();
    void fromTheBuildFolder();
    void checkEngineSaysWhyNone_data();
    void checkEngineSaysWhyNone();
};

// The out and err columns hold text that must occur somewhere in the stream. An empty one matches
// whatever was printed, so it leaves that stream unchecked.
void TestCommandLine::fromTheBuildFolder_data()
{
    const QString folder = QCoreApplication::applicationDirPath();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("ZELK " ZELK_VERSION "\n") << "";
    QTest::newRow("help shows the search order")
        << QStringList{"--help"} << 0
        << QStringLiteral("  1. %1\n  2. %2\n  3. the system library path\n")
               .arg(folder, QDir::cleanPath(folder + QStringLiteral("/../lib/zelk")))
        << "";
    // The expected text stops at the bracket, so what the engine reports inside it may vary
    // without failing the row.
    QTest::newRow("check engine") << QStringList{"--check-engine"} << 0
                                  << QStringLiteral("Engine library: %1\nDevice: SIMDAQ (")
                                         .arg(built(QStringLiteral("libPlexa.so")))
                                  << "";
    // The full help adds Qt's own options, and runs no engine check.
    QTest::newRow("help with Qt's options") << QStringList{"--help-all"} << 0
                                            << QStringLiteral("  --platform <platformName[:options]>") << "";
    // The message gives the option without its dashes, and the exit status is 2, unlike the 1 that
    // a failed engine check returns.
    QTest::newRow("unknown option names the command as typed")
        << QStringList{"--chek-engine"} << 2 << ""
        << QStringLiteral("Unknown option 'chek-engine'.\nTry 'zelk --help'.\n");
}

void TestCommandLine::fromTheBuildFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run result = run(built(QStringLiteral("zelk")), arguments);
    QCOMPARE(result.Status, status);
    // The engine's path may appear only when the check was asked for. This catches a help or
    // version call that runs the check as well, which the substring tests below would let through.
    QVERIFY2(!result.Out.contains(QLatin1String("Engine library:")) || arguments == QStringList{"--check-engine"},
             qPrintable(result.Out));
    QVERIFY2(result.Out.contains(out), qPrintable(result.Out));
    QVERIFY2(result.Err.contains(err), qPrintable(result.Err));
}

// Each row fills library or copyOf, or neither, but not both: both would write the same
// libPlexa.so, and QFile::copy refuses to overwrite a file, so the row would fail.
void TestCommandLine::checkEngineSaysWhyNone_data()
{
    QTest::addColumn<QByteArray>("library"); // what lies beside the program; empty: nothing
    QTest::addColumn<QString>("copyOf");      // or a copy of this library
    QTest::addColumn<QString>("saying");
    QTest::addColumn<QString>("out");
    QTest::newRow("no engine") << QByteArray() << QString()
                               << QStringLiteral("Cannot load the engine library Plexa:\nno libPlexa.so in ") << "";
    // The literal is split because E is a hexadecimal digit: in one piece, the escape would run on
    // and take the E with it. The bytes begin like an ELF file but hold no complete header.
    QTest::newRow("damaged engine") << QByteArray("\x7f" "ELF cut") << QString() << QStringLiteral("is damaged: ")
                                    << "";
    // The panel would start with it; the check names every routine it lacks.
    QTest::newRow("engine lacking routines")
        << QByteArray() << QStringLiteral(PARTIAL_ENGINE_DIR "/libPlexa.so")
        << QStringLiteral("libPlexa.so lacks 39 of its 40 routines:\nCleanUpDll\nCallStartExecution\n")
        << QStringLiteral("Engine library: ");
    // The list starts with InitDll here, while the partial engine's starts with CleanUpDll.
    QTest::newRow("no engine at all")
        << QByteArray() << QStringLiteral(FOREIGN_LIBRARY_DIR "/libPlexa.so")
        << QStringLiteral("is no engine library: it has none of the engine's 40 routines.\nInitDll\nCleanUpDll\n")
        << "";
}

// Builds a folder of its own for each row, with a copy of the program and at most one library
// beside it, then runs the check there. The folder goes away with dir.
void TestCommandLine::checkEngineSaysWhyNone()
{
    QFETCH(QByteArray, library);
    QFETCH(QString, copyOf);
    QFETCH(QString, saying);
    QFETCH(QString, out);
    QTemporaryDir dir;
    const QString program = QDir(dir.path()).filePath(QStringLiteral("zelk"));
    // A copy is needed, not a link: Qt resolves a link to its target, so the program would take
    // the build folder as its own. QFile::copy carries the permissions over, so the copy can be
    // executed.
    QVERIFY(QFile::copy(built(QStringLiteral("zelk")), program));
    if (!library.isEmpty()) {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("libPlexa.so")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(library), library.size());
        // Writing only fills a buffer; closing puts the bytes on disk before the program looks for
        // them.
        file.close();
    }
    if (!copyOf.isEmpty())
        QVERIFY(QFile::copy(copyOf, QDir(dir.path()).filePath(QStringLiteral("libPlexa.so"))));
    const Run result = run(program, {QStringLiteral("--check-engine")});
    QCOMPARE(result.Status, 1);
    QVERIFY2(result.Err.contains(saying), qPrintable(result.Err));
    // Here an empty out is strict, unlike in the test above: nothing at all may be printed.
    // Otherwise the output must begin with the text.
    QVERIFY2(out.isEmpty() ? result.Out.isEmpty() : result.Out.startsWith(out), qPrintable(result.Out));
}

// The test itself shows no window, but it needs an application object for applicationDirPath.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
