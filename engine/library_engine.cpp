#include "engine/library_engine.h"

#include <QDir>

namespace zelk {

std::unique_ptr<LibraryEngine> LibraryEngine::load(QString* error, const QString& folder)
{
    std::unique_ptr<LibraryEngine> engine(new LibraryEngine);
    QStringList reasons;
    // QLibrary adds the platform's prefix and suffix (libPlexa.so, Plexa.dll).
    const QStringList candidates = {QDir(folder).filePath(libraryBaseName()), libraryBaseName()};
    for (const QString& candidate : candidates) {
        engine->m_library.setFileName(candidate);
        if (engine->m_library.load())
            return engine;
        reasons << engine->m_library.errorString();
    }
    if (error)
        *error = reasons.join(QLatin1Char('\n'));
    return nullptr;
}

QFunctionPointer LibraryEngine::resolve(Routine routine, const char* name)
{
    Slot& slot = m_slots[static_cast<std::size_t>(routine)];
    if (!slot.lookedUp) {
        slot.lookedUp = true;
        slot.function = m_library.resolve(name);
        if (!slot.function && m_onMissing)
            m_onMissing(QString::fromLatin1(name));
    }
    return slot.function;
}

// A missing routine answers as a refusal: 0 for a byte, nothing for void.
#define ZELK_DEFINE_ROUTINE(result, name, params, args)                          \
    result LibraryEngine::name params                                            \
    {                                                                            \
        using Function = result(PLEXA_CALL*) params;                             \
        const auto function = reinterpret_cast<Function>(resolve(Routine::name, #name)); \
        if (!function)                                                           \
            return result();                                                     \
        return function args;                                                    \
    }
ZELK_ENGINE_ROUTINES(ZELK_DEFINE_ROUTINE)
#undef ZELK_DEFINE_ROUTINE

} // namespace zelk
