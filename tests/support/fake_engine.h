// A scriptable engine that records every call.
//
// Routines are named by the Routine enumeration, made from the routine list
// itself, so a routine renamed or dropped there fails to compile in every
// test that names it. Each call is kept with its routine, the bytes of the record it was
// handed (as passed, before any scripted fill), its string and its integer
// arguments. Results and record fills are scripted per routine: queued
// values are used first, one per call, then the sticky value.
#pragma once

#include "engine/iengine.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>

#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

namespace zelk {
// How QCOMPARE shows a routine (found by argument-dependent lookup).
char* toString(Routine routine);
} // namespace zelk

namespace zelk::test {

using zelk::Routine;
using zelk::routineName;
using RoutineList = QList<Routine>;

struct EngineCall {
    Routine routine = Routine::InitDll;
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

    RoutineList routines() const;         // every call's routine, in order
    int count(Routine routine) const;
    const EngineCall* last(Routine routine) const; // null when never called
    void clearCalls() { calls.clear(); }

    // Results of byte routines. Defaults: 1, but 0 for CallHas* and CallFetch*.
    void setResult(Routine routine, std::uint8_t value) { m_results[routine] = value; }
    void queueResults(Routine routine, std::initializer_list<std::uint8_t> values);

    // Bytes copied into the record before the call returns.
    void setFill(Routine routine, const QByteArray& bytes) { m_fills[routine] = bytes; }
    void queueFill(Routine routine, const QByteArray& bytes) { m_queuedFills[routine].push_back(bytes); }
    template <typename T>
    void setFillRecord(Routine routine, const T& record) { setFill(routine, bytesOf(record)); }
    template <typename T>
    void queueFillRecord(Routine routine, const T& record) { queueFill(routine, bytesOf(record)); }

    // Runs after the fill and before the result is chosen; a returned value
    // overrides the scripted result.
    std::function<std::optional<std::uint8_t>(const EngineCall& call, void* record)> onCall;

#define ZELK_FAKE_ROUTINE(result, name, params, args) result name params override;
    ZELK_ENGINE_ROUTINES(ZELK_FAKE_ROUTINE)
#undef ZELK_FAKE_ROUTINE

    // The optional IO history, absent unless offered. Each call is recorded
    // with maxRows and hands out up to maxRows of the queued rows, oldest first.
    bool offersIOHistory = false;
    std::deque<IoSnapshot> ioHistory;
    bool hasIOHistory() override { return offersIOHistory; }
    std::int32_t CallFetchIOHistory(IoSnapshot* rows, std::int32_t maxRows) override;

    // The optional test signals, absent unless offered. testSignals is what
    // the fake engine holds, by port name: CallGetTestSignal reads it (-1 for
    // a port not in it) and an accepted CallSetTestSignal changes it. Each
    // call is recorded with the port as its text; CallSetTestSignal with
    // {kind, count} and the parameters' bytes as its record,
    // CallGetTestSignal with {maxCount}. CallSetTestSignal's result is
    // scripted as a byte routine's (default 1).
    struct HeldSignal {
        std::int32_t kind = 0;
        std::vector<float> params;
    };
    bool offersTestSignals = false;
    std::map<QByteArray, HeldSignal> testSignals;
    bool hasTestSignals() override { return offersTestSignals; }
    std::uint8_t CallSetTestSignal(const char* port, std::int32_t kind, const float* params,
                                   std::int32_t count) override;
    std::int32_t CallGetTestSignal(const char* port, std::int32_t* kind, float* params,
                                   std::int32_t maxCount) override;

    // The optional CSV writer, absent unless offered. Each call is recorded
    // with the file name as its text and {rows, columns}, and what it was
    // handed is kept whole in csvWrites; the result is scripted as a byte
    // routine's (default 1).
    struct CsvWrite {
        QByteArray file;
        QList<QByteArray> names;
        std::vector<double> times;
        std::vector<float> values;
        std::int32_t rows = 0;
        std::int32_t columns = 0;
    };
    bool offersCsvWriter = false;
    std::vector<CsvWrite> csvWrites;
    bool hasCsvWriter() override { return offersCsvWriter; }
    std::uint8_t CallWriteCsv(const char* fileName, const char* const* names, const double* times,
                              const float* values, std::int32_t rows, std::int32_t columns) override;

private:
    void begin(Routine routine);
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
    std::map<Routine, std::uint8_t> m_results;
    std::map<Routine, std::deque<std::uint8_t>> m_queuedResults;
    std::map<Routine, QByteArray> m_fills;
    std::map<Routine, std::deque<QByteArray>> m_queuedFills;
};

} // namespace zelk::test

Q_DECLARE_METATYPE(zelk::Routine)
