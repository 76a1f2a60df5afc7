// The plant store's model and the conversions into it.
//
// Every plant is held in state-space form: a transfer function, a ZPK model
// or a matrix of either is realised when it is set; a nonlinear plant keeps
// its polynomial equations and is shown as its linearisation about the Eq
// Values. Conversions run in double precision and are stored as floats
// (the records' precision), refused when a value does not fit one. The
// store, files, CallGetPlant and the run all take the one PlantModel.
#pragma once

#include "abi/records.h"
#include "simengine/model/limits.h"
#include "simengine/model/result.h"
#include "simengine/model/plant_model.h"

#include <span>
#include <string>

namespace plexa {

// Controllable canonical realisation of num/den, both with the highest
// power first; den[0] must be nonzero and num no longer than den.
Result<LinearModel> realiseTf(std::span<const double> num, std::span<const double> den);
Result<LinearModel> realiseTf(const zelk::TransferFunctionPlant& tf);
Result<LinearModel> realiseZpk(const zelk::ZpkPlant& zpk);
// Cells [output][input], row-major, rows x cols; input j feeds column j,
// output i sums row i.
Result<LinearModel> joinCells(std::span<const LinearModel> cells, int rows, int cols);
// Jacobians of the polynomial equations at x = EqValues, u = 0.
Result<LinearModel> linearise(const zelk::NonlinearPlant& plant);

// minStates is 1 for a plant the user sets, 0 for one read back from a
// file (a pure gain realised from a transfer function has no state).
Result<PlantModel> plantFromStateSpace(const zelk::StateSpacePlant& plant, int minStates = MinStates);
Result<PlantModel> plantFromTf(const zelk::TransferFunctionPlant& plant);
Result<PlantModel> plantFromZpk(const zelk::ZpkPlant& plant);
Result<PlantModel> plantFromTfMatrix(const zelk::TfMatrixPlant& plant);
Result<PlantModel> plantFromZpkMatrix(const zelk::ZpkMatrixPlant& plant);
Result<PlantModel> plantFromNonlinear(const zelk::NonlinearPlant& plant);

// The record CallGetPlant hands over: zero past the counts, names terminated.
zelk::StateSpacePlant stateSpaceRecord(const PlantModel& plant);

} // namespace plexa
