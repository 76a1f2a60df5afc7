// The plant store through the C routines: realisations checked against
// hand-worked textbook cases, and every refusal leaving the plant alone.
#include "tests/simengine/c_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using namespace enginetest;

namespace {

using Matrix = std::vector<std::vector<float>>;

// base points at the top left element of a fixed-size array and stride is the number of floats in
// one stored row, so element (r, c) lies at r * stride + c. The loops follow the shape of want:
// elements outside it go unchecked, and an empty matrix or an empty row compares nothing. The
// tolerance is absolute, 1e-5.
void expectBlock(const float* base, int stride, const Matrix& want, const char* what)
{
    for (std::size_t r = 0; r < want.size(); ++r)
        for (std::size_t c = 0; c < want[r].size(); ++c)
            EXPECT_NEAR(base[r * static_cast<std::size_t>(stride) + c], want[r][c], 1e-5)
                << what << "(" << r << "," << c << ")";
}

// The sizes come from the expected matrices: states from the rows of a, outputs from the rows of
// d, inputs from the first row of d. A failed ASSERT here ends this helper and not the test that
// called it, so the calling test goes on.
void expectPlant(const zelk::StateSpacePlant& p, const Matrix& a, const Matrix& b, const Matrix& c, const Matrix& d)
{
    ASSERT_EQ(p.NumStates, static_cast<int>(a.size()));
    ASSERT_EQ(p.NumOutputs, static_cast<int>(d.size()));
    // d needs at least one row even for a plant without states, because front() on an empty vector
    // is undefined. Pure gains therefore pass {{2}} for d while a, b and c stay empty.
    ASSERT_EQ(p.NumInputs, static_cast<int>(d.front().size()));
    // The stride is the declared width of the stored array, not the count in use. A and C have one
    // column per state, B and D one per input, hence the two different strides.
    expectBlock(&p.StateMatrix[0][0], zelk::MaxStates, a, "A");
    expectBlock(&p.InputMatrix[0][0], zelk::MaxInputs, b, "B");
    expectBlock(&p.OutputMatrix[0][0], zelk::MaxStates, c, "C");
    expectBlock(&p.FeedThroughMatrix[0][0], zelk::MaxInputs, d, "D");
}

// Coefficients run from the highest power down: tf({1, 3, 2}, {1, 2, 1}) is (s^2 + 3s + 2) / (s^2
// + 2s + 1). The copies have no bounds check, so the lists must fit the arrays of the struct.
zelk::TransferFunctionPlant tf(std::vector<float> num, std::vector<float> den, int frequency = 10)
{
    zelk::TransferFunctionPlant t{};
    // The order is one less than the number of coefficients, so a single one gives order 0, a
    // constant. Tests that need an order out of range set the field afterwards.
    t.NumOrder = static_cast<int>(num.size()) - 1;
    t.DenomOrder = static_cast<int>(den.size()) - 1;
    std::copy(num.begin(), num.end(), t.Num);
    std::copy(den.begin(), den.end(), t.Denom);
    setName(t.InputName, "u", false);
    setName(t.OutputName, "y", false);
    t.Frequency = frequency;
    return t;
}

// Roots are given as {real, imaginary}, and a complex root needs its conjugate listed as well.
// Counts follow the list lengths, so two empty lists make a pure gain.
zelk::ZpkPlant zpk(float gain, std::vector<zelk::ZpkRoot> poles, std::vector<zelk::ZpkRoot> zeros)
{
    zelk::ZpkPlant z{};
    z.Gain = gain;
    z.NumPoles = static_cast<int>(poles.size());
    z.NumZeros = static_cast<int>(zeros.size());
    std::copy(poles.begin(), poles.end(), z.Poles);
    std::copy(zeros.begin(), zeros.end(), z.Zeros);
    setName(z.InputName, "u", false);
    setName(z.OutputName, "y", false);
    z.Frequency = 10;
    return z;
}

// A known plant in the store, so refusals can be seen to leave it alone.
zelk::StateSpacePlant setReferencePlant()
{
    // 1 / (s + 1) has one state. EXPECT is used rather than ASSERT because ASSERT returns without
    // a value, which a function returning a plant can't do.
    auto t = tf({1}, {1, 1});
    EXPECT_TRUE(CallSetPlantTF(&t));
    // Takes away the message of the successful set. Left in the queue, it would fail the check in
    // expectRefusedOnce that a refusal posts no info message.
    drainInfo();
    return getPlant();
}

// runQuiet: no run is under way whose thread could post messages of its own.
void expectRefusedOnce(std::uint8_t result, const zelk::StateSpacePlant& before, bool runQuiet = true)
{
    // The refused call has already run by now, as it is evaluated to make the argument result.
    // What the drains below return therefore includes its messages.
    EXPECT_EQ(result, 0);
    const auto critical = drainCritical();
    if (runQuiet) {
        EXPECT_EQ(critical.size(), 1u);
        EXPECT_TRUE(drainInfo().empty());
    } else {
        // The run thread may add critical messages of its own, so just a lower bound holds here,
        // and info messages are not looked at.
        EXPECT_GE(critical.size(), 1u);
    }
    const auto after = getPlant();
    // Comparing bytes covers names, padding and elements beyond the counts, and tells 0 from -0.
    // That works because before also came out of the store through getPlant.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "a refusal changed the plant";
}

// The teardown stops execution before it terminates the engine. This also covers a test that fails
// on an ASSERT while its run is still under way.
class PlantStore : public ::testing::Test {
protected:
    void SetUp() override { resetEngine(); }
    void TearDown() override
    {
        CallStopExecution();
        CallTerminate();
    }
};

} // namespace

