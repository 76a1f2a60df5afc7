// The run's vectors and matrices, sized to the largest plant the records
// carry, so nothing in a step allocates.
#pragma once

#include "abi/records.h"

#include <Eigen/Core>

namespace plexa {

using StateMatrix = Eigen::Matrix<double, zelk::MaxStates, zelk::MaxStates>;
using InputMatrix = Eigen::Matrix<double, zelk::MaxStates, zelk::MaxInputs>;
using OutputMatrix = Eigen::Matrix<double, zelk::MaxOutputs, zelk::MaxStates>;
using FeedMatrix = Eigen::Matrix<double, zelk::MaxOutputs, zelk::MaxInputs>;
using StateVector = Eigen::Matrix<double, zelk::MaxStates, 1>;
using InputVector = Eigen::Matrix<double, zelk::MaxInputs, 1>;
using OutputVector = Eigen::Matrix<double, zelk::MaxOutputs, 1>;

} // namespace plexa
