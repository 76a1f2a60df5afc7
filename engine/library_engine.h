// The engine library, loaded by name at run time.
//
// Looks for it in the executable's folder, then in ../lib/zelk/ beside that
// folder (where it is installed), then on the system's library path. The
// file found first is checked (an ELF shared object as long as its headers
// say, since a file cut short crashes the system loader) and loaded, and
// every routine is looked up at once: a library that lacks any is refused
// whole, so the panel never shows a window whose buttons fail.
#pragma once

#include "engine/iengine.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace zelk {

class LibraryEngine;

enum class LoadProblem { None, NotFound, NotLoaded, Damaged, MissingRoutines };

struct LoadOutcome {
    std::unique_ptr<LibraryEngine> Engine; // null unless Problem is None
    LoadProblem Problem = LoadProblem::None;
    QString File;        // the file loaded, or the one at fault
    QString Reason;      // why the file found was refused, or where none was found
    QStringList Missing; // the routines the library lacks
    // What to tell the user when Problem is not None.
    QString message() const;
};

class LibraryEngine final : public IEngine {
public:
    static LoadOutcome open(const QString& programFolder);
    // The same, for callers that only need the engine or the reason.
    static std::unique_ptr<LibraryEngine> load(QString* error, const QString& programFolder);

    // The places looked in, in order; the last is the system's library path.
    static QStringList searchFolders(const QString& programFolder);
    static QString libraryBaseName() { return QStringLiteral("Plexa"); }
    static QString libraryFileName();

    QString fileName() const { return m_library.fileName(); }

#define ZELK_OVERRIDE_ROUTINE(result, name, params, args) result name params override;
    ZELK_ENGINE_ROUTINES(ZELK_OVERRIDE_ROUTINE)
#undef ZELK_OVERRIDE_ROUTINE

    // Optional: looked up with the others, but a library without it is
    // loaded all the same.
    bool hasIOHistory() override { return m_fetchIOHistory != nullptr; }
    std::int32_t CallFetchIOHistory(IoSnapshot* rows, std::int32_t maxRows) override;

private:
    LibraryEngine() = default;

    // Looks every routine up; the names of those the library lacks.
    QStringList resolveAll();

    QLibrary m_library;
    std::array<QFunctionPointer, EngineRoutineCount> m_routines{}; // by Routine; extensions apart
    QFunctionPointer m_fetchIOHistory = nullptr;
};

} // namespace zelk
