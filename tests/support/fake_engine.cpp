/*
 * Plays the engine for tests, keeping each call and answering from a script. The routines made
 * from the routine list run begin, capture their arguments and end in finish, sharing m_current,
 * so those steps must complete in that order before the next call starts. CallSetTestSignal and
 * CallWriteCsv follow the same path by hand. CallFetchIOHistory and CallGetTestSignal go round it:
 * they append their own EngineCall and answer from ioHistory and testSignals, so scripted results,
 * fills and onCall do not touch them.
 */
#include "tests/support/fake_engine.h"

#include <algorithm>

char* zelk::toString(Routine routine)
{
    // Qt Test releases the returned text with delete[], so it must be a qstrdup copy and not the
    // name itself.
    return qstrdup(routineName(routine));
}

namespace zelk::test {

RoutineList FakeEngine::routines() const
{
    RoutineList list;
    for (const EngineCall& call : calls)
        list << call.routine;
    return list;
}

int FakeEngine::count(Routine routine) const
{
    int n = 0;
    for (const EngineCall& call : calls)
        n += call.routine == routine ? 1 : 0;
    return n;
}

const EngineCall* FakeEngine::last(Routine routine) const
{
    // Searched from the back to find the newest match. The pointer leads into calls, so recording
    // another call or clearing the list can leave it dangling.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->routine == routine)
            return &*it;
    return nullptr;
}

void FakeEngine::queueResults(Routine routine, std::initializer_list<std::uint8_t> values)
{
    auto& queue = m_queuedResults[routine];
    // Appended, not replaced: queueing {0, 1} and then {1} answers 0, 1, 1.
    queue.insert(queue.end(), values.begin(), values.end());
}

void FakeEngine::begin(Routine routine)
{
    m_current = EngineCall{};
    m_current.routine = routine;
    m_currentSize = 0;
}

// This overload wins over the template, which would keep sizeof(float), a single value, of the
// array behind the pointer.
void FakeEngine::captureOne(float* values)
{
    m_current.record = QByteArray(reinterpret_cast<const char*>(values), sizeof(InitialConditionArray));
    m_current.address = values;
    m_currentSize = sizeof(InitialConditionArray);
}

// Sets no address, so a string argument alone gives finish nothing to fill.
void FakeEngine::captureOne(const char* text)
{
    m_current.text = text ? QByteArray(text) : QByteArray();
}

std::uint8_t FakeEngine::finish()
{
    const Routine routine = m_current.routine;
    if (m_current.address) {
        QByteArray fill;
        // An emptied queue stays in the map, hence the check for empty before the sticky fill
        // takes over.
        if (auto it = m_queuedFills.find(routine); it != m_queuedFills.end() && !it->second.empty()) {
            fill = it->second.front();
            it->second.pop_front();
        } else if (auto sticky = m_fills.find(routine); sticky != m_fills.end()) {
            fill = sticky->second;
        }
        // A fill shorter than the record leaves the tail as the caller passed it, and a longer one
        // is cut to the record's size.
        if (!fill.isEmpty())
            std::memcpy(m_current.address, fill.constData(),
                        qMin(m_currentSize, static_cast<std::size_t>(fill.size())));
    }

    const QByteArray name(routineName(routine));
    std::uint8_t result = name.startsWith("CallHas") || name.startsWith("CallFetch") ? 0 : 1;
    if (auto it = m_queuedResults.find(routine); it != m_queuedResults.end() && !it->second.empty()) {
        result = it->second.front();
        it->second.pop_front();
    } else if (auto sticky = m_results.find(routine); sticky != m_results.end()) {
        result = sticky->second;
    }
    // Recorded before onCall runs, so the hook finds its own call last in the list. A queued
    // result is already used up here, even when the hook overrides it.
    calls.push_back(m_current);
    if (onCall)
        if (const auto scripted = onCall(calls.back(), m_current.address))
            result = *scripted;
    return result;
}

// args is a parenthesised list, so "capture args" becomes an ordinary call, and an empty list
// picks the capture that does nothing. The cast also suits a void result.
#define ZELK_FAKE_DEFINE(result, name, params, args)   \
    result FakeEngine::name params                       \
    {                                                    \
        begin(Routine::name);                            \
        capture args;                                    \
        return static_cast<result>(finish());            \
    }
ZELK_ENGINE_ROUTINES(ZELK_FAKE_DEFINE)
#undef ZELK_FAKE_DEFINE

std::int32_t FakeEngine::CallFetchIOHistory(IoSnapshot* rows, std::int32_t maxRows)
{
    EngineCall call;
    call.routine = Routine::CallFetchIOHistory;
    call.integers.push_back(maxRows);
    call.address = rows;
    calls.push_back(call);
    std::int32_t written = 0;
    // With three rows queued and maxRows 2, this call writes two and returns 2, and the next
    // returns 1.
    while (offersIOHistory && written < maxRows && !ioHistory.empty()) {
        rows[written++] = ioHistory.front();
        ioHistory.pop_front();
    }
    return written;
}

std::uint8_t FakeEngine::CallSetTestSignal(const char* port, std::int32_t kind, const float* params,
                                           std::int32_t count)
{
    begin(Routine::CallSetTestSignal);
    captureOne(port);
    // The address stays null, so no fill is ever written through the caller's const parameters.
    m_current.integers = {kind, count};
    if (params && count > 0)
        m_current.record = QByteArray(reinterpret_cast<const char*>(params), count * int(sizeof(float)));
    const std::uint8_t result = finish();
    // A scripted 0 leaves the held signal as it was. A negative count is held as no parameters.
    if (result && offersTestSignals) {
        HeldSignal& held = testSignals[QByteArray(port)];
        held.kind = kind;
        held.params.assign(params, params + std::max(count, 0));
    }
    return result;
}

std::int32_t FakeEngine::CallGetTestSignal(const char* port, std::int32_t* kind, float* params,
                                           std::int32_t maxCount)
{
    EngineCall call;
    call.routine = Routine::CallGetTestSignal;
    call.text = port ? QByteArray(port) : QByteArray();
    call.integers.push_back(maxCount);
    calls.push_back(call);
    const auto it = testSignals.find(call.text);
    if (!offersTestSignals || it == testSignals.end())
        return -1;
    *kind = it->second.kind;
    // The full count is returned even when fewer fit: four parameters held and maxCount 2 copies
    // two and returns 4.
    const int count = int(it->second.params.size());
    std::copy_n(it->second.params.begin(), std::min(count, maxCount), params);
    return count;
}

std::uint8_t FakeEngine::CallWriteCsv(const char* fileName, const char* const* names, const double* times,
                                      const float* values, std::int32_t rows, std::int32_t columns)
{
    begin(Routine::CallWriteCsv);
    captureOne(fileName);
    m_current.integers = {rows, columns};
    CsvWrite write;
    write.file = m_current.text;
    write.rows = rows;
    write.columns = columns;
    // The bound is inclusive: names must hold columns + 1 entries, three for two columns.
    for (int k = 0; names && k <= columns; ++k)
        write.names << QByteArray(names[k]);
    if (rows > 0 && columns > 0 && times && values) {
        write.times.assign(times, times + rows);
        write.values.assign(values, values + std::size_t(rows) * std::size_t(columns));
    }
    // Kept before finish, so a write scripted to fail is in csvWrites too and onCall can already
    // read it.
    csvWrites.push_back(std::move(write));
    return finish();
}

} // namespace zelk::test