TEST_F(PlantStore, NoPlantReadsAsEmptyAndClearForgets)
{
    zelk::StateSpacePlant p;
    // Junk in the caller's struct shows that the read writes the whole of it. With a zeroed struct
    // the comparison would pass even if the call wrote nothing.
    std::memset(&p, 0x5a, sizeof p);
    ASSERT_TRUE(CallGetPlant(&p));
    const zelk::StateSpacePlant empty{};
    EXPECT_EQ(std::memcmp(&p, &empty, sizeof p), 0);

    setReferencePlant();
    ASSERT_TRUE(CallClearPlant());
    EXPECT_EQ(drainInfo().size(), 1u);
    p = getPlant();
    EXPECT_EQ(p.NumStates + p.NumInputs + p.NumOutputs, 0);
}

// Num and Den are in the order tf takes, highest power first. The matrices hold just the part in
// use, so a case without states leaves A, B and C empty.
struct TfCase {
    const char* Name;
    std::vector<float> Num, Den;
    Matrix A, B, C, D;
};

class TransferFunctions : public PlantStore, public ::testing::WithParamInterface<TfCase> {};

// After division by the leading denominator coefficient, the last row of A holds the negated
// denominator from the constant term upwards, with ones above the diagonal, and B is 1 in the last
// state. C holds the numerator left after the feedthrough is taken out, again from the constant
// term upwards.
TEST_P(TransferFunctions, RealisedInControllableCanonicalForm)
{
    const auto& c = GetParam();
    auto t = tf(c.Num, c.Den);
    ASSERT_TRUE(CallSetPlantTF(&t));
    EXPECT_EQ(drainInfo().size(), 1u);
    const auto p = getPlant();
    expectPlant(p, c.A, c.B, c.C, c.D);
    EXPECT_EQ(nameText(p.InputNames[0]), "u");
    EXPECT_EQ(nameText(p.OutputNames[0]), "y");
    EXPECT_EQ(p.Frequency, 10);
}

