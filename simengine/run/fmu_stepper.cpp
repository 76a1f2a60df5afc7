/*
 * Runs an FMU one fixed step at a time, either through its own doStep() or by integrating its
 * states here. setup() caches what the run needs, start() initialises the FMU and takes over its
 * log, step() is then called once per period, and finish() gives the log back and terminates.
 * step() first advances to the new time, then writes the inputs and reads the outputs. Its helpers
 * return false for an FMU failure still to be reported; a stop already reported returns true with
 * m_halted set, after which step() does nothing.
 */
#include "simengine/run/fmu_stepper.h"

#include "simengine/fmu/fmu_plant.h"
#include "simengine/run/discretize.h"
#include "simengine/run/newton.h"

#include <cmath>
#include <cstdio>

namespace plexa {

using fmu::FmuStatus;

Status FmuStepper::setup(const PlantModel& plant, int method, const InitialState& initialState)
{
    if (!plant.Fmu)
        return because("the plant holds no FMU");
    if (auto steppable = checkStepping(method, plant.Frequency); !steppable)
        return steppable;
    m_plant = plant.Fmu;
    m_fmu = &m_plant->instance();
    m_modelExchange = m_plant->modelExchange();
    m_completedStepNeeded = m_plant->description().ModelExchange.NeedsCompletedIntegratorStep;
    m_fromInitialConditions = plant.FmuStartsFromInitialConditions;
    m_method = method;
    m_n = m_plant->numStates();
    m_hz = plant.Frequency;
    m_period = 1.0 / plant.Frequency;
    m_initial = initialState;
    const std::size_t nz = m_modelExchange ? m_plant->numEventIndicators() : 0;
    m_indicators.assign(nz, 0.0);
    m_indicatorsBefore.assign(nz, 0.0);
    return {};
}

LinearModel FmuStepper::linearisation() const
{
    return m_plant->model();
}

Status FmuStepper::start(RunNotes& notes)
{
    m_notes = &notes;
    m_k = 0;
    m_halted = false;
    m_newtonFailures = 0;
    m_x.setZero();
    // Initialisation still reports through the engine's own log.
    auto ready = m_plant->initialise();
    if (!ready)
        return ready.refusal();
    if (ready->Terminate)
        return because("the FMU asked to stop during its initialisation");
    m_nextTimeDefined = ready->NextTimeDefined;
    m_nextTime = ready->NextTime;
    if (m_modelExchange) {
        const auto n = static_cast<std::size_t>(m_n);
        if (m_fromInitialConditions) {
            for (int i = 0; i < m_n; ++i)
                m_x[i] = m_initial[static_cast<std::size_t>(i)];
            if (!m_fmu->setStates(m_x.data(), n))
                return because("the FMU refused the initial conditions: " + m_fmu->failure());
        } else if (!m_fmu->getStates(m_x.data(), n)) {
            return because("the FMU cannot give its start states: " + m_fmu->failure());
        }
        // The baseline for the first step: endOfStep() finds a crossing by comparing signs with
        // these values.
        if (!m_fmu->getEventIndicators(m_indicatorsBefore.data(), m_indicatorsBefore.size()))
            return because("the FMU cannot give its event indicators: " + m_fmu->failure());
        notes.post(false, m_fromInitialConditions ? "FMU states start from the initial conditions"
                                                  : "FMU states start from the FMU's own start values");
    }
    // Swapped only once start-up has succeeded; the earlier log is kept because finish() must put
    // it back.
    m_loadLog = m_fmu->log();
    m_fmu->setLog(this);
    return {};
}

Status FmuStepper::finish()
{
    m_fmu->setLog(m_loadLog);
    m_notes = nullptr;
    Status ended = m_plant->terminate();
    // Steps that missed convergence did not stop the run; they are counted and reported once,
    // here.
    if (m_newtonFailures > 0)
        return because(std::to_string(m_newtonFailures) + " implicit steps did not converge in Newton's method");
    return ended;
}

void FmuStepper::fmuMessage(FmuStatus status, const char* /*category*/, const char* text) noexcept
{
    if (!m_notes)
        return;
    const bool critical = status == FmuStatus::Error || status == FmuStatus::Fatal;
    std::snprintf(m_text, sizeof m_text, "FMU message (%s): %s", fmu::statusName(status), text);
    m_notes->post(critical, m_text);
}

void FmuStepper::failed(double time) noexcept
{
    char why[fmu::FmuInstance::MessageBytes + 64];
    m_fmu->describeFailure(why, sizeof why);
    std::snprintf(m_text, sizeof m_text, "FMU error at t = %.3f s: %s; the run stops", time, why);
    m_notes->post(true, m_text);
    m_halted = true;
}

void FmuStepper::stopAsked(double time) noexcept
{
    std::snprintf(m_text, sizeof m_text, "The FMU asked to stop the simulation (terminate) at t = %.3f s; the run stops",
                  time);
    m_notes->post(false, m_text);
    m_halted = true;
}

void FmuStepper::step(const InputVector& u, OutputVector& y) noexcept
{
    if (m_halted)
        return;
    // The first call has k = 0 and only exchanges inputs and outputs at t = 0. Times come from the
    // counter, not a running sum, so rounding does not build up: at 100 Hz, k = 3 steps from 0.02
    // s to 0.03 s.
    const std::int64_t k = m_k++;
    const double t1 = static_cast<double>(k) / m_hz;
    if (k > 0) {
        const double t0 = static_cast<double>(k - 1) / m_hz;
        bool ok = true;
        if (!m_modelExchange) {
            bool terminated = false;
            // The FMU still holds the inputs of the previous call, so they act over this interval;
            // the new ones are written below.
            ok = m_fmu->doStep(t0, m_period, terminated);
            if (ok && terminated) {
                stopAsked(t1);
                return;
            }
        } else {
            ok = m_method == zelk::Forward ? advanceExplicit(t0, t1, u) : advanceImplicit(t0, t1, u);
            if (ok && !m_halted)
                ok = endOfStep(t1);
        }
        if (!ok) {
            if (!m_halted)
                failed(t1);
            return;
        }
        if (m_halted)
            return;
    }
    for (int i = 0; i < zelk::MaxInputs; ++i)
        m_u[static_cast<std::size_t>(i)] = u[i];
    // Written before the read so that outputs depending directly on an input see this step's
    // value. A halted or failed step leaves y as it was.
    if (!m_fmu->write(m_plant->inputs(), m_u.data()) || !m_fmu->read(m_plant->outputs(), m_y.data())) {
        failed(t1);
        return;
    }
    const int p = m_plant->model().NumOutputs;
    for (int j = 0; j < p; ++j)
        y[j] = m_y[static_cast<std::size_t>(j)];
}

bool FmuStepper::advanceExplicit(double /*t0*/, double t1, const InputVector& /*u*/) noexcept
{
    // The FMU holds x, u and t of the step before.
    const auto n = static_cast<std::size_t>(m_n);
    // The slope has to be read before setTime(), since it belongs to the start of the step. With x
    // = 1, slope -1 and T = 0.1, the state becomes 0.9.
    StateVector f = StateVector::Zero();
    if (n > 0 && !m_fmu->getDerivatives(f.data(), n))
        return false;
    m_x += m_period * f;
    return m_fmu->setTime(t1) && (n == 0 || m_fmu->setStates(m_x.data(), n));
}

// Builds the derivatives' sensitivity to the states, one column per state, at m_x and the time and
// inputs the FMU holds. The directional branch needs the FMU to be at m_x already; the fallback
// moves the states itself and puts them back.
bool FmuStepper::jacobian(StateMatrix& jac) noexcept
{
    const auto n = static_cast<std::size_t>(m_n);
    jac.setZero();
    if (m_plant->directionalStates()) {
        const auto& states = m_plant->stateReferences();
        const auto& derivatives = m_plant->derivativeReferences();
        const double one = 1.0;
        StateVector col = StateVector::Zero();
        for (std::size_t j = 0; j < n; ++j) {
            if (!m_fmu->directionalDerivative(derivatives.data(), n, &states[j], 1, &one, col.data()))
                return false;
            jac.col(static_cast<Eigen::Index>(j)) = col;
        }
        return true;
    }
    StateVector z = m_x, plus = StateVector::Zero(), minus = StateVector::Zero();
    for (std::size_t j = 0; j < n; ++j) {
        const auto jj = static_cast<Eigen::Index>(j);
        // The offset grows with the state but not below 6e-6: a state of 200 is moved by 0.0012
        // each way, one of 0.01 by 6e-6.
        const double h = 6e-6 * std::max(1.0, std::abs(z[jj]));
        z[jj] = m_x[jj] + h;
        if (!m_fmu->setStates(z.data(), n) || !m_fmu->getDerivatives(plus.data(), n))
            return false;
        z[jj] = m_x[jj] - h;
        if (!m_fmu->setStates(z.data(), n) || !m_fmu->getDerivatives(minus.data(), n))
            return false;
        z[jj] = m_x[jj];
        jac.col(jj) = (plus - minus) / (2.0 * h);
    }
    return m_fmu->setStates(m_x.data(), n);
}

bool FmuStepper::advanceImplicit(double /*t0*/, double t1, const InputVector& u) noexcept
{
    const auto n = static_cast<std::size_t>(m_n);
    if (n == 0)
        return m_fmu->setTime(t1);
    // Taken before time and inputs move on: bilinear needs the slope at the old point, and both
    // methods use it for the first guess.
    StateVector f0 = StateVector::Zero();
    if (!m_fmu->getDerivatives(f0.data(), n))
        return false;
    // Solve z = c + h f(z, u[k], t[k]) by Newton's method from the forward
    // Euler step.
    const bool bilinear = m_method == zelk::Bilinear;
    const double h = bilinear ? m_period / 2 : m_period;
    const StateVector start = m_x;
    // For slope -x, x = 1 and T = 0.1, bilinear has c = 0.95 and h = 0.05, so z = 0.95 / 1.05 =
    // 0.905; backward has c = 1 and h = 0.1, so z = 1 / 1.1 = 0.909.
    const StateVector c = bilinear ? StateVector(start + h * f0) : start;
    for (int i = 0; i < zelk::MaxInputs; ++i)
        m_u[static_cast<std::size_t>(i)] = u[i];
    if (!m_fmu->setTime(t1) || !m_fmu->write(m_plant->inputs(), m_u.data()))
        return false;
    m_x = start + m_period * f0;
    // m_x is the iterate: the point jacobian() differentiates at.
    const NewtonEnd end = solveImplicitStep(m_x, c, h, [&](const StateVector& z, StateVector& f, StateMatrix& jac) {
        return m_fmu->setStates(z.data(), n) && m_fmu->getDerivatives(f.data(), n) && jacobian(jac);
    });
    if (end == NewtonEnd::Failed)
        return false;
    if (end == NewtonEnd::NotConverged)
        ++m_newtonFailures;
    if (!m_x.allFinite())
        m_x = start + m_period * f0; // keep the run going on the explicit step
    // Newton's trial points or the fallback above can leave the FMU at states other than m_x, so
    // the accepted ones are set again.
    return m_fmu->setStates(m_x.data(), n);
}

// Looks for events only at t1, so a crossing inside the step is handled at its end. An event
// starts on the FMU's own request, a changed indicator sign or a due time event.
bool FmuStepper::endOfStep(double t1) noexcept
{
    bool enterEvent = false, terminate = false;
    if (m_completedStepNeeded) {
        if (!m_fmu->completedIntegratorStep(enterEvent, terminate))
            return false;
        if (terminate) {
            stopAsked(t1);
            return true;
        }
    }
    if (!m_fmu->getEventIndicators(m_indicators.data(), m_indicators.size()))
        return false;
    bool stateEvent = false;
    // Zero counts as not positive: 0.2 to 0.0 is a crossing, -0.1 to 0.0 is none.
    for (std::size_t i = 0; i < m_indicators.size(); ++i)
        stateEvent = stateEvent || ((m_indicatorsBefore[i] > 0.0) != (m_indicators[i] > 0.0));
    // The small margin catches a t1 that rounding left just short of the announced time; otherwise
    // the event would wait a whole period.
    const bool timeEvent = m_nextTimeDefined && t1 >= m_nextTime - 1e-9 * m_period;
    if (!enterEvent && !stateEvent && !timeEvent) {
        m_indicatorsBefore.swap(m_indicators);
        return true;
    }
    if (!m_fmu->enterEventMode())
        return false;
    fmu::EventUpdate update;
    update.NeedsAnotherIteration = true;
    bool statesChanged = false;
    for (int i = 0; update.NeedsAnotherIteration; ++i) {
        if (i == MaxEventIterations) {
            std::snprintf(m_text, sizeof m_text,
                          "FMU error at t = %.3f s: its event iteration did not end after %d rounds; the run stops", t1,
                          MaxEventIterations);
            m_notes->post(true, m_text);
            m_halted = true;
            return true;
        }
        if (!m_fmu->updateDiscreteStates(update))
            return false;
        // Collected over all rounds, since a change in an early round must still lead to the
        // states being read back.
        statesChanged = statesChanged || update.StatesChanged;
        if (update.Terminate) {
            stopAsked(t1);
            return true;
        }
    }
    m_nextTimeDefined = update.NextTimeDefined;
    m_nextTime = update.NextTime;
    if (!m_fmu->enterContinuousTimeMode())
        return false;
    const auto n = static_cast<std::size_t>(m_n);
    if (statesChanged && n > 0 && !m_fmu->getStates(m_x.data(), n))
        return false;
    // Read anew because the event itself may move the indicators; the old baseline could show that
    // jump as another crossing at the next step.
    return m_fmu->getEventIndicators(m_indicatorsBefore.data(), m_indicatorsBefore.size());
}

} // namespace plexa
