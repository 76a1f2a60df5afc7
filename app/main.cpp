// The program: load the engine library, then run the main window.
#include "engine/library_engine.h"
#include "ui/qt_prompts.h"
#include "main/zelk_main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(zelk::AppTitle);

    zelk::QtPrompts prompts;
    QString reason;
    auto engine = zelk::LibraryEngine::load(&reason, QCoreApplication::applicationDirPath());
    if (!engine) {
        // Nothing works without the engine: say why and stop, rather than
        // show a window whose every button fails.
        prompts.showError(QStringLiteral("Cannot load the engine library %1:\n%2")
                              .arg(zelk::LibraryEngine::libraryBaseName(), reason));
        return 1;
    }
    engine->setMissingRoutineHandler([&prompts](const QString& routine) {
        prompts.showError(QStringLiteral("The engine library has no routine %1").arg(routine));
    });

    zelk::ZelkMain window(*engine, prompts);
    window.setEngineLibraryPath(engine->fileName());
    prompts.setOwner(&window);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] { window.endProgram(); });
    window.show();
    return app.exec();
}
