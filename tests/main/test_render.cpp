// The text of the four views, straight from the records.
#include "main/render.h"

#include "tests/main/view_records.h"

#include <QTest>

#include <cstring>

using namespace zelk;
using namespace zelk::test;

namespace {

// A plant whose every float is 7 and every name "zz", so a rendering that
// reads past a count shows it.
StateSpacePlant filledPlant()
{
    // Value-initialising zeroes the counts and flags too, so a filled plant still claims no
    // states, inputs or outputs until a test sets them.
    StateSpacePlant plant{};
    // The loops run over the full extent of the arrays, not over the counts, so the cells just
    // past a count hold a 7 as well.
    for (auto& row : plant.StateMatrix)
        std::fill(std::begin(row), std::end(row), 7.0f);
    for (auto& row : plant.InputMatrix)
        std::fill(std::begin(row), std::end(row), 7.0f);
    for (auto& row : plant.OutputMatrix)
        std::fill(std::begin(row), std::end(row), 7.0f);
    for (auto& row : plant.FeedThroughMatrix)
        std::fill(std::begin(row), std::end(row), 7.0f);
    for (auto& n : plant.InputNames)
        n = name("zz");
    for (auto& n : plant.OutputNames)
        n = name("zz");
    return plant;
}

// Direction is taken as a raw integer, so a test can pass a code that matches no direction. The
// maximum voltage comes before the minimum.
AnalogPortInfo analogPort(const char* portName, std::int32_t direction, float maxV, float minV, std::int32_t periodMs)
{
    AnalogPortInfo port{};
    port.Name = name(portName);
    port.Direction = direction;
    port.MaxVoltage = maxV;
    port.MinVoltage = minV;
    port.UpdatePeriodMs = periodMs;
    return port;
}

// A width in bits stands where the analog record has two voltages, which is why a digital port
// takes one line fewer in the view than an analog one.
DigitalPortInfo digitalPort(const char* portName, std::int32_t direction, std::int32_t width, std::int32_t periodMs)
{
    DigitalPortInfo port{};
    port.Name = name(portName);
    port.Direction = direction;
    port.WidthBits = width;
    port.UpdatePeriodMs = periodMs;
    return port;
}

} // namespace

