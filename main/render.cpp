/*
 * Turns the program's fixed-size records into lines of text: plants, device ports, pseudo ports,
 * input and output snapshots, and log messages. Each function reads one record and returns new
 * text, so they keep no state and can be called in any order. Counts stored in a record pass
 * through clampCount with the array's maximum before they bound a loop, and names held in
 * fixed-width fields pass through fixedText. Numbers are formatted by floatToText and intToText,
 * so their look is decided there.
 */
#include "main/render.h"

#include "engine/fixed_name.h"
#include "engine/number_text.h"

namespace zelk {
namespace {

const QString Indent = QStringLiteral("  ");
// Goes on the line below a name, setting the value deeper than the name's two spaces.
const QString ValueIndent = QStringLiteral("      = ");

// "  " then each element followed by five spaces.
template <std::size_t Columns>
QString rowLine(const float (&row)[Columns], int count)
{
    // The separator also follows the last element, so lines end in spaces; a count of zero leaves
    // the indent alone.
    QString line = Indent;
    for (int c = 0; c < count; ++c) {
        line += floatToText(row[c]);
        line += QLatin1String("     ");
    }
    return line;
}

// The array's full size is deduced from the argument, so rows are found at their true stride while
// only the part in use is printed. With zero rows the heading stands alone.
template <std::size_t Rows, std::size_t Columns>
void addMatrix(QStringList& lines, const QString& heading, const float (&matrix)[Rows][Columns],
               int rows, int columns)
{
    lines << heading;
    for (int r = 0; r < rows; ++r)
        lines << rowLine(matrix[r], columns);
}

} // namespace

QStringList plantLines(const StateSpacePlant& plant)
{
    // These three counts shape every loop and matrix below, so they are limited once, here.
    const int states = clampCount(plant.NumStates, MaxStates);
    const int inputs = clampCount(plant.NumInputs, MaxInputs);
    const int outputs = clampCount(plant.NumOutputs, MaxOutputs);

    QStringList lines;
    // Eleven lines are fixed: six headings, three blanks, the plant's kind and its frequency.
    // Names add one line per input and output; the state and input matrices have a row per state,
    // the other two a row per output. Two states, one input and one output make 11 + 1 + 1 + 4 + 2
    // = 19.
    lines.reserve(11 + inputs + outputs + 2 * states + 2 * outputs);
    lines << QStringLiteral("Inputs:");
    for (int i = 0; i < inputs; ++i)
        lines << Indent + fixedText(plant.InputNames[i]);
    lines << QString() << QStringLiteral("Outputs:");
    for (int i = 0; i < outputs; ++i)
        lines << Indent + fixedText(plant.OutputNames[i]);
    lines << QString();
    // The shapes are those of a state-space model: columns follow what a matrix multiplies (states
    // or inputs), rows what it yields (states or outputs).
    addMatrix(lines, QStringLiteral("State Matrix:  "), plant.StateMatrix, states, states);
    addMatrix(lines, QStringLiteral("Input Matrix:  "), plant.InputMatrix, states, inputs);
    addMatrix(lines, QStringLiteral("Output Matrix:  "), plant.OutputMatrix, outputs, states);
    addMatrix(lines, QStringLiteral("FeedThrough Matrix:  "), plant.FeedThroughMatrix, outputs, inputs);
    lines << QString();
    lines << (plant.IsDiscrete ? QStringLiteral("Is Discrete Plant") : QStringLiteral("Is Continuous Plant"));
    // Printed for continuous plants too.
    lines << QStringLiteral("Sampling Freq: ") + intToText(plant.Frequency);
    return lines;
}

// Takes the raw number from the record, which may match none of the directions; the empty result
// tells the caller to leave the line out.
QString directionLine(std::int32_t direction)
{
    switch (direction) {
    case Input:
        return QStringLiteral("      Input Port");
    case Output:
        return QStringLiteral("      Output Port");
    case Bidirectional:
        return QStringLiteral("      Bidirectional Port");
    default:
        return {};
    }
}

QStringList physicalPortLines(const PhysicalPortInfo& info)
{
    const int analogCount = clampCount(info.AnalogPortCount, MaxPorts);
    const int digitalCount = clampCount(info.DigitalPortCount, MaxPorts);
    const QString portIndent = QStringLiteral("    ");
    // Skips the line for an unknown direction, so no blank line appears inside a port's block.
    const auto addDirection = [](QStringList& lines, std::int32_t code) {
        if (QString line = directionLine(code); !line.isEmpty())
            lines << line;
    };
    const auto updatesLine = [](std::int32_t periodMs) {
        return QStringLiteral("      Updates every ") + intToText(periodMs) + QStringLiteral(" ms");
    };

    QStringList lines;
    lines << QStringLiteral("Data Acq Device: ") + fixedText(info.DeviceName);
    lines << QStringLiteral("  Analog Ports");
    for (int i = 0; i < analogCount; ++i) {
        const AnalogPortInfo& port = info.AnalogPorts[i];
        lines << portIndent + fixedText(port.Name);
        addDirection(lines, port.Direction);
        lines << QStringLiteral("      Max Voltage = ") + floatToText(port.MaxVoltage) + QLatin1Char('V');
        lines << QStringLiteral("      Min Voltage = ") + floatToText(port.MinVoltage) + QLatin1Char('V');
        lines << updatesLine(port.UpdatePeriodMs);
    }
    lines << QStringLiteral("  Digital Ports");
    // Same block as for analog ports, with a width in bits in place of the voltage limits.
    for (int i = 0; i < digitalCount; ++i) {
        const DigitalPortInfo& port = info.DigitalPorts[i];
        lines << portIndent + fixedText(port.Name);
        addDirection(lines, port.Direction);
        lines << QStringLiteral("      Port Width: ") + intToText(port.WidthBits) + QStringLiteral(" bits");
        lines << updatesLine(port.UpdatePeriodMs);
    }
    return lines;
}

QStringList pseudoPortLines(const PseudoPortSpec& port)
{
    QStringList lines;
    lines << QStringLiteral("Pseudo Port:  ") + fixedText(port.Name);
    lines << QStringLiteral("  Connected Phy Port:  ") + fixedText(port.PhyPortName);
    lines << (port.IsInput ? QStringLiteral("  Is an Input Port") : QStringLiteral("  Is an Output Port"));
    // IsBinary decides which pair of limits is shown; the other pair is not read.
    if (port.IsBinary) {
        lines << QStringLiteral("  Is a Digital Port");
        lines << QStringLiteral("  Max Bit:  ") + intToText(port.BinaryMax);
        lines << QStringLiteral("  Min Bit:  ") + intToText(port.BinaryMin);
    } else {
        lines << QStringLiteral("  Is an Analog Port");
        lines << QStringLiteral("  Max Voltage:  ") + floatToText(port.AnalogMax);
        lines << QStringLiteral("  Min Voltage:  ") + floatToText(port.AnalogMin);
    }
    return lines;
}

QStringList pseudoPortNames(const PseudoPortTable& table)
{
    const int count = clampCount(table.PortCount, MaxPorts);
    QStringList names;
    names.reserve(count);
    // Names keep the table's order, so a position in the list is also the port's index in the
    // table.
    for (int k = 0; k < count; ++k)
        names << fixedText(table.Ports[k].Name);
    return names;
}

QStringList ioSnapshotLines(const IoSnapshot& snapshot)
{
    const int inputs = clampCount(snapshot.NumIoInputs, MaxInputs);
    const int outputs = clampCount(snapshot.NumIoOutputs, MaxOutputs);
    QStringList lines;
    // Two lines at the top, then a name and a value for each signal: three inputs and two outputs
    // give 2 + 2 * 5 = 12.
    lines.reserve(2 + 2 * (inputs + outputs));
    lines << QStringLiteral("Time = ") + intToText(snapshot.TimeMs) + QStringLiteral(" ms");
    lines << QStringLiteral("Inputs:");
    // The outputs follow the inputs directly, with no heading of their own.
    for (int i = 0; i < inputs; ++i) {
        lines << Indent + fixedText(snapshot.IoInputNames[i]);
        lines << ValueIndent + floatToText(snapshot.IoInputValues[i]);
    }
    for (int j = 0; j < outputs; ++j) {
        lines << Indent + fixedText(snapshot.IoOutputNames[j]);
        lines << ValueIndent + floatToText(snapshot.IoOutputValues[j]);
    }
    return lines;
}

QString messageText(const LogMessage& message)
{
    // The width is given explicitly here, unlike for the name fields above.
    return fixedText(message.MsgText, MsgTextWidth);
}

} // namespace zelk
