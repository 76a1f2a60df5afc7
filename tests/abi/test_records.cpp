// Byte positions that the engine relies on, checked through real addresses
// (the static_asserts in the header check the fields; these check indexing).
#include "abi/records.h"

#include <QTest>

using namespace zelk;

namespace {

// Measures where a field really sits: the distance in bytes from the start of the record to the
// referenced element. It takes references, so the caller's indexing, such as StateMatrix[1][0], is
// done by the compiler, and a wrong array extent moves the result.
template <typename Record, typename Field>
std::ptrdiff_t at(const Record& record, const Field& field)
{
    return reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&record);
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matrixElements()
    {
        // Elements are 4 bytes and rows come first, so one row down is 12 * 4 = 48. The input
        // matrix starts after 12 * 12 * 4 = 576 bytes, and its second row lies 4 * 4 further, at
        // 592. Names step by 9 bytes.
        StateSpacePlant p{};
        QCOMPARE(at(p, p.StateMatrix[1][0]), 48);
        QCOMPARE(at(p, p.StateMatrix[0][1]), 4);
        QCOMPARE(at(p, p.InputMatrix[1][0]), 592);
        QCOMPARE(at(p, p.OutputMatrix[0][0]), 768);
        QCOMPARE(at(p, p.FeedThroughMatrix[11][3]), 1532);
        QCOMPARE(at(p, p.InputNames[1]), 1557);
        QCOMPARE(at(p, p.OutputNames[11]), 1683);
    }

    void matrixCells()
    {
        // Cells run row by row, four to a row: Zpks[2][1] is cell 2 * 4 + 1 = 9. Poles start at 4
        // and take 8 bytes each, so twelve of them end at 100, where the zeros begin.
        TfMatrixPlant tf{};
        QCOMPARE(at(tf, tf.Tfs[0][1]), 136);
        QCOMPARE(at(tf, tf.Tfs[1][0]), 136 * 4);
        QCOMPARE(at(tf, tf.Tfs[3][3].Frequency), 136 * 15 + 132);
        ZpkMatrixPlant zpk{};
        QCOMPARE(at(zpk, zpk.Zpks[0][1]), 228);
        QCOMPARE(at(zpk, zpk.Zpks[2][1]), 228 * 9);
        QCOMPARE(at(zpk, zpk.Zpks[0][0].Poles[11].Complex), 4 + 88 + 4);
        QCOMPARE(at(zpk, zpk.Zpks[0][0].Zeros[0]), 100);
    }

    void nonlinearTerms()
    {
        // A term is 68 bytes and a row holds six, so the second row starts at 300 + 6 * 68 = 708.
        // The last output term is number 11 * 6 + 5 = 71.
        NonlinearPlant n{};
        QCOMPARE(at(n, n.StateTerms[0][0]), 300);
        QCOMPARE(at(n, n.StateTerms[0][1]), 368);
        QCOMPARE(at(n, n.StateTerms[0][2]), 436);
        QCOMPARE(at(n, n.StateTerms[1][0]), 708);
        QCOMPARE(at(n, n.StateTerms[0][0].StatePowers[1]), 308);
        QCOMPARE(at(n, n.StateTerms[0][0].InputFlags[3]), 300 + 64);
        QCOMPARE(at(n, n.OutputTerms[11][5]), 5196 + 68 * 71);
        QCOMPARE(at(n, n.OutputNames[1]), 45);
        QCOMPARE(at(n, n.EqValues[11]), 296);
    }

    void portsAndMessages()
    {
        // Last elements are checked because an error in the element size grows with the index: one
        // byte too many would move AnalogPorts[31] by 31.
        PhysicalPortInfo info{};
        QCOMPARE(at(info, info.DigitalPorts[1]), 16 + 24);
        QCOMPARE(at(info, info.AnalogPorts[31].Name), 788 + 28 * 31 + 16);
        PseudoPortTable table{};
        QCOMPARE(at(table, table.Ports[31].AnalogMin), 4 + 36 * 31 + 32);
        IoSnapshot snapshot{};
        QCOMPARE(at(snapshot, snapshot.IoOutputValues[11]), 160);
        QCOMPARE(at(snapshot, snapshot.IoInputNames[3]), 191);
        InitialConditionArray values{};
        QCOMPARE(at(values, values[11]), 44);
    }

    void clampedCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expected");
        QTest::newRow("negative") << -5 << 12 << 0;
        QTest::newRow("zero") << 0 << 12 << 0;
        QTest::newRow("within") << 7 << 12 << 7;
        QTest::newRow("at limit") << 32 << 32 << 32;
        QTest::newRow("above") << 33 << 32 << 32;
        QTest::newRow("huge") << 2147483647 << 4 << 4;
    }
    void clampedCounts()
    {
        QFETCH(int, count);
        QFETCH(int, limit);
        QFETCH(int, expected);
        // A count outside 0 to limit must come back as the nearer end: -5 gives 0, and 33 with a
        // limit of 32 gives 32.
        QCOMPARE(clampCount(count, limit), expected);
    }
};

QTEST_APPLESS_MAIN(TestRecords)
#include "test_records.moc"
