// A nonlinear plant: its polynomial equations (polynomial.h) stepped by
// forward Euler, or by Newton's method for the implicit methods.
#pragma once

#include "simengine/run/plant_stepper.h"
#include "simengine/run/polynomial.h"

namespace plexa {

class PolynomialStepper final : public PlantStepper {
public:
    Status setup(const PlantModel& plant, int method, const InitialState& initialState) override;
    void step(const InputVector& u, OutputVector& y) noexcept override;
    // The model's own linearisation about its Eq Values.
    LinearModel linearisation() const override { return m_linear; }
    const StateVector& state() const noexcept override { return m_x; }

    Status finish() override;
    std::int64_t failedSteps() const noexcept override { return m_newtonFailures; }
    std::int64_t newtonFailures() const noexcept { return m_newtonFailures; }

private:
    void advance(const InputVector& u) noexcept;

    bool m_discrete = false;
    int m_method = 0;
    double m_period = 0.0;
    bool m_first = true;
    PolynomialSystem m_poly;
    StateVector m_x = StateVector::Zero();
    InputVector m_uPrev = InputVector::Zero();
    std::int64_t m_newtonFailures = 0;
    LinearModel m_linear;
};

} // namespace plexa
