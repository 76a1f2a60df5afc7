/*
 * Shows one row for each device input that the engine reports a test signal for, and lets the user
 * change that signal. Each showing discards the rows and rebuilds them from the engine: refresh
 * lists the ports, addRow makes the controls, and showSignal fills them. Apply sends a row's kind
 * and numbers, then reads the signal back so the row states what the engine holds. The Kinds table
 * drives the choices, captions and presets, and testSignalText puts a signal into words.
 */
#include "settings/test_signal_form.h"

#include "engine/fixed_name.h"
#include "engine/number_text.h"
#include "ui/controls.h"
#include "ui/panel_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace zelk {
namespace {

const QString NoRoutinesText = QStringLiteral("The engine has no test signals: it cannot set what an input carries.");
const QString NoInputsText = QStringLiteral("No input of the engine's device carries a test signal.");
const QString RefusalText = QStringLiteral("Error Setting Test Signal");

// A parameter as the row shows it: its caption, whether it is a level (volts
// on an analog input, bits on a digital one), and the value a newly chosen
// kind starts from.
struct Param {
    const char* caption;
    bool level;
    float preset;
};

// An entry's place in the table must equal its code, because kindOf and showKind use the code as
// an index. The parameters filled in must agree with testSignalParamCount; the remaining ones have
// a null caption and are not shown.
struct Kind {
    TestSignalKind kind;
    const char* name;
    bool analog;  // offered on analog inputs
    bool digital; // offered on digital inputs
    std::array<Param, TestSignalMaxParams> params;
};

// By code, the parameters in the engine's order.
constexpr Kind Kinds[TestSignalKindCount] = {
    {TestSignalKind::Constant, "Constant", true, true, {{{"Value", true, 0}}}},
    {TestSignalKind::Step, "Step", true, false, {{{"Time (s)", false, 1}, {"Before", true, 0}, {"After", true, 1}}}},
    {TestSignalKind::Ramp, "Ramp", true, false,
     {{{"Start (s)", false, 1}, {"Slope (/s)", true, 1}, {"From", true, 0}, {"To", true, 1}}}},
    {TestSignalKind::Sine, "Sine", true, false,
     {{{"Amplitude", true, 1}, {"Frequency (Hz)", false, 0.5f}, {"Phase (rad)", false, 0}, {"Offset", true, 0}}}},
    {TestSignalKind::Square, "Square", true, false,
     {{{"Amplitude", true, 1}, {"Frequency (Hz)", false, 0.2f}, {"Duty (0 to 1)", false, 0.5f}, {"Offset", true, 0}}}},
    {TestSignalKind::Counter, "Counter", false, true, {}},
};

// Null for a code outside the table, such as the -1 that callers start from before asking the
// engine.
const Kind* kindOf(std::int32_t code)
{
    return code >= 0 && code < TestSignalKindCount ? &Kinds[code] : nullptr;
}

// Units go on levels only: "Time (s)" stays as it is, while "Value" becomes "Value (V)" on an
// analog input and "Value (bits)" on a digital one.
QString caption(const Param& param, bool analog)
{
    QString text = QString::fromLatin1(param.caption);
    if (!param.level)
        return text;
    if (!analog)
        return text + QStringLiteral(" (bits)");
    // "Slope (/s)" becomes "Slope (V/s)".
    if (text.endsWith(QLatin1String("(/s)")))
        return text.replace(QLatin1String("(/s)"), QLatin1String("(V/s)"));
    return text + QStringLiteral(" (V)");
}

} // namespace

// Describes a signal in one line, taking the parameters in the engine's order, which is not always
// the order of the words: a ramp is sent as start, slope, from, to but reads from, start, slope,
// to.
QString testSignalText(std::int32_t kind, const float* params, int count, bool analog)
{
    const Kind* info = kindOf(kind);
    // The count must match the kind before params is indexed below; a mismatch is reported as text
    // and no parameter is read.
    if (!info || count != testSignalParamCount(kind))
        return QStringLiteral("unknown signal (kind %1, %2 parameters)").arg(intToText(kind), intToText(count));
    const auto level = [analog](float value) {
        return analog ? floatToText(value) + QStringLiteral(" V") : QStringLiteral("bits ") + floatToText(value);
    };
    const auto number = [](float value) { return floatToText(value); };
    switch (info->kind) {
    case TestSignalKind::Constant:
        return QStringLiteral("constant ") + level(params[0]);
    case TestSignalKind::Step:
        return QStringLiteral("step at %1 s from %2 to %3").arg(number(params[0]), level(params[1]), level(params[2]));
    case TestSignalKind::Ramp:
        return QStringLiteral("ramp from %1 at %2 s, %3 %4/s, to %5")
            .arg(level(params[2]), number(params[0]), number(params[1]), QStringLiteral("V"), level(params[3]));
    case TestSignalKind::Sine:
        return QStringLiteral("sine of %1 at %2 Hz, phase %3 rad, offset %4")
            .arg(level(params[0]), number(params[1]), number(params[2]), level(params[3]));
    case TestSignalKind::Square:
        return QStringLiteral("square of %1 at %2 Hz, duty %3, offset %4")
            .arg(level(params[0]), number(params[1]), number(params[2]), level(params[3]));
    case TestSignalKind::Counter:
        return QStringLiteral("counter of the whole seconds since the start");
    }
    // Not reached for the kinds in the table, as each has its case above.
    return {};
}