// Each test builds a record by hand, passes it to one rendering function and compares the returned
// lines, so neither an engine nor a window is needed. A slot whose name ends in _data supplies the
// rows for the slot of the same name without that ending. The tests share nothing but the default
// locale, so their order does not matter.
class TestRender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test. The C locale keeps text made through the
    // default locale, such as the decimal point, the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void plantExample()
    {
        // Every cell inside the counts is overwritten below, so a 7 or a "zz" in the result could
        // only come from beyond them.
        StateSpacePlant plant = filledPlant();
        plant.NumStates = 2;
        plant.NumInputs = 1;
        plant.NumOutputs = 1;
        plant.InputNames[0] = name("u");
        plant.OutputNames[0] = name("y");
        plant.StateMatrix[0][0] = 0;
        plant.StateMatrix[0][1] = 1;
        plant.StateMatrix[1][0] = -2;
        plant.StateMatrix[1][1] = -3;
        plant.InputMatrix[0][0] = 0;
        plant.InputMatrix[1][0] = 1;
        plant.OutputMatrix[0][0] = 1;
        plant.OutputMatrix[0][1] = 0;
        plant.FeedThroughMatrix[0][0] = 0;
        plant.IsDiscrete = 0;
        plant.Frequency = 10;

        // Each row starts with two spaces and each value is followed by five, so the trailing
        // spaces are part of the expected text. With two states, one input and one output the
        // matrices are 2x2, 2x1, 1x2 and 1x1.
        const QStringList expected = {
            "Inputs:", "  u", "", "Outputs:", "  y", "",
            "State Matrix:  ", "  0     1     ", "  -2     -3     ",
            "Input Matrix:  ", "  0     ", "  1     ",
            "Output Matrix:  ", "  1     0     ",
            "FeedThrough Matrix:  ", "  0     ",
            "", "Is Continuous Plant", "Sampling Freq: 10",
        };
        QCOMPARE(plantLines(plant), expected);
    }

    void plantCounts_data()
    {
        // The first three columns are the raw counts put in the record; the last three are the
        // counts the view should act on.
        QTest::addColumn<int>("states");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("shownStates");
        QTest::addColumn<int>("shownInputs");
        QTest::addColumn<int>("shownOutputs");
        QTest::newRow("all zero") << 0 << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("negative reads as none") << -1 << -5 << INT32_MIN << 0 << 0 << 0;
        // Each count is limited on its own: 13 states become 12, 5 inputs become 4, and the
        // largest 32-bit number of outputs becomes 12.
        QTest::newRow("above the limits reads as the limits") << 13 << 5 << INT32_MAX << 12 << 4 << 12;
        QTest::newRow("largest plant") << 12 << 4 << 12 << 12 << 4 << 12;
    }
    // Hostile counts never make the view read past the record.
    void plantCounts()
    {
        QFETCH(int, states);
        QFETCH(int, inputs);
        QFETCH(int, outputs);
        QFETCH(int, shownStates);
        QFETCH(int, shownInputs);
        QFETCH(int, shownOutputs);
        StateSpacePlant plant = filledPlant();
        // The counts go in unlimited, so cutting them to range is left entirely to plantLines.
        plant.NumStates = states;
        plant.NumInputs = inputs;
        plant.NumOutputs = outputs;
        plant.IsDiscrete = 1;
        plant.Frequency = -100;

        const QStringList lines = plantLines(plant);
        // Eleven lines are there whatever the counts: two name headings, four matrix headings,
        // three blank lines, the plant kind and the frequency. The state and input matrices add a
        // row per state, the output and feedthrough matrices a row per output. The largest plant
        // gives 11 + 4 + 12 + 24 + 24 = 75 lines.
        QCOMPARE(lines.size(), 11 + shownInputs + shownOutputs + 2 * shownStates + 2 * shownOutputs);
        // Input and output names are all "zz", so one count covers both groups.
        QCOMPARE(lines.count(QStringLiteral("  zz")), shownInputs + shownOutputs);
        // Builds the text expected for a row of sevens; row(2) is two spaces, then "7" and five
        // spaces twice.
        const auto row = [](int elements) { return QStringLiteral("  ") + QStringLiteral("7     ").repeated(elements); };
        const int stateAt = static_cast<int>(lines.indexOf(QStringLiteral("State Matrix:  ")));
        const int inputAt = static_cast<int>(lines.indexOf(QStringLiteral("Input Matrix:  ")));
        const int outputAt = static_cast<int>(lines.indexOf(QStringLiteral("Output Matrix:  ")));
        const int feedAt = static_cast<int>(lines.indexOf(QStringLiteral("FeedThrough Matrix:  ")));
        // Both matrices have one row per state; they differ in width, which is the number of
        // states for the first and of inputs for the second.
        for (int r = 0; r < shownStates; ++r) {
            QCOMPARE(lines[stateAt + 1 + r], row(shownStates));
            QCOMPARE(lines[inputAt + 1 + r], row(shownInputs));
        }
        // Here the rows follow the outputs, while the widths are again the states and the inputs.
        for (int r = 0; r < shownOutputs; ++r) {
            QCOMPARE(lines[outputAt + 1 + r], row(shownStates));
            QCOMPARE(lines[feedAt + 1 + r], row(shownInputs));
        }
        // The row checks above would miss a surplus row, but the distance between the headings
        // would not: it is 13 for twelve states and 1 for none.
        QCOMPARE(inputAt - stateAt, 1 + shownStates);
        QCOMPARE(lines.mid(lines.size() - 3), QStringList({"", "Is Discrete Plant", "Sampling Freq: -100"}));
    }

    void allZeroPlant()
    {
        // With nothing to list, the headings and the blank separators still appear; only names and
        // rows drop out.
        const StateSpacePlant plant{};
        QCOMPARE(plantLines(plant), QStringList({"Inputs:", "", "Outputs:", "", "State Matrix:  ", "Input Matrix:  ",
                                                 "Output Matrix:  ", "FeedThrough Matrix:  ", "",
                                                 "Is Continuous Plant", "Sampling Freq: 0"}));
    }

    // Names as the fields read: up to a NUL, or all nine with spaces kept.
    void plantNamesAndFloats()
    {
        StateSpacePlant plant{};
        plant.NumStates = 1;
        plant.NumInputs = 2;
        plant.NumOutputs = 0;
        // Nine characters fill the whole field and leave no room for a NUL, so reading has to stop
        // at the end of the field.
        plant.InputNames[0] = toFixedName(QStringLiteral("ninechars"), NameForm::Bare);
        // The two letters come back followed by seven spaces, because the Bare form pads the field
        // to nine characters and the view does not trim.
        plant.InputNames[1] = toFixedName(QStringLiteral("ab"), NameForm::Bare);
        plant.StateMatrix[0][0] = -2.25f;
        plant.InputMatrix[0][0] = 0.5f;
        // A third has no exact float value and is expected with seven significant digits, while
        // 0.5 and -2.25 print without trailing zeros.
        plant.InputMatrix[0][1] = 1.0f / 3.0f;
        const QStringList lines = plantLines(plant);
        QCOMPARE(lines[1], QStringLiteral("  ninechars"));
        QCOMPARE(lines[2], QStringLiteral("  ab       "));
        QCOMPARE(lines[7], QStringLiteral("  -2.25     "));
        QCOMPARE(lines[9], QStringLiteral("  0.5     0.3333333     "));
    }

    void deviceExample()
    {
        PhysicalPortInfo info{};
        info.DeviceName = name("DAQ1");
        info.AnalogPortCount = 1;
        info.AnalogPorts[0] = analogPort("AI0", Input, 10.0f, -10.0f, 100);
        info.AnalogPorts[1] = analogPort("XX", Output, 1, 1, 1); // past the count
        info.DigitalPortCount = 0;
        // The digital count is 0, so this entry must stay out of the view just like the second
        // analog one.
        info.DigitalPorts[0] = digitalPort("XX", Output, 8, 1);
        QCOMPARE(physicalPortLines(info),
                 QStringList({"Data Acq Device: DAQ1", "  Analog Ports", "    AI0", "      Input Port",
                              "      Max Voltage = 10V", "      Min Voltage = -10V", "      Updates every 100 ms",
                              "  Digital Ports"}));
    }

    // The record lists digital ports first; the view shows analog first.
    void analogBeforeDigital()
    {
        PhysicalPortInfo info{};
        // The two spaces given here merge with the padding, so the device name is shown as "DEV"
        // and six spaces.
        info.DeviceName = toFixedName(QStringLiteral("DEV  "), NameForm::Bare);
        info.DigitalPortCount = 1;
        info.DigitalPorts[0] = digitalPort("DIO0", Bidirectional, 8, 25);
        info.AnalogPortCount = 1;
        info.AnalogPorts[0] = analogPort("AO1", Output, 2.5f, 0.0f, 50);
        QCOMPARE(physicalPortLines(info),
                 QStringList({"Data Acq Device: DEV      ", "  Analog Ports", "    AO1", "      Output Port",
                              "      Max Voltage = 2.5V", "      Min Voltage = 0V", "      Updates every 50 ms",
                              "  Digital Ports", "    DIO0", "      Bidirectional Port",
                              "      Port Width: 8 bits", "      Updates every 25 ms"}));
    }

    void noPorts()
    {
        // Both port headings stay even when there is nothing under them.
        PhysicalPortInfo info{};
        info.DeviceName = name("SIM");
        QCOMPARE(physicalPortLines(info), QStringList({"Data Acq Device: SIM", "  Analog Ports", "  Digital Ports"}));
    }

    void unknownDirection_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("three") << 3;
        QTest::newRow("minus one") << -1;
        QTest::newRow("huge") << INT32_MAX;
    }
    void unknownDirection()
    {
        // A code that names no direction makes the view leave out the direction line, not print a
        // substitute. The analog port then takes four lines and the digital port three.
        QFETCH(int, code);
        PhysicalPortInfo info{};
        info.AnalogPortCount = 1;
        info.AnalogPorts[0] = analogPort("AI0", code, 5, -5, 10);
        info.DigitalPortCount = 1;
        info.DigitalPorts[0] = digitalPort("DI0", code, 4, 20);
        QCOMPARE(physicalPortLines(info),
                 QStringList({"Data Acq Device: ", "  Analog Ports", "    AI0", "      Max Voltage = 5V",
                              "      Min Voltage = -5V", "      Updates every 10 ms", "  Digital Ports", "    DI0",
                              "      Port Width: 4 bits", "      Updates every 20 ms"}));
    }

    void portCounts_data()
    {
        QTest::addColumn<int>("analog");
        QTest::addColumn<int>("digital");
        QTest::addColumn<int>("shownAnalog");
        QTest::addColumn<int>("shownDigital");
        QTest::newRow("both full") << 32 << 32 << 32 << 32;
        QTest::newRow("negative") << -1 << INT32_MIN << 0 << 0;
        QTest::newRow("above 32") << 33 << INT32_MAX << 32 << 32;
    }
    void portCounts()
    {
        QFETCH(int, analog);
        QFETCH(int, digital);
        QFETCH(int, shownAnalog);
        QFETCH(int, shownDigital);
        PhysicalPortInfo info{};
        // All slots are filled and numbered, whatever the counts, so the checks below can tell
        // exactly which port was the last one shown.
        for (int i = 0; i < MaxPorts; ++i) {
            info.AnalogPorts[i] = analogPort(qPrintable(QStringLiteral("A%1").arg(i)), Input, 1, 0, i);
            info.DigitalPorts[i] = digitalPort(qPrintable(QStringLiteral("D%1").arg(i)), Output, 1, i);
        }
        info.AnalogPortCount = analog;
        info.DigitalPortCount = digital;
        const QStringList lines = physicalPortLines(info);
        // Three headings, five lines per analog port and four per digital port: 3 + 160 + 128 =
        // 291 when both arrays are full.
        QCOMPARE(lines.size(), 3 + 5 * shownAnalog + 4 * shownDigital);
        const int digitalAt = static_cast<int>(lines.indexOf(QStringLiteral("  Digital Ports")));
        QCOMPARE(digitalAt, 2 + 5 * shownAnalog);
        if (shownAnalog)
            QCOMPARE(lines[2 + 5 * (shownAnalog - 1)], QStringLiteral("    A%1").arg(shownAnalog - 1));
        if (shownDigital)
            QCOMPARE(lines[digitalAt + 1 + 4 * (shownDigital - 1)], QStringLiteral("    D%1").arg(shownDigital - 1));
    }

    void pseudoPortDetails_data()
    {
        // The record travels as raw bytes, since QByteArray is a type Qt Test can already store in
        // a column.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("lines");
        PseudoPortSpec digital = digitalInputPort("p1");
        digital.AnalogMax = 99; // not its kind: never shown
        // This constructor copies the bytes, so the row does not depend on the local record after
        // the function returns.
        QTest::newRow("digital input") << QByteArray(reinterpret_cast<const char*>(&digital), sizeof digital)
                                       << QStringList({"Pseudo Port:  p1", "  Connected Phy Port:  DIO0",
                                                       "  Is an Input Port", "  Is a Digital Port", "  Max Bit:  7",
                                                       "  Min Bit:  0"});
        PseudoPortSpec analog{};
        analog.Name = toFixedName(QStringLiteral("speedcmd9"), NameForm::Bare);
        analog.PhyPortName = toFixedName(QStringLiteral("AO0"), NameForm::Bare);
        analog.IsBinary = 0;
        analog.IsInput = 0;
        analog.AnalogMax = 10;
        analog.AnalogMin = -10;
        // The reverse of the row above: a bit limit on an analog port must not show.
        analog.BinaryMax = 99;
        QTest::newRow("analog output") << QByteArray(reinterpret_cast<const char*>(&analog), sizeof analog)
                                       << QStringList({"Pseudo Port:  speedcmd9", "  Connected Phy Port:  AO0      ",
                                                       "  Is an Output Port", "  Is an Analog Port",
                                                       "  Max Voltage:  10", "  Min Voltage:  -10"});
        PseudoPortSpec flags{};
        // Neither flag byte is 1, so the view has to test for nonzero and not compare with 1.
        flags.IsBinary = 0x80;
        flags.IsInput = 0x02;
        flags.BinaryMin = -3;
        QTest::newRow("any nonzero flag byte") << QByteArray(reinterpret_cast<const char*>(&flags), sizeof flags)
                                               << QStringList({"Pseudo Port:  ", "  Connected Phy Port:  ",
                                                               "  Is an Input Port", "  Is a Digital Port",
                                                               "  Max Bit:  0", "  Min Bit:  -3"});
    }
    void pseudoPortDetails()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, lines);
        PseudoPortSpec port{};
        // Copying into a real record gives properly aligned fields, which a cast of the byte
        // array's data would not guarantee.
        std::memcpy(&port, record.constData(), sizeof port);
        QCOMPARE(pseudoPortLines(port), lines);
    }

    void pseudoPortNames_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("negative") << -1 << 0;
        QTest::newRow("above 32") << 40 << 32;
        QTest::newRow("most negative") << -32768 << 0;
    }
    void pseudoPortNames()
    {
        QFETCH(int, count);
        QFETCH(int, shown);
        PseudoPortTable table{};
        for (int k = 0; k < MaxPorts; ++k)
            table.Ports[k].Name = name(qPrintable(QStringLiteral("p%1").arg(k)));
        // The field is 16 bits wide. The values in the table all fit, so the cast changes none of
        // them.
        table.PortCount = static_cast<std::int16_t>(count);
        // The qualification is needed because the slot of the same name hides the function inside
        // this class.
        const QStringList names = zelk::pseudoPortNames(table);
        QCOMPARE(names.size(), shown);
        for (int k = 0; k < shown; ++k)
            QCOMPARE(names[k], QStringLiteral("p%1").arg(k));
    }

    void snapshot_data()
    {
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<QStringList>("lines");
        // The output follows the inputs directly; the view has no heading of its own for outputs.
        QTest::newRow("one input, one output")
            << 1 << 1
            << QStringList({"Time = 1500 ms", "Inputs:", "  u", "      = 0.5", "  y", "      = -1"});
        QTest::newRow("both counts zero") << 0 << 0 << QStringList({"Time = 1500 ms", "Inputs:"});
        QTest::newRow("negative counts") << -4 << INT32_MIN << QStringList({"Time = 1500 ms", "Inputs:"});
    }
    void snapshot()
    {
        QFETCH(int, inputs);
        QFETCH(int, outputs);
        QFETCH(QStringList, lines);
        IoSnapshot snapshot{};
        snapshot.TimeMs = 1500;
        snapshot.NumIoInputs = inputs;
        snapshot.NumIoOutputs = outputs;
        // The first names and values are filled in for every row, so a view that ignored a count
        // of zero or less would show them.
        snapshot.IoInputNames[0] = name("u");
        snapshot.IoInputValues[0] = 0.5f;
        snapshot.IoOutputNames[0] = name("y");
        snapshot.IoOutputValues[0] = -1.0f;
        QCOMPARE(ioSnapshotLines(snapshot), lines);
    }

    // Inputs before outputs, whatever the record's order; counts above the
    // limits read as 4 and 12.
    void snapshotAboveLimits()
    {
        IoSnapshot snapshot{};
        snapshot.TimeMs = -5;
        // Both counts are one above their limits, while the loops below fill only the slots that
        // exist.
        snapshot.NumIoInputs = 5;
        snapshot.NumIoOutputs = 13;
        for (int i = 0; i < MaxInputs; ++i) {
            snapshot.IoInputNames[i] = name(qPrintable(QStringLiteral("u%1").arg(i)));
            snapshot.IoInputValues[i] = static_cast<float>(i);
        }
        for (int j = 0; j < MaxOutputs; ++j) {
            snapshot.IoOutputNames[j] = name(qPrintable(QStringLiteral("y%1").arg(j)));
            snapshot.IoOutputValues[j] = static_cast<float>(-j);
        }
        const QStringList lines = ioSnapshotLines(snapshot);
        // A time line, a heading and two lines for each of the 16 values make 34.
        QCOMPARE(lines.size(), 2 + 2 * (4 + 12));
        QCOMPARE(lines[0], QStringLiteral("Time = -5 ms"));
        QCOMPARE(lines.mid(8, 4), QStringList({"  u3", "      = 3", "  y0", "      = 0"}));
        QCOMPARE(lines.last(), QStringLiteral("      = -11"));
    }

    void messageText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The explicit length of 16 keeps the NUL and "junk" in the array; without it the text
        // would end at the NUL. The two spaces before the NUL must survive.
        QTest::newRow("ends at its NUL") << QByteArray("Plant set  \0junk", 16) << QStringLiteral("Plant set  ");
        QTest::newRow("empty") << QByteArray() << QString();
        // No NUL is left in the field here, so reading has to stop at its size.
        QTest::newRow("fills all 256") << QByteArray(256, 'm') << QString(256, QLatin1Char('m'));
    }
    void messageText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        LogMessage message{};
        // Nothing limits the length here, so no row may exceed the 256 bytes of the field. Shorter
        // text is ended by the zeroes already in the record.
        std::memcpy(message.MsgText, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        QCOMPARE(zelk::messageText(message), text);
    }
};

// Rendering yields plain strings, so a core application without a GUI is enough to run these
// tests.
QTEST_GUILESS_MAIN(TestRender)
#include "test_render.moc"
