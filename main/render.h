// The main window's views as text: each engine record becomes the lines of
// its list box. Free functions of a const record, so tests call them
// directly and the window only puts the lines on screen.
//
// Every count is read through clampCount: whatever the engine wrote, no
// rendering reads past its record.
#pragma once

#include "abi/records.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace zelk {

// Plant summary: names, the four matrices, plant kind and frequency.
QStringList plantLines(const StateSpacePlant& plant);

// The device, its analog ports, then its digital ports.
QStringList physicalPortLines(const PhysicalPortInfo& info);

// "      Input Port" and its kin; empty for a code that is no PortDirection.
QString directionLine(std::int32_t direction);

// Details of one pseudo port, as shown when its line is clicked.
QStringList pseudoPortLines(const PseudoPortSpec& port);

// One line per pseudo port of the table, its name.
QStringList pseudoPortNames(const PseudoPortTable& table);

// The time, then each input and each output as name and "= value".
QStringList ioSnapshotLines(const IoSnapshot& snapshot);

// A message as its text field reads on screen.
QString messageText(const LogMessage& message);

} // namespace zelk