TestSignalForm::TestSignalForm(IEngine& engine, IPrompts& prompts, QWidget* parent)
    : QWidget(parent, dialogWindowFlags(Border::Sizable)) // owned: kept above the main window
    , m_engine(engine)
    , m_prompts(prompts)
{
    setObjectName(QStringLiteral("TestSignalForm"));
    setWindowTitle(QStringLiteral("Test Signals"));
    buildControls();
    closeOnEscapeAndCtrlW(*this);
}

TestSignalForm::~TestSignalForm() = default;

// The message label and the rows' area are stacked in one column, and refresh shows one and hides
// the other. The grid starts empty; addRow fills it.
void TestSignalForm::buildControls()
{
    NoSignalsLbl = makeLabel(this, "NoSignalsLbl", QString());
    NoSignalsLbl->setWordWrap(true);
    // A wrapping label can be squeezed very narrow, so it gets a minimum width of about 48
    // characters.
    NoSignalsLbl->setMinimumWidth(NoSignalsLbl->fontMetrics().averageCharWidth() * 48);
    SignalsArea = new QWidget(this);
    SignalsArea->setObjectName(QStringLiteral("SignalsArea"));
    m_grid = new QGridLayout(SignalsArea);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setVerticalSpacing(2);
    CloseBtn = makeButton(this, "CloseBtn", QStringLiteral("Close"));
    CloseBtn->setAccessibleName(CloseBtn->text());
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NoSignalsLbl);
    layout->addWidget(SignalsArea);
    layout->addStretch(1);
    layout->addLayout(closeRow);
}

void TestSignalForm::showEvent(QShowEvent* event)
{
    // Each showing starts from what the engine holds now.
    if (!event->spontaneous())
        refresh();
    QWidget::showEvent(event);
}

// Deleting the widgets also takes them out of the grid and drops their connections. Those
// connections hold references to the rows, so the widgets go before m_rows is emptied. This must
// not be called from a row's own signal, whose sender would be deleted while still in use.
void TestSignalForm::clearRows()
{
    for (const auto& row : m_rows) {
        delete row->portLbl;
        delete row->kindComboBox;
        for (int k = 0; k < TestSignalMaxParams; ++k) {
            delete row->paramLbls[std::size_t(k)];
            delete row->paramTxts[std::size_t(k)];
        }
        delete row->applyBtn;
        delete row->holdsLbl;
    }
    m_rows.clear();
}

// Rebuilds everything from the engine, so numbers typed but not applied are lost. An engine
// without test signals gets its own message; a failed port query gives no rows and so shows the
// same text as a device with no suitable input.
void TestSignalForm::refresh()
{
    clearRows();
    if (!m_engine.hasTestSignals()) {
        NoSignalsLbl->setText(NoRoutinesText);
        NoSignalsLbl->setVisible(true);
        SignalsArea->setVisible(false);
        return;
    }
    PhysicalPortInfo info{};
    if (m_engine.CallGetPhysicalPortInfo(&info)) {
        // Adds a row for an input when the engine answers with a count of zero or more. Zero is a
        // valid answer, as for a kind without parameters; a negative count means the port is left
        // out.
        const auto offer = [this](const FixedName& name, std::int32_t direction, bool analog) {
            if (direction != Input)
                return;
            // The name is used without its padding, and the row keeps this form for every later
            // call to the engine.
            const QByteArray port = fixedText(name).trimmed().toLatin1();
            std::int32_t kind = -1;
            std::array<float, TestSignalMaxParams> params{};
            const std::int32_t count = m_engine.CallGetTestSignal(port.constData(), &kind, params.data(),
                                                                  TestSignalMaxParams);
            if (count >= 0)
                addRow(port, analog, kind, params.data(), count);
        };
        // Analog inputs come first, then digital ones. Clamping keeps a bad count from reading
        // past the arrays: a negative one gives no pass at all.
        for (int i = 0; i < std::clamp(info.AnalogPortCount, 0, MaxPorts); ++i)
            offer(info.AnalogPorts[i].Name, info.AnalogPorts[i].Direction, true);
        for (int i = 0; i < std::clamp(info.DigitalPortCount, 0, MaxPorts); ++i)
            offer(info.DigitalPorts[i].Name, info.DigitalPorts[i].Direction, false);
    }
    NoSignalsLbl->setText(NoInputsText);
    NoSignalsLbl->setVisible(m_rows.empty());
    SignalsArea->setVisible(!m_rows.empty());
}

