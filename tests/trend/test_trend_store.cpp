// The trend's bounded store and its min/max-per-column decimation.
#include "trend/decimation.h"
#include "trend/trend_store.h"
#include "tests/trend/trend_rows.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace zelk;
using zelk::test::trendRow;
using zelk::test::uyRow;

// Feeds made-up rows to the trend's store, its rings and the decimation, and checks what they give
// back. Rows enter through append, are read back from the full-rate and the coarse ring, and a
// window laid over one ring splits it into columns whose spans are compared with known numbers or
// a plain walk. Each test builds its own store or ring, so the tests can run in any order. The
// declaration lets a snapshot travel as a test data column.
Q_DECLARE_METATYPE(zelk::IoSnapshot)

class TestTrendStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void holdsSignalsInputsFirstWithTheirNames()
    {
        TrendStore store(16);
        store.append(trendRow(0, {"u1", "u2"}, {1, 2}, {"y1", "y2", "y3"}, {10, 20, 30}));
        QCOMPARE(store.inputCount(), 2);
        QCOMPARE(store.outputCount(), 3);
        QCOMPARE(store.names(), (QStringList{"u1", "u2", "y1", "y2", "y3"}));
        // Index 1 is u2, the last input, and index 2 is y1, the first output.
        QVERIFY(store.isInput(1) && !store.isInput(2));
        QCOMPARE(store.fine().lowAt(1, 0), 2.0f);
        QCOMPARE(store.fine().lowAt(4, 0), 30.0f);
    }

    void keepsTheNewestRowsUpToItsCapacity()
    {
        // 250 rows into 100 places leave rows 150 to 249, so index 0 is row 150 at 1500 ms and
        // index 99 is row 249 at 2490 ms.
        TrendStore store(100);
        for (int i = 0; i < 250; ++i)
            store.append(uyRow(i * 10, float(i), -float(i)));
        const TrendRing& fine = store.fine();
        QCOMPARE(fine.size(), 100);
        QVERIFY(fine.wrapped());
        QCOMPARE(fine.timeAt(0), 1500);
        QCOMPARE(fine.timeAt(99), 2490);
        QCOMPARE(fine.lowAt(0, 0), 150.0f);
        QCOMPARE(fine.lowAt(1, 99), -249.0f);
        // The times start 1500, 1510, so the first at or after 1505 is index 1. A time past the
        // newest gives the size, one past the last valid index.
        QCOMPARE(fine.lowerBound(1505), 1);
        QCOMPARE(fine.lowerBound(0), 0);
        QCOMPARE(fine.lowerBound(9999), 100);
        QCOMPARE(store.newestTimeMs(), 2490);
    }

    // The 250 ms tier keeps the peaks the full-rate tier has let go of.
    void coarseTierKeepsPeaksOfDroppedRows()
    {
        // The fine ring ends up with rows 900 to 999. The peak at row 100 is long gone from it and
        // survives only in the first coarse point, which covers 0 to 249 ms.
        TrendStore store(100);
        for (int i = 0; i < 1000; ++i) // 1 ms apart: 4 coarse points of 250 rows
            store.append(uyRow(i, i == 100 ? 50.0f : 0.0f, 0));
        QCOMPARE(store.coarse().size(), 4);
        QCOMPARE(store.oldestTimeMs(), 0);
        // Addresses are compared because the question is which ring is chosen: 0 lies before the
        // fine ring's start at 900, 950 after it.
        QCOMPARE(&store.tierFrom(0), &store.coarse());
        QCOMPARE(&store.tierFrom(950), &store.fine());
        QCOMPARE(store.coarse().highAt(0, 0), 50.0f);
        QCOMPARE(store.coarse().lowAt(0, 0), 0.0f);
        TrendStore::Reading reading;
        // Row 120 itself held 0, but the coarse point only knows the range of its 250 rows, so the
        // reading is marked inexact and its high is the peak of 50.
        QVERIFY(store.valueAt(0, 120, reading));
        QVERIFY(!reading.exact);
        QCOMPARE(reading.high, 50.0f);
        QVERIFY(store.valueAt(0, 999.5, reading));
        QVERIFY(reading.exact);
    }

    void newTraceWhenTimeGoesBackOrSignalsChange_data()
    {
        QTest::addColumn<IoSnapshot>("next");
        QTest::addColumn<bool>("newTrace");
        // The test has already appended rows at 250 and 500 ms, so these times are judged against
        // 500: an equal time continues the trace, only an earlier one starts another.
        QTest::newRow("later") << uyRow(600, 1, 1) << false;
        QTest::newRow("same time") << uyRow(500, 1, 1) << false;
        QTest::newRow("run restarted") << uyRow(0, 1, 1) << true;
        QTest::newRow("output renamed") << trendRow(600, {"u"}, {1}, {"z"}, {1}) << true;
        QTest::newRow("input added") << trendRow(600, {"u", "v"}, {1, 2}, {"y"}, {1}) << true;
    }
    void newTraceWhenTimeGoesBackOrSignalsChange()
    {
        QFETCH(IoSnapshot, next);
        QFETCH(bool, newTrace);
        TrendStore store(10);
        // The first row of an empty store counts as a new trace too, which is why the trace count
        // below starts from 1.
        QVERIFY(store.append(uyRow(250, 0, 0)) == TrendStore::Appended::NewTrace);
        store.append(uyRow(500, 0, 0));
        const bool started = store.append(next) == TrendStore::Appended::NewTrace;
        QCOMPARE(started, newTrace);
        QCOMPARE(store.traceCount(), newTrace ? 2 : 1);
        // A new trace drops the rows before it, leaving just the row that started it.
        QCOMPARE(store.fine().size(), newTrace ? 1 : 3);
        // Coarse points are 250 ms slots by whole division. Rows 250 and 500 open slots 1 and 2; a
        // row at 600 gives 600 / 250 = 2 and joins the second, so the size stays 2.
        QCOMPARE(store.coarse().size(), newTrace ? 1 : (next.TimeMs / 250 == 2 ? 2 : 3));
    }

    void readsTheNewestRowAtOrBeforeATime()
    {
        TrendStore store(10);
        store.append(uyRow(100, 1, 0));
        store.append(uyRow(200, 2, 0));
        TrendStore::Reading reading;
        // Nothing is held at or before 99.9, so there is no reading; the first row is not
        // stretched backwards.
        QVERIFY(!store.valueAt(0, 99.9, reading));
        QVERIFY(store.valueAt(0, 100, reading));
        QCOMPARE(reading.low, 1.0f);
        QVERIFY(store.valueAt(0, 199.9, reading));
        QCOMPARE(reading.low, 1.0f);
        // Past the end the newest row's value holds, however far away the time is.
        QVERIFY(store.valueAt(0, 5000, reading));
        QCOMPARE(reading.low, 2.0f);
        QVERIFY(!store.valueAt(2, 150, reading)); // no such signal
    }

    // Every point falls into exactly one column; a column shows its first,
    // lowest, highest and last value, also across the ring's wrap.
    void decimatesToMinMaxPerColumn()
    {
        TrendStore store(1000);
        for (int i = 0; i < 1500; ++i) // wraps: the ring holds 500..1499
            store.append(uyRow(i, float(i % 7), float(i)));
        const TrendRing& fine = store.fine();
        Decimation decimation;
        // The width is 799 / 10 = 79.9 ms, so column 1 starts at 679.9 and its first row is 680.
        decimation.setWindow(fine, 600, 1399, 10); // 80 ms a column
        QCOMPARE(decimation.columns(), 10);
        // Row 600 is at index 100, so the neighbour before the window is 99. The end is inclusive:
        // row 1399 belongs to the last column and the neighbour after is row 1400 at index 900.
        QCOMPARE(decimation.before(), 99);
        QCOMPARE(decimation.after(), 900);
        ColumnSpan spans[10];
        decimation.spans(fine, 1, spans);
        for (int c = 0; c < 10; ++c) {
            QVERIFY(spans[c].any);
            QCOMPARE(fine.timeAt(decimation.begin(c)), int(std::ceil(600 + (1399.0 - 600) / 10 * c)));
        }
        QCOMPARE(spans[0].first, 600.0f);
        QCOMPARE(spans[0].low, 600.0f);
        QCOMPARE(spans[9].high, 1399.0f);
        QCOMPARE(spans[9].last, 1399.0f);
        // The input repeats 0 to 6 every 7 rows, so a column of about 80 rows must show both
        // extremes.
        decimation.spans(fine, 0, spans);
        QCOMPARE(spans[3].low, 0.0f);
        QCOMPARE(spans[3].high, 6.0f);
    }

    void emptyColumnsAndBadValues()
    {
        TrendStore store(100);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        store.append(uyRow(0, 1, nan));
        store.append(uyRow(10, 2, inf));
        store.append(uyRow(20, 3, 5));
        store.append(uyRow(95, 4, nan));
        Decimation decimation;
        // Columns are 9.9 ms wide: the rows at 0, 10 and 20 fall into columns 0, 1 and 2, the one
        // at 95 into column 9, and the rest stay empty.
        decimation.setWindow(store.fine(), 0, 99, 10);
        ColumnSpan spans[10];
        decimation.spans(store.fine(), 0, spans);
        QVERIFY(spans[0].any && spans[1].any && spans[2].any && !spans[3].any && spans[9].any);
        decimation.spans(store.fine(), 1, spans);
        QVERIFY(!spans[0].any); // NaN only
        QVERIFY(!spans[1].any); // infinity only: no scale can hold it
        QVERIFY(spans[2].any);
        QCOMPARE(spans[2].low, 5.0f);
        // Column 9 has a row, but a NaN alone leaves it as empty as a column without rows.
        QVERIFY(!spans[9].any);
    }

    // The range of any span, read from the blocks kept while appending,
    // is what a walk over its points finds (finite values only), for every
    // span of rings that wrap, hold bad values or widen their newest point.
    void rangesAreWhatTheirPointsHold_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("pushed");
        QTest::addColumn<bool>("ranged");
        QTest::addColumn<bool>("badValues");
        QTest::newRow("below a first block") << 3 << 3 << false << false;
        QTest::newRow("not yet full") << 37 << 20 << false << false;
        QTest::newRow("full, a power of two") << 64 << 64 << false << true;
        // 95 pushes into 37 places leave points 58 to 94, so spans cross the place where the ring
        // wraps.
        QTest::newRow("wrapped, odd capacity") << 37 << 95 << false << true;
        QTest::newRow("ranged, wrapped") << 50 << 131 << true << true;
        QTest::newRow("ranged, not full") << 50 << 33 << true << false;
    }

    void rangesAreWhatTheirPointsHold()
    {
        QFETCH(int, capacity);
        QFETCH(int, pushed);
        QFETCH(bool, ranged);
        QFETCH(bool, badValues);
        constexpr int Signals = 3;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        TrendRing ring(capacity, ranged);
        for (int i = 0; i < pushed; ++i) {
            float values[Signals];
            // Spreads the values over -11 to 11 without a random source, so a failure repeats: for
            // signal 0, points 0, 1 and 2 give -11, 3 and -6.
            for (int s = 0; s < Signals; ++s)
                values[s] = float((i * 37 + s * 11) % 23) - 11.0f;
            if (badValues) {
                // NaN goes in at multiples of 9 and minus infinity at other multiples of 13, so
                // point 0 is NaN and point 13 infinite.
                values[1] = i % 9 == 0 ? nan : i % 13 == 0 ? -inf : values[1];
                values[2] = nan; // a signal that never has a value
            }
            ring.push(i, values, Signals);
            if (ranged) {
                // Raises the finite values by 0.5 before widening, so a point's low and high
                // differ and a mix-up of the two would show.
                for (float& v : values)
                    v = std::isfinite(v) ? v + 0.5f : v;
                ring.widenNewest(values, Signals);
            }
        }
        QCOMPARE(ring.size(), std::min(capacity, pushed));
        // Walks every non-empty span, `last` being exclusive; a ring of 64 points gives 2080 of
        // them.
        for (int first = 0; first < ring.size(); ++first)
            for (int last = first + 1; last <= ring.size(); ++last) {
                float low[Signals], high[Signals];
                ring.ranges(Signals, first, last, low, high);
                for (int s = 0; s < Signals; ++s) {
                    // Starting inverted makes low > high mean that no finite value was found.
                    float wantLow = inf, wantHigh = -inf;
                    for (int i = first; i < last; ++i)
                        for (float v : {ring.lowAt(s, i), ring.highAt(s, i)})
                            if (std::isfinite(v)) {
                                wantLow = std::min(wantLow, v);
                                wantHigh = std::max(wantHigh, v);
                            }
                    float one = 0, other = 0;
                    const bool any = ring.range(s, first, last, one, other);
                    const QByteArray where = QByteArray::number(first) + ".." + QByteArray::number(last) + " signal "
                                           + QByteArray::number(s);
                    QVERIFY2(any == (wantLow <= wantHigh), where);
                    // ranges has no return value per signal; an inverted pair is its sign for an
                    // empty one, and must agree with what range answers.
                    QVERIFY2((low[s] <= high[s]) == any, where);
                    if (any) {
                        // Compared with == rather than QCOMPARE, which tolerates small float
                        // differences: the results must be the stored values themselves.
                        QVERIFY2(one == wantLow && other == wantHigh, where);
                        QVERIFY2(low[s] == wantLow && high[s] == wantHigh, where);
                    }
                }
            }
    }

    // The store's min/max per column of a time span: the tier that holds
    // the span's start, split as a redraw splits it, every signal at once
    // as one at a time.
    void columnSpansOfATimeSpan()
    {
        TrendStore store(1000);
        for (int i = 0; i < 3000; ++i) // the full-rate tier holds 2000..2999
            store.append(uyRow(i, float(i % 11), float((i * 7) % 101)));
        // The first span lies within the fine ring. The second starts before it and uses the
        // coarse ring, whose 12 points leave at least 28 of the 40 columns empty.
        for (const auto& [from, to] : {std::pair{2100.0, 2900.0}, std::pair{0.0, 2999.0}}) {
            const TrendRing& tier = store.tierFrom(from);
            QCOMPARE(&tier, from < 2000 ? &store.coarse() : &store.fine());
            Decimation decimation;
            decimation.setWindow(tier, from, to, 40);
            // Laid out signal by signal: column c of signal 1 is at 40 + c.
            ColumnSpan both[2 * 40];
            decimation.spans(tier, std::vector<int>{0, 1}, both);
            for (int signal = 0; signal < 2; ++signal) {
                ColumnSpan one[40], query[40];
                decimation.spans(tier, signal, one);
                store.columnSpans(signal, from, to, 40, query);
                for (int c = 0; c < 40; ++c) {
                    const ColumnSpan& all = both[signal * 40 + c];
                    QCOMPARE(query[c].any, one[c].any);
                    QCOMPARE(all.any, one[c].any);
                    // An empty column's other fields carry no meaning, so only `any` is compared.
                    if (!one[c].any)
                        continue;
                    QCOMPARE(query[c].low, one[c].low);
                    QCOMPARE(query[c].high, one[c].high);
                    QCOMPARE(query[c].first, one[c].first);
                    QCOMPARE(query[c].last, one[c].last);
                    QCOMPARE(all.low, one[c].low);
                    QCOMPARE(all.high, one[c].high);
                    QCOMPARE(all.first, one[c].first);
                    QCOMPARE(all.last, one[c].last);
                }
            }
        }
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestTrendStore)
#include "test_trend_store.moc"
