// Rows for the trend's tests and its demo: a snapshot with given names,
// values and time.
#pragma once

#include "abi/records.h"
#include "engine/fixed_name.h"

#include <QStringList>

#include <vector>

namespace zelk::test {

inline IoSnapshot trendRow(std::int32_t timeMs, const QStringList& inputs, const std::vector<float>& inputValues,
                           const QStringList& outputs, const std::vector<float>& outputValues)
{
    IoSnapshot row{};
    row.TimeMs = timeMs;
    row.NumIoInputs = static_cast<std::int32_t>(inputs.size());
    row.NumIoOutputs = static_cast<std::int32_t>(outputs.size());
    for (int i = 0; i < inputs.size() && i < MaxInputs; ++i) {
        writeFixedName(row.IoInputNames[i], inputs[i], NameForm::Terminated);
        row.IoInputValues[i] = inputValues.at(static_cast<std::size_t>(i));
    }
    for (int j = 0; j < outputs.size() && j < MaxOutputs; ++j) {
        writeFixedName(row.IoOutputNames[j], outputs[j], NameForm::Terminated);
        row.IoOutputValues[j] = outputValues.at(static_cast<std::size_t>(j));
    }
    return row;
}

// One input u and one output y.
inline IoSnapshot uyRow(std::int32_t timeMs, float u, float y)
{
    return trendRow(timeMs, {QStringLiteral("u")}, {u}, {QStringLiteral("y")}, {y});
}

} // namespace zelk::test