// Builds a row's controls, places them below the existing rows and then shows the signal already
// fetched by refresh, without asking the engine again. Object names start with the port name.
void TestSignalForm::addRow(const QByteArray& port, bool analog, std::int32_t kind, const float* params, int count)
{
    // The handlers below capture a reference to the row, so it lives on the heap: its address
    // stays the same when m_rows grows and when the pointer is moved into it.
    auto owned = std::make_unique<Row>();
    Row& row = *owned;
    row.port = port;
    row.analog = analog;
    const QString name = QString::fromLatin1(port);
    const QByteArray id = port;

    row.kindComboBox = new QComboBox(SignalsArea);
    row.kindComboBox->setObjectName(QLatin1String(id + "KindComboBox"));
    // The item data holds the code, since the position in the list differs from it: on a digital
    // input Counter is the second item but keeps its own code.
    for (const Kind& entry : Kinds)
        if (analog ? entry.analog : entry.digital)
            row.kindComboBox->addItem(QLatin1String(entry.name), int(entry.kind));
    row.kindComboBox->setAccessibleName(name + QStringLiteral(" signal"));
    row.portLbl = makeHeading(SignalsArea, (id + "PortLbl").constData(), name, row.kindComboBox);
    for (int k = 0; k < TestSignalMaxParams; ++k) {
        QLineEdit* box = makeTextBox(SignalsArea, (id + "Param" + QByteArray::number(k) + "Txt").constData());
        narrowTextBox(box, 9);
        row.paramTxts[std::size_t(k)] = box;
        row.paramLbls[std::size_t(k)] =
            makeLabel(SignalsArea, (id + "Param" + QByteArray::number(k) + "Lbl").constData(), QString(), box);
        // Enter in a number box applies the whole row, just as the button does.
        connect(box, &QLineEdit::returnPressed, this, [this, &row] { onApply(row); });
    }
    row.applyBtn = makeButton(SignalsArea, (id + "ApplyBtn").constData(), QStringLiteral("Apply"));
    row.applyBtn->setAccessibleName(QStringLiteral("Apply %1").arg(name));
    row.holdsLbl = makeLabel(SignalsArea, (id + "HoldsLbl").constData(), QString());
    row.holdsLbl->setAccessibleName(name + QStringLiteral(" now"));

    // Three grid lines a row: the captions, the entry, what the engine holds.
    const int line = 3 * int(m_rows.size());
    m_grid->addWidget(row.portLbl, line + 1, 0);
    m_grid->addWidget(row.kindComboBox, line + 1, 1);
    for (int k = 0; k < TestSignalMaxParams; ++k) {
        m_grid->addWidget(row.paramLbls[std::size_t(k)], line, 2 + k);
        m_grid->addWidget(row.paramTxts[std::size_t(k)], line + 1, 2 + k);
    }
    m_grid->addWidget(row.applyBtn, line + 1, 2 + TestSignalMaxParams);
    // Spans from the kind's column through the Apply button's column.
    m_grid->addWidget(row.holdsLbl, line + 2, 1, 1, 2 + TestSignalMaxParams);
    if (line > 0)
        m_grid->setRowMinimumHeight(line, row.portLbl->sizeHint().height() + 6);

    connect(row.kindComboBox, &QComboBox::activated, this, [this, &row] { showKind(row); });
    connect(row.applyBtn, &QPushButton::clicked, this, [this, &row] { onApply(row); });

    // Keyboard order: row by row, as read.
    QWidget* previous = m_rows.empty() ? nullptr : m_rows.back()->applyBtn;
    // Starts after the previous row's Apply button, which is still the last one in m_rows at this
    // point. Boxes hidden for the current kind are included, so they are in order when another
    // kind shows them.
    for (QWidget* control : {static_cast<QWidget*>(row.kindComboBox), static_cast<QWidget*>(row.paramTxts[0]),
                             static_cast<QWidget*>(row.paramTxts[1]), static_cast<QWidget*>(row.paramTxts[2]),
                             static_cast<QWidget*>(row.paramTxts[3]), static_cast<QWidget*>(row.applyBtn)}) {
        if (previous)
            setTabOrder(previous, control);
        previous = control;
    }
    // Each new row moves Close behind itself, so it ends up last.
    setTabOrder(previous, CloseBtn);

    m_rows.push_back(std::move(owned));
    showSignal(row, kind, params, count, true);
}