// With equal orders, (s^2 + 3s + 2) / (s^2 + 2s + 1) = 1 + (s + 1) / (s^2 + 2s + 1), so D is 1 and
// C is {1, 1}. In the normalised case 6 / (2s^2 + 4s + 2) is divided through by 2 and gives the
// same matrices as 3 / (s^2 + 2s + 1).
INSTANTIATE_TEST_SUITE_P(
    Textbook, TransferFunctions,
    ::testing::Values(
        TfCase{"SecondOrder", {3}, {1, 2, 1}, {{0, 1}, {-1, -2}}, {{0}, {1}}, {{3, 0}}, {{0}}},
        TfCase{"NormalisedByLeadingDenominator", {6}, {2, 4, 2}, {{0, 1}, {-1, -2}}, {{0}, {1}}, {{3, 0}}, {{0}}},
        TfCase{"SameOrderGivesFeedThrough", {1, 3, 2}, {1, 2, 1}, {{0, 1}, {-1, -2}}, {{0}, {1}}, {{1, 1}}, {{1}}},
        TfCase{"FirstOrderWithZero", {1, 2}, {1, 3, 2}, {{0, 1}, {-2, -3}}, {{0}, {1}}, {{2, 1}}, {{0}}},
        TfCase{"ThirdOrder", {1}, {1, 6, 11, 6}, {{0, 1, 0}, {0, 0, 1}, {-6, -11, -6}}, {{0}, {0}, {1}},
               {{1, 0, 0}}, {{0}}},
        TfCase{"PureGainHasNoState", {4}, {2}, {}, {}, {}, {{2}}}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(PlantStore, MissingPowersShowAsPlainZeros)
{
    auto t = tf({1}, {1, 0, 1}); // 1 / (s^2 + 1): negating the absent s term must not give -0
    ASSERT_TRUE(CallSetPlantTF(&t));
    const auto p = getPlant();
    EXPECT_EQ(p.StateMatrix[1][1], 0.0f);
    // The comparison with 0.0f also accepts -0, so the sign bit has to be tested separately.
    EXPECT_FALSE(std::signbit(p.StateMatrix[1][1]));
}

TEST_F(PlantStore, TransferFunctionRefusals)
{
    const auto before = setReferencePlant();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each entry spoils one field of a valid 1 / (s^2 + 2s + 1), so the refusal can be put down to
    // that field. Numerator order 3, for instance, is above the denominator's 2.
    const std::vector<std::pair<const char*, std::function<void(zelk::TransferFunctionPlant&)>>> cases = {
        {"zero leading denominator", [](auto& t) { t.Denom[0] = 0; }},
        {"denominator order 13", [](auto& t) { t.DenomOrder = 13; }},
        {"negative numerator order", [](auto& t) { t.NumOrder = -1; }},
        {"numerator above denominator", [](auto& t) { t.NumOrder = 3; }},
        {"coefficient not a number", [nan](auto& t) { t.Num[0] = nan; }},
        {"frequency 0", [](auto& t) { t.Frequency = 0; }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        auto t = tf({1}, {1, 2, 1});
        spoil(t);
        expectRefusedOnce(CallSetPlantTF(&t), before);
    }
    expectRefusedOnce(CallSetPlantTF(nullptr), before);
}

TEST_F(PlantStore, ZpkComplexPairRealisedAsItsPolynomials)
{
    // 2 (s + 3) / ((s + 1 - 2i)(s + 1 + 2i)) = (2s + 6) / (s^2 + 2s + 5)
    auto z = zpk(2, {{-1, 2}, {-1, -2}}, {{-3, 0}});
    ASSERT_TRUE(CallSetPlantZPK(&z));
    expectPlant(getPlant(), {{0, 1}, {-5, -2}}, {{0}, {1}}, {{6, 2}}, {{0}});
}

// The four poles are two conjugate pairs listed in mixed order, so pairing can't rely on
// neighbours or on which sign comes first.
TEST_F(PlantStore, ZpkRepeatedPairsAndPureGain)
{
    // (s^2 + 2s + 2)^2 = s^4 + 4s^3 + 8s^2 + 8s + 4
    auto z = zpk(1, {{-1, 1}, {-1, -1}, {-1, -1}, {-1, 1}}, {});
    ASSERT_TRUE(CallSetPlantZPK(&z));
    const auto p = getPlant();
    ASSERT_EQ(p.NumStates, 4);
    // Just the last row of A is compared. As want has a single row, the stride is multiplied by 0
    // and its value does not matter.
    expectBlock(p.StateMatrix[3], 1, {{-4, -8, -8, -4}}, "A row 3");

    auto gain = zpk(-2.5f, {}, {});
    // The gain replaces a plant of four states, so this also shows that the state count falls back
    // to 0.
    ASSERT_TRUE(CallSetPlantZPK(&gain));
    expectPlant(getPlant(), {}, {}, {}, {{-2.5f}});
}

TEST_F(PlantStore, ZpkRefusals)
{
    const auto before = setReferencePlant();
    // In the multiplicity case -1+2i appears twice and -1-2i once: a conjugate exists, but one
    // pole is left without a partner. The gain case uses infinity, so non-finite values other than
    // NaN are covered too.
    const std::vector<std::pair<const char*, zelk::ZpkPlant>> cases = {
        {"pole without its conjugate", zpk(1, {{-1, 2}, {-1, 0}}, {})},
        {"conjugate of another multiplicity", zpk(1, {{-1, 2}, {-1, 2}, {-1, -2}}, {})},
        {"zero without its conjugate", zpk(1, {{-1, 0}, {-2, 0}}, {{0, 1}})},
        {"more zeros than poles", zpk(1, {{-1, 0}}, {{-2, 0}, {-3, 0}})},
        {"gain not a number", zpk(std::numeric_limits<float>::infinity(), {{-1, 0}}, {})},
    };
    for (const auto& [name, z] : cases) {
        SCOPED_TRACE(name);
        auto copy = z;
        expectRefusedOnce(CallSetPlantZPK(&copy), before);
    }
    auto many = zpk(1, {}, {});
    // The count is raised by hand because zpk copies its roots without a bounds check.
    many.NumPoles = 13;
    expectRefusedOnce(CallSetPlantZPK(&many), before);
}

// States follow the cells row by row: -1 from (0,0), -2 from (0,1), none from the zero cell (1,0),
// -3 from (1,1). Cells (0,1) and (1,1) share input 1, so both have their 1 in the second column of
// B.
TEST_F(PlantStore, TfMatrixJoinsCellsByRowAndColumn)
{
    // [ 1/(s+1)  2/(s+2) ]    input j feeds column j, output i sums row i
    // [ 0        3/(s+3) ]
    zelk::TfMatrixPlant m{};
    m.NumInputs = 2;
    m.NumOutputs = 2;
    // Rate and discrete flag are taken from the matrix. The cells made by tf carry 10 and 0, so
    // the 50 and 1 checked below can't come from them.
    m.Frequency = 50;
    m.IsDiscrete = 1;
    m.Tfs[0][0] = tf({1}, {1, 1});
    m.Tfs[0][1] = tf({2}, {1, 2});
    m.Tfs[1][0] = tf({0}, {1});
    m.Tfs[1][1] = tf({3}, {1, 3});
    // Input names are read from row 0 and output names from column 0. The name on cell (1,1),
    // which is in neither, must not show up.
    setName(m.Tfs[0][0].InputName, "left");
    setName(m.Tfs[0][1].InputName, "right");
    setName(m.Tfs[0][0].OutputName, "top");
    setName(m.Tfs[1][0].OutputName, "bottom");
    setName(m.Tfs[1][1].InputName, "ignored");
    // A zero leading denominator is refused where it is read, so the success of the call shows
    // that this cell was skipped.
    m.Tfs[3][3] = tf({1}, {0}); // outside the size in use: never read
    ASSERT_TRUE(CallSetPlantTFMatrix(&m));
    const auto p = getPlant();
    expectPlant(p, {{-1, 0, 0}, {0, -2, 0}, {0, 0, -3}}, {{1, 0}, {0, 1}, {0, 1}}, {{1, 2, 0}, {0, 0, 3}},
                {{0, 0}, {0, 0}});
    EXPECT_EQ(nameText(p.InputNames[0]), "left");
    EXPECT_EQ(nameText(p.InputNames[1]), "right");
    EXPECT_EQ(nameText(p.OutputNames[0]), "top");
    EXPECT_EQ(nameText(p.OutputNames[1]), "bottom");
    EXPECT_EQ(p.IsDiscrete, 1);
    EXPECT_EQ(p.Frequency, 50);
}

// Cells without states leave the joined matrices with no data at all: no
// block of them may be taken (undefined, seen under UBSan).
TEST_F(PlantStore, MatricesOfPureGainsJoinWithoutStates)
{
    zelk::TfMatrixPlant t{};
    t.NumInputs = 1;
    t.NumOutputs = 2;
    t.Frequency = 10;
    t.Tfs[0][0] = tf({1}, {1});
    t.Tfs[1][0] = tf({2}, {1});
    ASSERT_TRUE(CallSetPlantTFMatrix(&t));
    // C is written as two empty rows, one per output and no state columns. The sizes come from D,
    // which has two rows of one input.
    expectPlant(getPlant(), {}, {}, {{}, {}}, {{1}, {2}});

    zelk::ZpkMatrixPlant z{};
    z.NumInputs = 1;
    z.NumOutputs = 2;
    z.Frequency = 10;
    z.Zpks[0][0] = zpk(1, {}, {});
    z.Zpks[1][0] = zpk(2, {}, {});
    ASSERT_TRUE(CallSetPlantZPKMatrix(&z));
    expectPlant(getPlant(), {}, {}, {{}, {}}, {{1}, {2}});
    EXPECT_TRUE(drainCritical().empty());
}

TEST_F(PlantStore, MatrixRefusals)
{
    const auto before = setReferencePlant();
    zelk::TfMatrixPlant big{};
    big.NumInputs = 2;
    big.NumOutputs = 2;
    big.Frequency = 10;
    // The loops fill the whole array, so badCell and wide, which are copies, also have valid cells
    // wherever they don't spoil one.
    for (auto& row : big.Tfs)
        for (auto& cell : row)
            cell = tf({1}, {1, 4, 6, 4, 1}); // 4 states each: 16 in all
    expectRefusedOnce(CallSetPlantTFMatrix(&big), before);

    auto badCell = big;
    // One input leaves two cells in use, 8 states in all. The plant is no longer too large, and
    // the zero denominator in (1,0) is the reason left for refusing it.
    badCell.NumInputs = 1;
    badCell.Tfs[1][0].Denom[0] = 0;
    expectRefusedOnce(CallSetPlantTFMatrix(&badCell), before);

    auto wide = badCell;
    // The bad cell is still there as well, yet expectRefusedOnce demands a single critical message
    // for the two faults.
    wide.NumInputs = 5;
    expectRefusedOnce(CallSetPlantTFMatrix(&wide), before);

    zelk::ZpkMatrixPlant z{};
    z.NumInputs = 2;
    z.NumOutputs = 1;
    z.Frequency = 10;
    z.Zpks[0][0] = zpk(1, {{-1, 0}}, {});
    z.Zpks[0][1] = zpk(1, {{-1, 3}}, {}); // lone complex pole
    // Checked by hand instead of through expectRefusedOnce, which would drain the message whose
    // text is needed below. The text must name the failing cell by row and column.
    ASSERT_EQ(CallSetPlantZPKMatrix(&z), 0);
    const auto critical = drainCritical();
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_NE(critical[0].find("ZPK(0,1)"), std::string::npos) << critical[0];
}

TEST_F(PlantStore, ZpkMatrixRealisesEachCell)
{
    zelk::ZpkMatrixPlant z{};
    z.NumInputs = 1;
    z.NumOutputs = 2;
    z.Frequency = 10;
    z.Zpks[0][0] = zpk(2, {{-1, 2}, {-1, -2}}, {{-3, 0}});
    z.Zpks[1][0] = zpk(4, {{-4, 0}}, {});
    ASSERT_TRUE(CallSetPlantZPKMatrix(&z));
    // Both cells are fed by the one input, so their B blocks {0, 1} and {1} stand under each other
    // in a single column. The complex pair fills the first two states and the pole at -4 the
    // third.
    expectPlant(getPlant(), {{0, 1, 0}, {-5, -2, 0}, {0, 0, -4}}, {{0}, {1}, {1}}, {{6, 2, 0}, {0, 0, 4}},
                {{0}, {0}});
}

namespace {

// A term is the coefficient times the states raised to their powers times the flagged inputs:
// term(0.4f, {1, 0}, {1}) is 0.4 theta u. States and inputs left out keep power or flag 0 and drop
// out of the product.
zelk::NonlinearTerm term(float coefficient, std::vector<float> powers, std::vector<float> inputs = {})
{
    zelk::NonlinearTerm t{};
    t.Coefficient = coefficient;
    std::copy(powers.begin(), powers.end(), t.StatePowers);
    std::copy(inputs.begin(), inputs.end(), t.InputFlags);
    return t;
}

// theta' = omega
// omega' = -9.81 theta + 1.635 theta^3 - 0.5 omega + 2 u + 0.4 theta u
// y = theta
zelk::NonlinearPlant pendulum(float theta0)
{
    zelk::NonlinearPlant p{};
    p.NumStates = 2;
    p.NumInputs = 1;
    p.NumOutputs = 1;
    p.Frequency = 100;
    setName(p.InputNames[0], "torque");
    setName(p.OutputNames[0], "angle");
    // The point the plant is linearised about, given per state. The second state, omega, stays at
    // 0.
    p.EqValues[0] = theta0;
    p.StateTermCounts[0] = 1;
    p.StateTerms[0][0] = term(1, {0, 1});
    // The count has to match the number of terms filled in below.
    p.StateTermCounts[1] = 5;
    p.StateTerms[1][0] = term(-9.81f, {1, 0});
    p.StateTerms[1][1] = term(1.635f, {3, 0});
    p.StateTerms[1][2] = term(-0.5f, {0, 1});
    p.StateTerms[1][3] = term(2, {0, 0}, {1});
    p.StateTerms[1][4] = term(0.4f, {1, 0}, {1});
    p.OutputTermCounts[0] = 1;
    p.OutputTerms[0][0] = term(1, {1, 0});
    return p;
}

} // namespace

// At theta = 0.5 the slope is -9.81 + 1.22625 = -8.58375 and the input gain 2 + 0.2 = 2.2. The
// term 0.4 theta u would also add 0.4 u to the slope; the expected value has no such part, so u
// counts as 0 at this point.
TEST_F(PlantStore, NonlinearPendulumShowsItsJacobian)
{
    auto p = pendulum(0.5f);
    ASSERT_TRUE(CallSetPlantNonlinear(&p));
    // d(omega')/d(theta) = -9.81 + 3 * 1.635 * 0.25; d(omega')/du = 2 + 0.4 * 0.5
    expectPlant(getPlant(), {{0, 1}, {-9.81f + 1.22625f, -0.5f}}, {{0}, {2.2f}}, {{1, 0}}, {{0}});
    EXPECT_EQ(nameText(getPlant().InputNames[0]), "torque");
}

TEST_F(PlantStore, NonlinearRefusals)
{
    const auto before = setReferencePlant();
    auto fractional = pendulum(-1.0f);
    fractional.StateTerms[1][1] = term(1, {0.5f, 0}); // sqrt of a negative Eq Value
    expectRefusedOnce(CallSetPlantNonlinear(&fractional), before);

    auto tooManyTerms = pendulum(0);
    tooManyTerms.StateTermCounts[1] = 7;
    expectRefusedOnce(CallSetPlantNonlinear(&tooManyTerms), before);

    auto noStates = pendulum(0);
    noStates.NumStates = 0;
    expectRefusedOnce(CallSetPlantNonlinear(&noStates), before);
}

TEST_F(PlantStore, StateSpaceKeptTidy)
{
    zelk::StateSpacePlant s;
    std::memset(&s, 0x41, sizeof s); // junk beyond the counts must not come back
    s.NumStates = 1;
    s.NumInputs = 1;
    s.NumOutputs = 1;
    s.StateMatrix[0][0] = -1;
    s.InputMatrix[0][0] = 1;
    s.OutputMatrix[0][0] = 2;
    s.FeedThroughMatrix[0][0] = 0;
    // Trailing blanks test the trimming of names, and the nine characters below fill a name field
    // to its last byte.
    setName(s.InputNames[0], "u   ", false);
    setName(s.OutputNames[0], "ninechars", false);
    s.IsDiscrete = 7;
    s.Frequency = 10;
    ASSERT_TRUE(CallSetPlantStateSpace(&s));
    const auto p = getPlant();
    expectPlant(p, {{-1}}, {{1}}, {{2}}, {{0}});
    EXPECT_EQ(p.StateMatrix[0][1], 0.0f);
    EXPECT_EQ(p.FeedThroughMatrix[11][3], 0.0f);
    // The length is passed explicitly because the text contains a zero byte. Expected are the
    // trimmed name, a terminator and seven blanks, nine bytes in all.
    EXPECT_EQ(std::string(p.InputNames[0].Bytes, 9), std::string("u\0       ", 9));
    EXPECT_EQ(std::string(p.OutputNames[0].Bytes, 9), "ninechars");
    // A flag of 7 comes back as 1: a value other than 0 is stored as plain true.
    EXPECT_EQ(p.IsDiscrete, 1);
    // The OR is 0 only if all three bytes are, though the junk fill had set them to 0x41.
    EXPECT_EQ(p.Pad0[0] | p.Pad0[1] | p.Pad0[2], 0);
}

TEST_F(PlantStore, StateSpaceRefusals)
{
    const auto before = setReferencePlant();
    const std::vector<std::pair<const char*, std::function<void(zelk::StateSpacePlant&)>>> cases = {
        {"no states", [](auto& s) { s.NumStates = 0; }},
        {"13 states", [](auto& s) { s.NumStates = 13; }},
        {"5 inputs", [](auto& s) { s.NumInputs = 5; }},
        {"no outputs", [](auto& s) { s.NumOutputs = 0; }},
        {"infinite element", [](auto& s) { s.StateMatrix[0][0] = std::numeric_limits<float>::infinity(); }},
        {"negative frequency", [](auto& s) { s.Frequency = -5; }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        // A zeroed plant with one state, input and output and a valid frequency, so the fault is
        // the one that spoil brings in.
        zelk::StateSpacePlant s{};
        s.NumStates = s.NumInputs = s.NumOutputs = 1;
        s.Frequency = 10;
        spoil(s);
        expectRefusedOnce(CallSetPlantStateSpace(&s), before);
    }
}

TEST_F(PlantStore, PlantLockedWhileTheRunIsUnderWay)
{
    const auto before = setReferencePlant();
    CallStartExecution();
    drainInfo();
    // Makes sure that the start itself was not refused; otherwise the checks below would run
    // without a run under way.
    ASSERT_TRUE(drainCritical().empty());
    // Start again and Is Ready while running: nothing is refused.
    CallStartExecution();
    EXPECT_NE(CallIsReadyForExecution(), 0);
    EXPECT_TRUE(drainCritical().empty());
    const auto info = drainInfo(); // the run thread's own notes may come along
    EXPECT_EQ(std::count(info.begin(), info.end(), "Already running"), 1);
    // 1 / (s + 5) differs from the reference plant, so a set wrongly let through would show in the
    // byte comparison.
    auto t = tf({1}, {1, 5});
    expectRefusedOnce(CallSetPlantTF(&t), before, false);
    expectRefusedOnce(CallClearPlant(), before, false);
    expectRefusedOnce(CallLoadPlant("whatever.txt"), before, false);
    CallStopExecution();
    drainInfo();
    // The same plant is accepted once the run has stopped, which ties the refusal above to the run
    // and not to the plant.
    EXPECT_TRUE(CallSetPlantTF(&t));
}
