// The program: read the command line, load the engine library, then run the
// main window, or only check the engine (--check-engine) without a window.
#include "engine/fixed_name.h"
#include "engine/library_engine.h"
#include "main/zelk_main.h"
#include "ui/qt_prompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QThreadPool>

#include <cstdio>
#include <memory>

namespace {

enum ExitStatus { Success = 0, Failure = 1, Usage = 2 };

void print(std::FILE* to, const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), to);
}

// --help-all lists Qt's options too, which are those of the application
// object there is: it builds the one the panel runs on, without a window.
bool asksForFullHelp(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--help-all")
            return true;
    return false;
}

// --help, --version and --check-engine run without a window, and so does a
// line with an option of ours misspelt, so that it is reported even where no
// window can open. Qt's own options (-platform, -style) take one dash.
bool runsWithoutWindow(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--") || arg == "-h" || arg == "-?" || arg == "-v")
            return true;
    }
    return false;
}

struct CommandLine {
    QCommandLineParser Parser;
    QCommandLineOption CheckEngine{QStringLiteral("check-engine"),
                                   QStringLiteral("Load the engine library without a window, print which file was "
                                                  "loaded (or why none), the device the engine reports and every "
                                                  "routine the library lacks, then exit with 0, or 1 when any of "
                                                  "that went wrong.")};

    explicit CommandLine(const QString& programFolder)
    {
        QStringList order;
        const QStringList folders = zelk::LibraryEngine::searchFolders(programFolder);
        for (int i = 0; i < folders.size(); ++i)
            order << QStringLiteral("  %1. %2").arg(i + 1).arg(folders[i]);
        Parser.setApplicationDescription(
            QStringLiteral("Control panel of a real-time plant simulator.\n\n"
                           "The engine library %1 is looked for in this order:\n%2\n"
                           "(the system library path: LD_LIBRARY_PATH, the folders of /etc/ld.so.conf.d, "
                           "/lib, /usr/lib).")
                .arg(zelk::LibraryEngine::libraryFileName(), order.join(QLatin1Char('\n'))));
        Parser.addHelpOption();
        Parser.addVersionOption();
        Parser.addOption(CheckEngine);
    }

    // Usage when the line holds something unknown, else -1 (go on).
    int parse(const QStringList& arguments)
    {
        if (!Parser.parse(arguments)) {
            print(stderr, Parser.errorText());
            // The command as typed, not the application's name.
            print(stderr, QStringLiteral("Try '%1 --help'.").arg(QFileInfo(arguments.constFirst()).fileName()));
            return Usage;
        }
        if (Parser.isSet(QStringLiteral("help")))
            Parser.showHelp(Success);
        // Only process() prints the help with Qt's options; it exits.
        if (Parser.isSet(QStringLiteral("help-all")))
            Parser.process(arguments);
        if (Parser.isSet(QStringLiteral("version")))
            Parser.showVersion();
        if (!Parser.positionalArguments().isEmpty()) {
            print(stderr, QStringLiteral("Unexpected argument '%1'.").arg(Parser.positionalArguments().first()));
            return Usage;
        }
        return -1;
    }
};

void printMessages(const char* kind, zelk::IEngine& engine, std::uint8_t (zelk::IEngine::*has)(),
                   std::uint8_t (zelk::IEngine::*fetch)(zelk::LogMessage*))
{
    if (!(engine.*has)())
        return;
    zelk::LogMessage message{};
    bool more = true;
    while (more) {
        more = (engine.*fetch)(&message) != 0;
        const QString text = QString::fromLatin1(message.MsgText, qstrnlen(message.MsgText, sizeof message.MsgText));
        if (!text.isEmpty())
            print(stdout, QStringLiteral("%1: %2").arg(QLatin1String(kind), text));
    }
}

void printRefusal(const zelk::LoadOutcome& outcome)
{
    print(stderr, outcome.message());
    if (!outcome.details().isEmpty())
        print(stderr, outcome.details());
}

// What a user runs when the program does not start.
int checkEngine(const QString& programFolder)
{
    const zelk::LoadOutcome outcome = zelk::LibraryEngine::open(programFolder);
    if (!outcome.Engine) {
        printRefusal(outcome);
        return Failure;
    }
    zelk::IEngine& engine = *outcome.Engine;
    print(stdout, QStringLiteral("Engine library: %1").arg(outcome.File));
    // The panel would start with this library and report each of these at
    // its first call; a packager learns of all of them here.
    const QStringList missing = outcome.Engine->missingRoutines();
    if (!missing.isEmpty())
        print(stderr, outcome.Engine->missingRoutinesMessage(missing));
    engine.InitDll();
    auto info = std::make_unique<zelk::PhysicalPortInfo>();
    const bool answered = engine.CallGetPhysicalPortInfo(info.get()) != 0;
    if (answered)
        print(stdout, QStringLiteral("Device: %1 (%2 digital ports, %3 analog ports)")
                          .arg(zelk::fixedText(info->DeviceName).trimmed())
                          .arg(info->DigitalPortCount)
                          .arg(info->AnalogPortCount));
    printMessages("info", engine, &zelk::IEngine::CallHasInfoMsgs, &zelk::IEngine::CallFetchInfoMsg);
    printMessages("critical", engine, &zelk::IEngine::CallHasCriticalMsgs, &zelk::IEngine::CallFetchCriticalMsg);
    engine.CallStopExecution();
    engine.CallTerminate();
    if (!answered) {
        print(stderr, QStringLiteral("The engine reports no device."));
        return Failure;
    }
    return missing.isEmpty() ? Success : Failure;
}

int runPanel(QApplication& app)
{
    // Qt's painter splits every tall fill (a group box's frame) among the
    // global thread pool, which grows to eight threads or more that keep
    // their stacks and heap arenas to the end; the panel's fills are small
    // enough for one.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    zelk::QtPrompts prompts;
    zelk::LoadOutcome outcome = zelk::LibraryEngine::open(QCoreApplication::applicationDirPath());
    if (!outcome.Engine) {
        // Nothing works without the engine: say why and stop, rather than
        // show a window whose every button fails.
        printRefusal(outcome);
        prompts.showErrorWithDetails(outcome.message(), outcome.details());
        return Failure;
    }
    // A routine the library lacks is one box, at its first call.
    outcome.Engine->setMissingRoutineHandler([&prompts](const QString& message) { prompts.showError(message); });
    zelk::ZelkMain window(*outcome.Engine, prompts);
    window.setEngineLibraryPath(outcome.File);
    prompts.setOwner(&window);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] { window.endProgram(); });
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(zelk::AppTitle);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELK_VERSION));

    if (asksForFullHelp(argc, argv)) {
        // Qt's widget options are listed only by a widget application;
        // this one needs no display, and ends with the help.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        CommandLine line(QCoreApplication::applicationDirPath());
        return line.parse(QCoreApplication::arguments());
    }
    if (runsWithoutWindow(argc, argv)) {
        QCoreApplication app(argc, argv);
        CommandLine line(QCoreApplication::applicationDirPath());
        if (const int status = line.parse(QCoreApplication::arguments()); status >= 0)
            return status;
        return checkEngine(QCoreApplication::applicationDirPath());
    }
    // Qt takes its own options (-platform, -style, ...) out of the line first.
    QApplication app(argc, argv);
    CommandLine line(QCoreApplication::applicationDirPath());
    if (const int status = line.parse(QCoreApplication::arguments()); status >= 0)
        return status;
    return runPanel(app);
}