// Shows as many boxes as the selected kind has parameters and writes the presets into them,
// replacing what was typed. Runs when the user picks a kind, even the same one again, and from
// showSignal.
void TestSignalForm::showKind(Row& row)
{
    const Kind& kind = Kinds[row.kindComboBox->currentData().toInt()];
    const int count = testSignalParamCount(std::int32_t(kind.kind));
    for (int k = 0; k < TestSignalMaxParams; ++k) {
        const bool used = k < count;
        QLabel* label = row.paramLbls[std::size_t(k)];
        QLineEdit* box = row.paramTxts[std::size_t(k)];
        label->setVisible(used);
        box->setVisible(used);
        if (!used)
            continue;
        const Param& param = kind.params[std::size_t(k)];
        label->setText(caption(param, row.analog));
        box->setAccessibleName(QString::fromLatin1(row.port) + QLatin1Char(' ') + label->text());
        box->setText(floatToText(param.preset));
    }
}

// Asks the engine for the row's signal instead of trusting what was sent. If the engine reports
// none, the count is negative and the label says so.
void TestSignalForm::showHeld(Row& row, bool withEntry)
{
    std::int32_t kind = -1;
    std::array<float, TestSignalMaxParams> params{};
    const std::int32_t count = m_engine.CallGetTestSignal(row.port.constData(), &kind, params.data(),
                                                          TestSignalMaxParams);
    showSignal(row, kind, params.data(), count, withEntry);
}

// Updates the line that tells what the engine holds and, with withEntry, the kind and number boxes
// too. Without it the user's entry is left alone.
void TestSignalForm::showSignal(Row& row, std::int32_t kind, const float* params, int count, bool withEntry)
{
    row.holdsLbl->setText(count < 0 ? QStringLiteral("no test signal")
                                    : QStringLiteral("Now: ") + testSignalText(kind, params, count, row.analog));
    const int index = row.kindComboBox->findData(int(kind));
    if (!withEntry)
        return;
    // A kind the row does not offer shows the first it does, preset.
    row.kindComboBox->setCurrentIndex(index < 0 ? 0 : index);
    // Setting the index from code does not emit activated, so showKind is called here. It writes
    // presets, so it must run before the held values are filled in; boxes beyond the reported
    // count keep their presets.
    showKind(row);
    if (index >= 0)
        for (int k = 0; k < std::min(count, TestSignalMaxParams); ++k)
            row.paramTxts[std::size_t(k)]->setText(floatToText(params[k]));
}

// Reads all the numbers before calling the engine, so one bad entry sends nothing. For a kind
// without parameters the loop does not run and only the kind is sent.
void TestSignalForm::onApply(Row& row)
{
    const std::int32_t kind = row.kindComboBox->currentData().toInt();
    const int count = testSignalParamCount(kind);
    std::array<float, TestSignalMaxParams> params{};
    for (int k = 0; k < count; ++k) {
        const std::optional<float> value = textToFloat(row.paramTxts[std::size_t(k)]->text());
        if (!value) {
            m_prompts.showError(InvalidNumberEntry);
            // Focus goes to the first box that could not be read; the other texts stay as typed.
            row.paramTxts[std::size_t(k)]->setFocus();
            return;
        }
        params[std::size_t(k)] = *value;
    }
    const bool accepted = m_engine.CallSetTestSignal(row.port.constData(), kind, params.data(), count) != 0;
    if (!accepted)
        m_prompts.showRefusal(RefusalText);
    // Accepted, the entry shows the engine's values; refused, it keeps what
    // was typed, to be mended, and only the line below says what holds.
    showHeld(row, accepted);
}

} // namespace zelk
