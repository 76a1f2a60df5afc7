#include "tests/support/fake_engine.h"

namespace zelk::test {

QStringList FakeEngine::routines() const
{
    QStringList names;
    for (const EngineCall& call : calls)
        names << call.routine;
    return names;
}

int FakeEngine::count(const QString& routine) const
{
    int n = 0;
    for (const EngineCall& call : calls)
        n += call.routine == routine ? 1 : 0;
    return n;
}

const EngineCall* FakeEngine::last(const QString& routine) const
{
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->routine == routine)
            return &*it;
    return nullptr;
}

void FakeEngine::queueResults(const QString& routine, std::initializer_list<std::uint8_t> values)
{
    auto& queue = m_queuedResults[routine];
    queue.insert(queue.end(), values.begin(), values.end());
}

void FakeEngine::begin(const char* routine)
{
    m_current = EngineCall{};
    m_current.routine = QString::fromLatin1(routine);
    m_currentSize = 0;
}

void FakeEngine::captureOne(float* values)
{
    m_current.record = QByteArray(reinterpret_cast<const char*>(values), sizeof(InitialConditionArray));
    m_current.address = values;
    m_currentSize = sizeof(InitialConditionArray);
}

void FakeEngine::captureOne(const char* text)
{
    m_current.text = text ? QByteArray(text) : QByteArray();
}

std::uint8_t FakeEngine::finish()
{
    const QString& routine = m_current.routine;
    if (m_current.address) {
        QByteArray fill;
        if (auto it = m_queuedFills.find(routine); it != m_queuedFills.end() && !it->empty()) {
            fill = it->front();
            it->pop_front();
        } else if (auto sticky = m_fills.find(routine); sticky != m_fills.end()) {
            fill = *sticky;
        }
        if (!fill.isEmpty())
            std::memcpy(m_current.address, fill.constData(),
                        qMin(m_currentSize, static_cast<std::size_t>(fill.size())));
    }

    std::uint8_t result = routine.startsWith(QLatin1String("CallHas")) || routine.startsWith(QLatin1String("CallFetch")) ? 0 : 1;
    if (auto it = m_queuedResults.find(routine); it != m_queuedResults.end() && !it->empty()) {
        result = it->front();
        it->pop_front();
    } else if (auto sticky = m_results.find(routine); sticky != m_results.end()) {
        result = *sticky;
    }
    calls.push_back(m_current);
    if (onCall)
        if (const auto scripted = onCall(calls.back(), m_current.address))
            result = *scripted;
    return result;
}

#define ZELK_FAKE_DEFINE(result, name, params, args)   \
    result FakeEngine::name params                       \
    {                                                    \
        begin(#name);                                    \
        capture args;                                    \
        return static_cast<result>(finish());            \
    }
ZELK_ENGINE_ROUTINES(ZELK_FAKE_DEFINE)
#undef ZELK_FAKE_DEFINE

} // namespace zelk::test
