// The plant store's model and the conversions into it.
//
// Every plant is held in state-space form: a transfer function, a ZPK model
// or a matrix of either is realised when it is set; a nonlinear plant keeps
// its polynomial equations and is shown as its linearisation about the Eq
// Values. Conversions run in double precision and are stored as the floats
// of a StateSpacePlant, refused when a value does not fit one.
#pragma once

#include "abi/records.h"
#include "simengine/limits.h"
#include "simengine/result.h"
#include "simengine/run/run_config.h"

#include <Eigen/Core>

#include <span>
#include <string>

namespace plexa {

struct LinearModel {
    Eigen::MatrixXd A, B, C, D;
    int states() const noexcept { return static_cast<int>(A.rows()); }
};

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

struct StoredPlant {
    zelk::StateSpacePlant Linear{}; // zero past the counts, names terminated
    bool IsNonlinear = false;
    zelk::NonlinearPlant Equations{}; // the same tidy form, when IsNonlinear
};

// minStates is 1 for a plant the user sets, 0 for one read back from a
// file (a pure gain realised from a transfer function has no state).
Result<StoredPlant> plantFromStateSpace(const zelk::StateSpacePlant& plant, int minStates = MinStates);
Result<StoredPlant> plantFromTf(const zelk::TransferFunctionPlant& plant);
Result<StoredPlant> plantFromZpk(const zelk::ZpkPlant& plant);
Result<StoredPlant> plantFromTfMatrix(const zelk::TfMatrixPlant& plant);
Result<StoredPlant> plantFromZpkMatrix(const zelk::ZpkMatrixPlant& plant);
Result<StoredPlant> plantFromNonlinear(const zelk::NonlinearPlant& plant);

RunPlant toRunPlant(const StoredPlant& plant);

} // namespace plexa
