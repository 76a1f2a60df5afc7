// A scriptable engine that records every call.
//
// Each call is kept with its routine name, the bytes of the record it was
// handed (as passed, before any scripted fill), its string and its integer
// arguments. Results and record fills are scripted per routine: queued
// values are used first, one per call, then the sticky value.
#pragma once

#include "engine/iengine.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

namespace zelk::test {

struct EngineCall {
    QString routine;
    QByteArray record;   // the record's bytes as the caller passed them
    QByteArray text;     // a string argument, without its NUL
    std::vector<std::int32_t> integers;
    void* address = nullptr; // the record's address as passed
};

template <typename T>
QByteArray bytesOf(const T& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof(T));
}

template <typename T>
T recordFrom(const QByteArray& bytes)
{
    T record{};
    std::memcpy(&record, bytes.constData(), qMin<std::size_t>(sizeof(T), static_cast<std::size_t>(bytes.size())));
    return record;
}

class FakeEngine final : public IEngine {
public:
    std::vector<EngineCall> calls;

    QStringList routines() const;                 // every call's routine, in order
    int count(const QString& routine) const;
    const EngineCall* last(const QString& routine) const; // null when never called
    void clearCalls() { calls.clear(); }

    // Results of byte routines. Defaults: 1, but 0 for CallHas* and CallFetch*.
    void setResult(const QString& routine, std::uint8_t value) { m_results[routine] = value; }
    void queueResults(const QString& routine, std::initializer_list<std::uint8_t> values);

    // Bytes copied into the record before the call returns.
    void setFill(const QString& routine, const QByteArray& bytes) { m_fills[routine] = bytes; }
    void queueFill(const QString& routine, const QByteArray& bytes) { m_queuedFills[routine].push_back(bytes); }
    template <typename T>
    void setFillRecord(const QString& routine, const T& record) { setFill(routine, bytesOf(record)); }
    template <typename T>
    void queueFillRecord(const QString& routine, const T& record) { queueFill(routine, bytesOf(record)); }

    // Runs after the fill and before the result is chosen; a returned value
    // overrides the scripted result.
    std::function<std::optional<std::uint8_t>(const EngineCall& call, void* record)> onCall;

#define ZELK_FAKE_ROUTINE(result, name, params, args) result name params override;
    ZELK_ENGINE_ROUTINES(ZELK_FAKE_ROUTINE)
#undef ZELK_FAKE_ROUTINE

private:
    void begin(const char* routine);
    void capture() {}
    template <typename First, typename... Rest>
    void capture(First first, Rest... rest)
    {
        captureOne(first);
        capture(rest...);
    }
    template <typename T>
    void captureOne(T* record)
    {
        m_current.record = QByteArray(reinterpret_cast<const char*>(record), sizeof(T));
        m_current.address = record;
        m_currentSize = sizeof(T);
    }
    void captureOne(float* values); // the 12 initial conditions
    void captureOne(const char* text);
    void captureOne(std::int32_t value) { m_current.integers.push_back(value); }
    std::uint8_t finish();

    EngineCall m_current;
    std::size_t m_currentSize = 0;
    QHash<QString, std::uint8_t> m_results;
    QHash<QString, std::deque<std::uint8_t>> m_queuedResults;
    QHash<QString, QByteArray> m_fills;
    QHash<QString, std::deque<QByteArray>> m_queuedFills;
};

} // namespace zelk::test
