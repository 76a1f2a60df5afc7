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

QStringList allRoutineNames()
{
    QStringList names;
    for (int i = 0; i < EngineRoutineCount; ++i)
        names << QString::fromLatin1(routineName(static_cast<Routine>(i)));
    return names;
}

bool hasAnyRoutine(QLibrary& library)
{
    for (int i = 0; i < EngineRoutineCount; ++i)
        if (library.resolve(routineName(static_cast<Routine>(i))))
            return true;
    return false;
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
    case LoadProblem::NoRoutines:
        return QStringLiteral("The file %1 is no engine library: it has none of the engine's %2 routines.")
            .arg(File)
            .arg(EngineRoutineCount);
    }
    return {};
}

QString LoadOutcome::details() const
{
    return Missing.join(QLatin1Char('\n'));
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
        // One routine found is enough to take it for an engine; the rest
        // are looked up when called. In an engine the first routine
        // listed, the one called first, is the one found.
        if (!hasAnyRoutine(engine->m_library)) {
            outcome.Problem = LoadProblem::NoRoutines;
            outcome.Missing = allRoutineNames();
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

// Looks up without filling the slots: the routines' own first calls still
// look up, and report, for themselves.
QStringList LibraryEngine::missingRoutines()
{
    QStringList missing;
    for (const QString& name : allRoutineNames())
        if (!m_library.resolve(qPrintable(name)))
            missing << name;
    return missing;
}

QString LibraryEngine::missingRoutinesMessage(const QStringList& missing) const
{
    if (missing.isEmpty())
        return {};
    return QStringLiteral("The engine library %1 lacks %2 of its %3 routines:\n%4")
        .arg(fileName())
        .arg(missing.size())
        .arg(EngineRoutineCount)
        .arg(missing.join(QLatin1Char('\n')));
}

QFunctionPointer LibraryEngine::routine(Routine routine)
{
    Slot& slot = m_slots[static_cast<std::size_t>(routine)];
    if (slot.lookedUp)
        return slot.function;
    // Marked before the handler runs: its box is modal, and the monitor's
    // ticks that come while it is open call the routine again.
    slot.lookedUp = true;
    slot.function = m_library.resolve(routineName(routine));
    if (!slot.function && m_onMissing)
        m_onMissing(QStringLiteral("The engine library %1 has no routine %2; the panel takes every call of it "
                                   "as refused.")
                        .arg(fileName(), QLatin1String(routineName(routine))));
    return slot.function;
}

// A routine the library lacks answers as a refusal: 0 for a byte, nothing
// for one whose result is ignored.
#define ZELK_DEFINE_ROUTINE(result, name, params, args)                          \
    result LibraryEngine::name params                                            \
    {                                                                            \
        using Function = result(PLEXA_CALL*) params;                             \
        const auto function = reinterpret_cast<Function>(routine(Routine::name)); \
        if (!function)                                                           \
            return result();                                                     \
        return function args;                                                    \
    }
ZELK_ENGINE_ROUTINES(ZELK_DEFINE_ROUTINE)
#undef ZELK_DEFINE_ROUTINE

// The optional routines are looked up like the others, but their absence
// is no fault: no handler is told.
QFunctionPointer LibraryEngine::optional(Routine routine)
{
    Slot& slot = m_slots[static_cast<std::size_t>(routine)];
    if (!slot.lookedUp) {
        slot.lookedUp = true;
        slot.function = m_library.resolve(routineName(routine));
    }
    return slot.function;
}

bool LibraryEngine::hasIOHistory() { return optional(Routine::CallFetchIOHistory) != nullptr; }

std::int32_t LibraryEngine::CallFetchIOHistory(IoSnapshot* rows, std::int32_t maxRows)
{
    using Function = std::int32_t(PLEXA_CALL*)(IoSnapshot*, std::int32_t);
    const auto function = reinterpret_cast<Function>(optional(Routine::CallFetchIOHistory));
    return function ? function(rows, maxRows) : 0;
}

// Both or neither: a signal set that cannot be read back is not offered.
bool LibraryEngine::hasTestSignals()
{
    return optional(Routine::CallSetTestSignal) != nullptr && optional(Routine::CallGetTestSignal) != nullptr;
}

std::uint8_t LibraryEngine::CallSetTestSignal(const char* port, std::int32_t kind, const float* params,
                                              std::int32_t count)
{
    using Function = std::uint8_t(PLEXA_CALL*)(const char*, std::int32_t, const float*, std::int32_t);
    const auto function = reinterpret_cast<Function>(optional(Routine::CallSetTestSignal));
    return hasTestSignals() ? function(port, kind, params, count) : 0;
}

std::int32_t LibraryEngine::CallGetTestSignal(const char* port, std::int32_t* kind, float* params,
                                              std::int32_t maxCount)
{
    using Function = std::int32_t(PLEXA_CALL*)(const char*, std::int32_t*, float*, std::int32_t);
    const auto function = reinterpret_cast<Function>(optional(Routine::CallGetTestSignal));
    return hasTestSignals() ? function(port, kind, params, maxCount) : -1;
}

bool LibraryEngine::hasCsvWriter() { return optional(Routine::CallWriteCsv) != nullptr; }

std::uint8_t LibraryEngine::CallWriteCsv(const char* fileName, const char* const* names, const double* times,
                                         const float* values, std::int32_t rows, std::int32_t columns)
{
    using Function = std::uint8_t(PLEXA_CALL*)(const char*, const char* const*, const double*, const float*,
                                               std::int32_t, std::int32_t);
    const auto function = reinterpret_cast<Function>(optional(Routine::CallWriteCsv));
    return function ? function(fileName, names, times, values, rows, columns) : 0;
}

} // namespace zelk
