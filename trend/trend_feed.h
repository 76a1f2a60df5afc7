// TrendFeed: what the IO Trend is fed. With an engine that offers the
// steps between snapshots (CallFetchIOHistory), it asks for them ten times a
// second and draws every row the engine kept; without, it draws the
// monitor's snapshots, four a second, and the window says it is coarse.
//
// Its engine calls come from the user-interface thread, like every other,
// and leave the monitor's own calls as they are: the snapshots reach it
// after the monitor has fetched them.
#pragma once

#include "abi/records.h"

#include <QObject>

#include <vector>

class QTimer;

namespace zelk {

class IEngine;
class IoTrendForm;

class TrendFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 100;
    // Rows asked for per call: the most the engine keeps in a poll and then some.
    static constexpr int BatchRows = 512;
    // Calls per poll at most, so a flood never holds up the window.
    static constexpr int MaxBatchesPerPoll = 16;

    TrendFeed(IEngine& engine, IoTrendForm& form, QObject* parent = nullptr);

    bool isCoarse() const { return !m_history; }

    // A snapshot the monitor fetched.
    void onSnapshot(const IoSnapshot& snapshot);
    // One poll of the engine's history; the feed's timer calls it.
    void pollHistory();

private:
    IEngine& m_engine;
    IoTrendForm& m_form;
    bool m_history;
    std::vector<IoSnapshot> m_rows;
    QTimer* m_timer = nullptr;
};

} // namespace zelk
