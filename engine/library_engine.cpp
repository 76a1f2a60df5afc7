#include "engine/library_engine.h"

#include "engine/elf_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace zelk {

namespace {

// The system's library path as the loader reads it: LD_LIBRARY_PATH, the
// folders named in /etc/ld.so.conf.d, then the trusted defaults. The file is
// looked for here rather than left to dlopen, so the file checked is the
// file loaded.
QStringList systemLibraryFolders()
{
    QStringList folders;
    for (const QString& folder : qEnvironmentVariable("LD_LIBRARY_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << folder;
    const QDir conf(QStringLiteral("/etc/ld.so.conf.d"));
    // The suffix is compared here: a name filter would compile a wildcard
    // expression, paging in the regular-expression library for good.
    for (const QString& name : conf.entryList(QDir::Files, QDir::Name)) {
        if (!name.endsWith(QLatin1String(".conf")))
            continue;
        QFile file(conf.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().section(QLatin1Char('#'), 0, 0).trimmed();
            if (line.startsWith(QLatin1Char('/')))
                folders << line;
        }
    }
    folders << QStringLiteral("/lib") << QStringLiteral("/usr/lib");
    folders.removeDuplicates();
    return folders;
}

} // namespace

QString LoadOutcome::message() const
{
    switch (Problem) {
    case LoadProblem::None:
        return {};
    case LoadProblem::NotFound:
    case LoadProblem::NotLoaded:
        return QStringLiteral("Cannot load the engine library %1:\n%2").arg(LibraryEngine::libraryBaseName(), Reason);
    case LoadProblem::Damaged:
        return QStringLiteral("The engine library %1 is damaged: %2.").arg(File, Reason);
    case LoadProblem::MissingRoutines:
        return QStringLiteral("The engine library %1 lacks %2 of its %3 routines:\n%4")
            .arg(File)
            .arg(Missing.size())
            .arg(EngineRoutineCount)
            .arg(Missing.join(QLatin1Char('\n')));
    }
    return {};
}

QString LibraryEngine::libraryFileName()
{
#if defined(Q_OS_WIN)
    return libraryBaseName() + QStringLiteral(".dll");
#else
    return QStringLiteral("lib") + libraryBaseName() + QStringLiteral(".so");
#endif
}

QStringList LibraryEngine::searchFolders(const QString& programFolder)
{
    const QDir program(programFolder);
    return {QDir::cleanPath(program.absolutePath()),
            QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../lib/zelk"))),
            QStringLiteral("the system library path")};
}

LoadOutcome LibraryEngine::open(const QString& programFolder)
{
    LoadOutcome outcome;
    // True when the folder holds the library: `outcome` then says how
    // loading it went.
    const auto openIn = [&outcome](const QString& folder) {
        const QFileInfo file(QDir(folder).filePath(libraryFileName()));
        if (!file.exists())
            return false;
        outcome.File = file.absoluteFilePath();
#if !defined(Q_OS_WIN)
        outcome.Reason = elfProblem(outcome.File);
        if (!outcome.Reason.isEmpty()) {
            outcome.Problem = LoadProblem::Damaged;
            return true;
        }
#endif
        std::unique_ptr<LibraryEngine> engine(new LibraryEngine);
        engine->m_library.setFileName(outcome.File);
        if (!engine->m_library.load()) {
            outcome.Problem = LoadProblem::NotLoaded;
            outcome.Reason = engine->m_library.errorString();
            return true;
        }
        outcome.Missing = engine->resolveAll();
        if (!outcome.Missing.isEmpty()) {
            outcome.Problem = LoadProblem::MissingRoutines;
            engine->m_library.unload();
            return true;
        }
        outcome.Engine = std::move(engine);
        return true;
    };

    QStringList own = searchFolders(programFolder);
    own.removeLast();
    for (const QString& folder : own)
        if (openIn(folder))
            return outcome;
    // The system's folders are read only when the program's own hold no
    // library, which they usually do.
    const QStringList system = systemLibraryFolders();
    for (const QString& folder : system)
        if (openIn(folder))
            return outcome;
    outcome.Problem = LoadProblem::NotFound;
    outcome.Reason = QStringLiteral("no %1 in %2, %3 or the system library path (%4)")
                         .arg(libraryFileName(), own.at(0), own.at(1), system.join(QLatin1Char(':')));
    return outcome;
}

std::unique_ptr<LibraryEngine> LibraryEngine::load(QString* error, const QString& programFolder)
{
    LoadOutcome outcome = open(programFolder);
    if (error)
        *error = outcome.message();
    return std::move(outcome.Engine);
}

QStringList LibraryEngine::resolveAll()
{
    QStringList missing;
#define ZELK_RESOLVE_ROUTINE(result, name, params, args)                                  \
    m_routines[static_cast<std::size_t>(Routine::name)] = m_library.resolve(#name);       \
    if (!m_routines[static_cast<std::size_t>(Routine::name)])                             \
        missing << QStringLiteral(#name);
    ZELK_ENGINE_ROUTINES(ZELK_RESOLVE_ROUTINE)
#undef ZELK_RESOLVE_ROUTINE
    m_fetchIOHistory = m_library.resolve("CallFetchIOHistory"); // optional: never missing
    return missing;
}

// Every routine was found at load, or there is no engine object.
#define ZELK_DEFINE_ROUTINE(result, name, params, args)                                            \
    result LibraryEngine::name params                                                              \
    {                                                                                              \
        using Function = result(PLEXA_CALL*) params;                                               \
        return reinterpret_cast<Function>(m_routines[static_cast<std::size_t>(Routine::name)]) args; \
    }
ZELK_ENGINE_ROUTINES(ZELK_DEFINE_ROUTINE)
#undef ZELK_DEFINE_ROUTINE

std::int32_t LibraryEngine::CallFetchIOHistory(IoSnapshot* rows, std::int32_t maxRows)
{
    if (!m_fetchIOHistory)
        return 0;
    using Function = std::int32_t(PLEXA_CALL*)(IoSnapshot*, std::int32_t);
    return reinterpret_cast<Function>(m_fetchIOHistory)(rows, maxRows);
}

} // namespace zelk
