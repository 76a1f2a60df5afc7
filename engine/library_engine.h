// The engine library, loaded by name at run time.
//
// Looks for Plexa in the executable's folder first, then on the system's
// library path. Each routine is looked up at its first call and never
// before; a routine the library lacks is reported once, and every call of it
// then counts as a refusal (result 0).
#pragma once

#include "engine/iengine.h"

#include <QLibrary>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace zelk {

class LibraryEngine final : public IEngine {
public:
    using MissingRoutineHandler = std::function<void(const QString& routineName)>;

    // Null with a reason in `error` when the library cannot be loaded.
    static std::unique_ptr<LibraryEngine> load(QString* error, const QString& folder);
    static QString libraryBaseName() { return QStringLiteral("Plexa"); }

    void setMissingRoutineHandler(MissingRoutineHandler handler) { m_onMissing = std::move(handler); }
    QString fileName() const { return m_library.fileName(); }

#define ZELK_OVERRIDE_ROUTINE(result, name, params, args) result name params override;
    ZELK_ENGINE_ROUTINES(ZELK_OVERRIDE_ROUTINE)
#undef ZELK_OVERRIDE_ROUTINE

private:
    LibraryEngine() = default;

    enum class Routine {
#define ZELK_ROUTINE_ID(result, name, params, args) name,
        ZELK_ENGINE_ROUTINES(ZELK_ROUTINE_ID)
#undef ZELK_ROUTINE_ID
        Count
    };

    QFunctionPointer resolve(Routine routine, const char* name);

    struct Slot {
        QFunctionPointer function = nullptr;
        bool lookedUp = false;
    };

    QLibrary m_library;
    std::array<Slot, static_cast<std::size_t>(Routine::Count)> m_slots{};
    MissingRoutineHandler m_onMissing;
};

} // namespace zelk
