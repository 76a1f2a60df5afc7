#include "trend/trend_feed.h"

#include "engine/iengine.h"
#include "trend/io_trend_form.h"

#include <QTimer>

namespace zelk {

TrendFeed::TrendFeed(IEngine& engine, IoTrendForm& form, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_form(form)
    , m_history(engine.hasIOHistory())
{
    m_form.setCoarse(!m_history);
    if (!m_history)
        return;
    m_rows.resize(BatchRows);
    m_timer = new QTimer(this);
    m_timer->setInterval(PollMs);
    connect(m_timer, &QTimer::timeout, this, &TrendFeed::pollHistory);
    m_timer->start();
}

void TrendFeed::onSnapshot(const IoSnapshot& snapshot)
{
    // With the history, the snapshot is one of its rows already; taken twice
    // it would land out of order.
    if (!m_history)
        m_form.addRow(snapshot);
}

void TrendFeed::pollHistory()
{
    if (!m_history)
        return;
    for (int batch = 0; batch < MaxBatchesPerPoll; ++batch) {
        const std::int32_t written = m_engine.CallFetchIOHistory(m_rows.data(), BatchRows);
        const int count = clampCount(written, BatchRows); // never past the buffer, whatever came back
        m_form.addRows(m_rows.data(), count);
        if (count < BatchRows)
            break;
    }
}

} // namespace zelk
