// The engine library, loaded by name at run time.
//
// Looks for it in the executable's folder, then in ../lib/zelk/ beside that
// folder (where it is installed), then on the system's library path. The
// file found first is checked (an ELF shared object as long as its headers
// say, since a file cut short crashes the system loader) and loaded; a
// library with none of the engine's routines is some other library and is
// refused.
//
// Each routine is looked up at its first call and never before, so a
// routine never called is never looked up. A routine the library lacks is
// reported once, at that first call, through the missing-routine handler;
// that call and every later one then count as a refusal (0, or nothing for
// a routine whose result is ignored). missingRoutines() looks them all up
// at once, for a check of the library rather than a run of the panel.
#pragma once

#include "engine/iengine.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace zelk {

class LibraryEngine;

enum class LoadProblem { None, NotFound, NotLoaded, Damaged, NoRoutines };

struct LoadOutcome {
    std::unique_ptr<LibraryEngine> Engine; // null unless Problem is None
    LoadProblem Problem = LoadProblem::None;
    QString File;        // the file loaded, or the one at fault
    QString Reason;      // why the file found was refused, or where none was found
    QStringList Missing; // NoRoutines: the routines looked for, all of them
    // What to tell the user when Problem is not None, and the routines
    // looked for when there were none, one a line (empty otherwise): too
    // long a list for the text of a box.
    QString message() const;
    QString details() const;
};

class LibraryEngine final : public IEngine {
public:
    // Called with the text to show when a routine is found missing at its
    // first call; the routine's calls answer as refusals whether or not a
    // handler is set.
    using MissingRoutineHandler = std::function<void(const QString& message)>;

    static LoadOutcome open(const QString& programFolder);
    // The same, for callers that only need the engine or the reason.
    static std::unique_ptr<LibraryEngine> load(QString* error, const QString& programFolder);

    // The places looked in, in order; the last is the system's library path.
    static QStringList searchFolders(const QString& programFolder);
    static QString libraryBaseName() { return QStringLiteral("Plexa"); }
    static QString libraryFileName();

    QString fileName() const { return m_library.fileName(); }
    void setMissingRoutineHandler(MissingRoutineHandler handler) { m_onMissing = std::move(handler); }

    // Every routine the library lacks, looked up now, in list order; and
    // the text that says so (empty when none is missing).
    QStringList missingRoutines();
    QString missingRoutinesMessage(const QStringList& missing) const;

#define ZELK_OVERRIDE_ROUTINE(result, name, params, args) result name params override;
    ZELK_ENGINE_ROUTINES(ZELK_OVERRIDE_ROUTINE)
#undef ZELK_OVERRIDE_ROUTINE

    // Optional: looked up when first asked for, and a library without it
    // is no fault (no box).
    bool hasIOHistory() override;
    std::int32_t CallFetchIOHistory(IoSnapshot* rows, std::int32_t maxRows) override;
    bool hasTestSignals() override;
    std::uint8_t CallSetTestSignal(const char* port, std::int32_t kind, const float* params,
                                   std::int32_t count) override;
    std::int32_t CallGetTestSignal(const char* port, std::int32_t* kind, float* params,
                                   std::int32_t maxCount) override;
    bool hasCsvWriter() override;
    std::uint8_t CallWriteCsv(const char* fileName, const char* const* names, const double* times,
                              const float* values, std::int32_t rows, std::int32_t columns) override;

private:
    LibraryEngine() = default;

    // The routine's address, looked up at the first call; null, once
    // reported, when the library lacks it.
    QFunctionPointer routine(Routine routine);
    // The optional routine's address, looked up at the first ask; null,
    // with nobody told, when the library lacks it.
    QFunctionPointer optional(Routine routine);

    struct Slot {
        QFunctionPointer function = nullptr;
        bool lookedUp = false;
    };

    // By Routine: the 40, then the extensions.
#define ZELK_COUNT_SLOT(result, name, params, args) +1
    static constexpr std::size_t SlotCount = 0 ZELK_ENGINE_ROUTINES(ZELK_COUNT_SLOT) ZELK_ENGINE_EXTENSIONS(ZELK_COUNT_SLOT);
#undef ZELK_COUNT_SLOT

    QLibrary m_library;
    std::array<Slot, SlotCount> m_slots{};
    MissingRoutineHandler m_onMissing;
};

} // namespace zelk
