/*
 * Builds the main window, wires its buttons and menu entries to handlers, and passes requests on
 * to the engine. The constructor creates the controls, then menus, status line and connections,
 * initialises the engine and starts the monitor timer. Start and Stop call the engine first, then
 * record the request in m_status and redraw the status line through showStatus. Most dialogs go
 * through showForm, which creates a form on first use and keeps it; the plant and port dialogs
 * refresh a list on success. Closing the window runs endProgram, which stops the timer before the
 * engine is stopped and terminated.
 */
#include "main/zelk_main.h"

#include "main/getting_started_form.h"
#include "ui/controls.h"
#include "ui/screen_fit.h"
#include "plant/nonlinear_form.h"
#include "plant/num_denom_form.h"
#include "plant/num_denom_matrix.h"
#include "plant/state_space_form.h"
#include "plant/zpk_form.h"
#include "plant/zpk_matrix_form.h"
#include "settings/initial_cond_form.h"
#include "settings/io_update_form.h"
#include "settings/pseudo_port_form.h"
#include "settings/schedule_port_form.h"
#include "settings/set_dmethod_form.h"
#include "settings/test_signal_form.h"
#include "trend/io_trend_form.h"
#include "trend/trend_feed.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace zelk {
namespace {

constexpr int MonitorIntervalMs = 250;

// The size the window asks for where the screen has room.
constexpr QSize WantedSize(1100, 760);

// What each button does, in a line: its tooltip, and its accessible
// description, which tells apart the buttons that share a caption.
struct ButtonHelp {
    // A pointer to member rather than to a button: the help table is static and shared, while each
    // window has its own buttons, found with this->* when the text is applied.
    QPushButton* ZelkMain::*button;
    const char* text;
};

} // namespace

// connectControls needs the buttons and the timer that buildControls makes, so it comes after it.
// The engine and the prompts are held as references and must outlive the window. Dialogs run
// through m_runDialog, by default a modal exec() that returns once the dialog is closed.
ZelkMain::ZelkMain(IEngine& engine, IPrompts& prompts, QWidget* parent)
    : QMainWindow(parent)
    , m_engine(engine)
    , m_prompts(prompts)
    , m_runDialog([](QDialog& dialog) { dialog.exec(); })
{
    setObjectName(QStringLiteral("ZELK_Main"));
    setWindowTitle(QStringLiteral("ZELK Main"));
    buildControls();
    buildMenus();
    buildStatusLine();
    connectControls();

    // Start-up, before the first showing.
    m_engine.InitDll();
    // File names are passed to the engine as typed: relative ones resolve
    // in the program's folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    InfoMsgCount = 0;
    CriticalMsgCount = 0;
    RemovePortBtn->setEnabled(false);

    // Started only after InitDll, so no tick reaches the engine before it is initialised.
    UpdateInfoTimer->start(MonitorIntervalMs);
    const QScreen* screen = this->screen();
    if (screen)
        fitTo(screen->availableGeometry(), screen->geometry());
    else
        resize(WantedSize);
}

ZelkMain::~ZelkMain() = default;

// The form and its feed are made on the first call and connected once; later calls only bring the
// same form to the front, so a snapshot is not fed twice.
void ZelkMain::showIoTrend()
{
    if (!m_ioTrendForm) {
        m_ioTrendForm = new IoTrendForm(m_prompts, this);
        m_ioTrendForm->setEngine(&m_engine); // writes its CSV export
        // The feed is a child of the form it writes to, so the two are destroyed together and the
        // signal cannot reach a feed whose form is gone.
        m_trendFeed = new TrendFeed(m_engine, *m_ioTrendForm, m_ioTrendForm);
        connect(this, &ZelkMain::ioSnapshotFetched, m_trendFeed, &TrendFeed::onSnapshot);
    }
    m_ioTrendForm->show();
    m_ioTrendForm->raise();
    m_ioTrendForm->activateWindow();
}

void ZelkMain::showTestSignals()
{
    if (!m_testSignalForm)
        m_testSignalForm = new TestSignalForm(m_engine, m_prompts, this);
    // Showing a visible widget does nothing, so a form that is already open has to be refreshed
    // explicitly.
    if (m_testSignalForm->isVisible())
        m_testSignalForm->refresh();
    m_testSignalForm->show();
    m_testSignalForm->raise();
    m_testSignalForm->activateWindow();
}

void ZelkMain::buildControls()
{
    // The arrangement lives in one widget that scrolls as a whole where the
    // screen is too small for it.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("MainContent"));

    // Built in reading order, which is the keyboard's order too.
    QVBoxLayout* runColumn = buildRunColumn(content);
    // Stretch factors 3, 2 and 3 share the height: of 800 pixels the frames get about 300, 200 and
    // 300, unless a frame's minimum needs more.
    auto* frames = new QVBoxLayout;
    frames->addWidget(buildSpecificationFrame(content), 3);
    frames->addWidget(buildMappingFrame(content), 2);
    frames->addWidget(buildLogsFrame(content), 3);
    auto* window = new QHBoxLayout(content);
    window->addLayout(runColumn);
    window->addLayout(frames, 1);

    m_content = new QScrollArea(this);
    m_content->setObjectName(QStringLiteral("MainScrollArea"));
    m_content->setAccessibleName(QStringLiteral("ZELK Main"));
    m_content->setFrameShape(QFrame::NoFrame);
    // The content follows the window's size and scrolls only when the window falls below the
    // content's minimum size.
    m_content->setWidgetResizable(true);
    // The scroll area takes ownership of content, which was created without a parent. Its layout
    // is already in place, as setWidget needs for the contents to show.
    m_content->setWidget(content);
    setCentralWidget(m_content);

    // The lists are named by their captions.
    for (QLabel* caption : {Label2, Label6, Label3, Label8, Label7, Label4, Label5})
        caption->buddy()->setAccessibleName(caption->text());
    describeButtons();

    UpdateInfoTimer = new QTimer(this);
    UpdateInfoTimer->setObjectName(QStringLiteral("UpdateInfoTimer"));
    UpdateInfoTimer->setInterval(MonitorIntervalMs);
}

// The buttons are children of content at once, but the returned layout has no parent yet;
// buildControls gives it one by adding it to the window's layout.
QVBoxLayout* ZelkMain::buildRunColumn(QWidget* content)
{
    StartBtn = makeButton(content, "StartBtn", QStringLiteral("Start"));
    StopBtn = makeButton(content, "StopBtn", QStringLiteral("Stop"));
    IsReadyBtn = makeButton(content, "IsReadyBtn", QStringLiteral("Is Ready"));
    RequestIOUpdateBtn = makeButton(content, "RequestIOUpdateBtn", QStringLiteral("Update IO"));
    UpdateMethodBtn = makeButton(content, "UpdateMethodBtn", QStringLiteral("IO Method"));
    auto* runColumn = new QVBoxLayout;
    for (QPushButton* button : {StartBtn, StopBtn, IsReadyBtn, RequestIOUpdateBtn, UpdateMethodBtn})
        runColumn->addWidget(button);
    runColumn->addStretch(1);
    return runColumn;
}

// Plant, settings and physical ports.
QGroupBox* ZelkMain::buildSpecificationFrame(QWidget* content)
{
    Frame2 = makeFrame(content, "Frame2", QStringLiteral("Specification"));
    SetPlantSSBtn = makeButton(Frame2, "SetPlantSSBtn", QStringLiteral("Set Plant State Space"));
    SetPlantZPK = makeButton(Frame2, "SetPlantZPK", QStringLiteral("Set ZPK"));
    SetPlantZPKMatrixBtn = makeButton(Frame2, "SetPlantZPKMatrixBtn", QStringLiteral("Set ZPK Matrix"));
    SetPlantTFBtn = makeButton(Frame2, "SetPlantTFBtn", QStringLiteral("Set Plant TF"));
    SetPlantTfMatrixBtn = makeButton(Frame2, "SetPlantTfMatrixBtn", QStringLiteral("Set TF Matrix"));
    NonlinearBtn = makeButton(Frame2, "NonlinearBtn", QStringLiteral("Set Nonlinear"));
    SetInitialConditionsBtn = makeButton(Frame2, "SetInitialConditionsBtn", QStringLiteral("Set Init. Cond"));
    SetDMethod = makeButton(Frame2, "SetDMethod", QStringLiteral("Discretization"));
    auto* dialogButtons = new QGridLayout;
    dialogButtons->addWidget(SetPlantSSBtn, 0, 0, 1, 2);
    dialogButtons->addWidget(SetPlantZPK, 1, 0);
    dialogButtons->addWidget(SetPlantZPKMatrixBtn, 1, 1);
    dialogButtons->addWidget(SetPlantTFBtn, 2, 0);
    dialogButtons->addWidget(SetPlantTfMatrixBtn, 2, 1);
    dialogButtons->addWidget(NonlinearBtn, 3, 0);
    dialogButtons->addWidget(SetInitialConditionsBtn, 3, 1);
    dialogButtons->addWidget(SetDMethod, 4, 0);
    // Row 5 holds no button; as the only row with a stretch it absorbs spare height and keeps rows
    // 0 to 4 compact.
    dialogButtons->setRowStretch(5, 1);

    Label2 = makeLabel(Frame2, "Label2", QStringLiteral("Plant Specification"));
    PlantSpecList = makeList(Frame2, "PlantSpecList");
    LoadPlantBtn = makeButton(Frame2, "LoadPlantBtn", QStringLiteral("Load"));
    SavePlantBtn = makeButton(Frame2, "SavePlantBtn", QStringLiteral("Save"));
    ClearPlantBtn = makeButton(Frame2, "ClearPlantBtn", QStringLiteral("Clear"));
    auto* plantColumn = captioned(Label2, PlantSpecList, 1);
    auto* plantButtons = new QHBoxLayout;
    for (QPushButton* button : {LoadPlantBtn, SavePlantBtn, ClearPlantBtn})
        plantButtons->addWidget(button);
    plantColumn->addLayout(plantButtons);

    Label6 = makeLabel(Frame2, "Label6", QStringLiteral("Physical Ports"));
    PhyPortList = makeList(Frame2, "PhyPortList");
    GetPhyPortsBtn = makeButton(Frame2, "GetPhyPortsBtn", QStringLiteral("Get Phy Ports"));
    SchedPhyPortsBtn = makeButton(Frame2, "SchedPhyPortsBtn", QStringLiteral("Sched Update"));
    auto* portColumn = captioned(Label6, PhyPortList, 1);
    auto* portButtons = new QHBoxLayout;
    portButtons->addWidget(GetPhyPortsBtn);
    portButtons->addWidget(SchedPhyPortsBtn);
    portColumn->addLayout(portButtons);

    // Given Frame2 as parent, the layout is installed on the frame. The dialog buttons have no
    // stretch; the plant and port columns share the rest 3 to 2, so 500 pixels split into about
    // 300 and 200.
    auto* plantFrame = new QHBoxLayout(Frame2);
    plantFrame->addLayout(dialogButtons);
    plantFrame->addLayout(plantColumn, 3);
    plantFrame->addLayout(portColumn, 2);
    return Frame2;
}

// Pseudo Port Mapping.
QGroupBox* ZelkMain::buildMappingFrame(QWidget* content)
{
    Frame3 = makeFrame(content, "Frame3", QStringLiteral("Pseudo Port Mapping"));
    LoadPortsBtn = makeButton(Frame3, "LoadPortsBtn", QStringLiteral("Load"));
    AddPortBtn = makeButton(Frame3, "AddPortBtn", QStringLiteral("Add New"));
    SavePortsBtn = makeButton(Frame3, "SavePortsBtn", QStringLiteral("Save"));
    RemovePortBtn = makeButton(Frame3, "RemovePortBtn", QStringLiteral("Remove"));
    ClearPortsBtn = makeButton(Frame3, "ClearPortsBtn", QStringLiteral("Clear"));
    auto* mappingButtons = new QGridLayout;
    mappingButtons->addWidget(LoadPortsBtn, 0, 0);
    mappingButtons->addWidget(AddPortBtn, 0, 1);
    mappingButtons->addWidget(SavePortsBtn, 1, 0);
    mappingButtons->addWidget(RemovePortBtn, 1, 1);
    mappingButtons->addWidget(ClearPortsBtn, 2, 0);
    mappingButtons->setRowStretch(3, 1);
    Label3 = makeLabel(Frame3, "Label3", QStringLiteral("Pseudo Ports"));
    PseudoPortList = makeList(Frame3, "PseudoPortList");
    Label8 = makeLabel(Frame3, "Label8", QStringLiteral("Port Info (Click Port Name for Info)"));
    PseudoPortInfoList = makeList(Frame3, "PseudoPortInfoList");
    auto* mapping = new QHBoxLayout(Frame3);
    mapping->addLayout(mappingButtons);
    mapping->addLayout(captioned(Label3, PseudoPortList, 1), 1);
    mapping->addLayout(captioned(Label8, PseudoPortInfoList, 1), 1);
    return Frame3;
}

// Logs and the message monitor.
QGroupBox* ZelkMain::buildLogsFrame(QWidget* content)
{
    Frame1 = makeFrame(content, "Frame1", QStringLiteral("Logs"));
    LogIoBtn = makeButton(Frame1, "LogIoBtn", QStringLiteral("Log Io"));
    StopIoLogBtn = makeButton(Frame1, "StopIoLogBtn", QStringLiteral("Stop Io Log"));
    LogInfoBtn = makeButton(Frame1, "LogInfoBtn", QStringLiteral("Log Info"));
    StopInfoLogBtn = makeButton(Frame1, "StopInfoLogBtn", QStringLiteral("Stop Info"));
    LogCriticalBtn = makeButton(Frame1, "LogCriticalBtn", QStringLiteral("Log Critical"));
    StopCriticalLogBtn = makeButton(Frame1, "StopCriticalLogBtn", QStringLiteral("Stop Critical"));
    auto* logButtons = new QVBoxLayout;
    for (QPushButton* button : {LogIoBtn, StopIoLogBtn, LogInfoBtn, StopInfoLogBtn, LogCriticalBtn, StopCriticalLogBtn})
        logButtons->addWidget(button);
    logButtons->addStretch(1);
    Label7 = makeLabel(Frame1, "Label7", QStringLiteral("Info Messages"));
    InfoMsgList = makeList(Frame1, "InfoMsgList");
    Label4 = makeLabel(Frame1, "Label4", QStringLiteral("Critical Messages"));
    CriticalMsgList = makeList(Frame1, "CriticalMsgList");
    auto* messages = captioned(Label7, InfoMsgList, 1);
    messages->addLayout(captioned(Label4, CriticalMsgList, 1), 1);
    Label5 = makeLabel(Frame1, "Label5", QStringLiteral("IO"));
    IoUpdateList = makeList(Frame1, "IoUpdateList");
    auto* logs = new QHBoxLayout(Frame1);
    logs->addLayout(logButtons);
    logs->addLayout(messages, 3);
    logs->addLayout(captioned(Label5, IoUpdateList, 1), 2);
    return Frame1;
}

// Gives each button in the table the same text as tooltip and accessible description. A new button
// needs a row here, or it gets neither from this method.
void ZelkMain::describeButtons()
{
    static const ButtonHelp help[] = {
        {&ZelkMain::StartBtn, "Start the run"},
        {&ZelkMain::StopBtn, "Stop the run"},
        {&ZelkMain::IsReadyBtn, "Ask the engine whether it is ready to run"},
        {&ZelkMain::RequestIOUpdateBtn, "Ask the engine for one IO update"},
        {&ZelkMain::UpdateMethodBtn, "Choose how plant inputs and outputs are exchanged"},
        {&ZelkMain::SetPlantSSBtn, "Enter the plant as a state-space model"},
        {&ZelkMain::SetPlantZPK, "Enter the plant as one zero-pole-gain model"},
        {&ZelkMain::SetPlantZPKMatrixBtn, "Enter the plant as a matrix of zero-pole-gain models"},
        {&ZelkMain::SetPlantTFBtn, "Enter the plant as one transfer function"},
        {&ZelkMain::SetPlantTfMatrixBtn, "Enter the plant as a matrix of transfer functions"},
        {&ZelkMain::NonlinearBtn, "Enter the plant as polynomial state and output equations"},
        {&ZelkMain::SetInitialConditionsBtn, "Set the plant's initial state"},
        {&ZelkMain::SetDMethod, "Choose how the plant is discretized"},
        {&ZelkMain::LoadPlantBtn, "Load the plant from a file"},
        {&ZelkMain::SavePlantBtn, "Save the plant to a file"},
        {&ZelkMain::ClearPlantBtn, "Clear the plant"},
        {&ZelkMain::GetPhyPortsBtn, "List the physical ports of the data-acquisition device"},
        {&ZelkMain::SchedPhyPortsBtn, "Set how often a physical port is updated"},
        {&ZelkMain::LoadPortsBtn, "Load the pseudo-port mapping from a file"},
        {&ZelkMain::AddPortBtn, "Add a pseudo port tied to a physical port"},
        {&ZelkMain::SavePortsBtn, "Save the pseudo-port mapping to a file"},
        {&ZelkMain::RemovePortBtn, "Remove the selected pseudo port"},
        {&ZelkMain::ClearPortsBtn, "Remove all pseudo ports"},
        {&ZelkMain::LogIoBtn, "Log every IO update to a file"},
        {&ZelkMain::StopIoLogBtn, "Stop logging IO updates"},
        {&ZelkMain::LogInfoBtn, "Log info messages to a file"},
        {&ZelkMain::StopInfoLogBtn, "Stop logging info messages"},
        {&ZelkMain::LogCriticalBtn, "Log critical messages to a file"},
        {&ZelkMain::StopCriticalLogBtn, "Stop logging critical messages"},
    };
    for (const ButtonHelp& entry : help) {
        QPushButton* button = this->*entry.button;
        button->setToolTip(QLatin1String(entry.text));
        button->setAccessibleDescription(QLatin1String(entry.text));
    }
}

void ZelkMain::buildMenus()
{
    // Each entry is one more way to the handler its button runs.
    struct Entry {
        // A null name marks a separator; the other fields are then ignored. Otherwise the name
        // becomes the action's object name.
        const char* name;
        const char* text;
        QKeySequence keys;
        void (ZelkMain::*handler)();
    };
    const auto addMenu = [this](const char* name, const QString& title, std::initializer_list<Entry> entries) {
        QMenu* menu = menuBar()->addMenu(title);
        menu->setObjectName(QLatin1String(name));
        for (const Entry& entry : entries) {
            if (!entry.name) {
                menu->addSeparator();
                continue;
            }
            // Some captions contain the character …, which is several bytes in UTF-8; read as
            // Latin-1 it would come out as separate wrong characters. The object names are plain
            // ASCII, so QLatin1String does for them.
            QAction* action = menu->addAction(QString::fromUtf8(entry.text));
            action->setObjectName(QLatin1String(entry.name));
            // An empty sequence, written {} in the tables, leaves the action without a shortcut.
            action->setShortcut(entry.keys);
            // triggered carries a checked flag, which the handlers do not take; Qt drops surplus
            // signal arguments, so the same handler serves button and menu.
            connect(action, &QAction::triggered, this, entry.handler);
        }
    };
    menuBar()->setObjectName(QStringLiteral("MainMenuBar"));
    addMenu("FileMenu", QStringLiteral("&File"),
            {{"LoadPlantAction", "&Load Plant…", QKeySequence(Qt::CTRL | Qt::Key_O), &ZelkMain::onFileAction<LoadPlant>},
             {"SavePlantAction", "&Save Plant…", QKeySequence(Qt::CTRL | Qt::Key_S), &ZelkMain::onFileAction<SavePlant>},
             {"LoadPortsAction", "Load &Port Map…", {}, &ZelkMain::onFileAction<LoadPorts>},
             {"SavePortsAction", "Save Port &Map…", {}, &ZelkMain::onFileAction<SavePorts>},
             {nullptr, nullptr, {}, nullptr},
             {"QuitAction", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), &ZelkMain::onQuit}});
    // Mnemonics differ within a menu: Start takes S, so Stop is reached with T. Two entries with
    // the same letter would make the key ambiguous.
    addMenu("RunMenu", QStringLiteral("&Run"),
            {{"StartAction", "&Start", QKeySequence(Qt::Key_F5), &ZelkMain::onStart},
             {"StopAction", "S&top", QKeySequence(Qt::SHIFT | Qt::Key_F5), &ZelkMain::onStop},
             {"IsReadyAction", "Is &Ready", {}, &ZelkMain::onIsReady},
             {"UpdateIOAction", "&Update IO", {}, &ZelkMain::onRequestIOUpdate}});
    addMenu("ViewMenu", QStringLiteral("&View"),
            {{"IoTrendAction", "IO &Trend", QKeySequence(Qt::CTRL | Qt::Key_T), &ZelkMain::showIoTrend},
             {"TestSignalsAction", "Test &Signals", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
              &ZelkMain::showTestSignals}});
    addMenu("HelpMenu", QStringLiteral("&Help"),
            {{"GettingStartedAction", "&Getting Started", QKeySequence(Qt::Key_F1), &ZelkMain::onGettingStarted},
             {"AboutAction", "&About", {}, &ZelkMain::onAbout}});
}

void ZelkMain::buildStatusLine()
{
    // Labels, not transient messages: a screen reader reads their text and
    // hears it change.
    const auto addLabel = [this](QLabel*& label, const char* name, const char* description, int stretch) {
        label = new QLabel(statusBar());
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setAccessibleDescription(QLatin1String(description));
        // The window may be narrower than the texts: they are cut, the
        // window is not widened.
        label->setMinimumWidth(1);
        statusBar()->addWidget(label, stretch);
    };
    statusBar()->setObjectName(QStringLiteral("RunStatusBar"));
    statusBar()->setSizeGripEnabled(true);
    addLabel(m_runStateLabel, "RunStateLbl", "Run state", 2);
    addLabel(m_criticalLabel, "CriticalCountLbl", "Critical messages since the last start", 2);
    addLabel(m_logsLabel, "LogsAskedLbl", "Logs asked for", 3);
    // Comes last, because showStatus writes to all three labels; it fills them with the texts of a
    // run not yet started.
    showStatus();
}

// Brings the labels in line with m_status. A change of m_status does not redraw them by itself:
// the code that makes it must call this afterwards, as onStart and onStop do.
void ZelkMain::showStatus()
{
    // Only a changed text is set, so a screen reader hears changes only.
    const auto show = [](QLabel* label, const QString& text) {
        if (label->text() != text)
            label->setText(text);
    };
    show(m_runStateLabel, m_status.runText());
    show(m_criticalLabel, m_status.criticalText());
    show(m_logsLabel, m_status.logsText());
    // Set unconditionally: a file name can change while the visible text, which lists only log
    // names, stays the same.
    m_logsLabel->setToolTip(m_status.logsDetail());
}

void ZelkMain::fitTo(const QRect& available, const QRect& screen)
{
    // boundedTo takes the smaller value for width and height separately: with 1900 by 700 left
    // after the subtraction, 1100 by 760 becomes 1100 by 700. Here room for the frame's borders is
    // taken off the width only.
    resize(WantedSize.boundedTo(roomForWindow(available, screen) - QSize(FrameBordersRoom, 0)));
}

// Runs once, after buildControls; a second run would connect each button twice, and one click
// would then run its handler twice.
void ZelkMain::connectControls()
{
    connect(StartBtn, &QPushButton::clicked, this, &ZelkMain::onStart);
    connect(StopBtn, &QPushButton::clicked, this, &ZelkMain::onStop);
    connect(IsReadyBtn, &QPushButton::clicked, this, &ZelkMain::onIsReady);
    connect(RequestIOUpdateBtn, &QPushButton::clicked, this, &ZelkMain::onRequestIOUpdate);
    connect(UpdateMethodBtn, &QPushButton::clicked, this, &ZelkMain::onUpdateMethod);

    connect(SetPlantSSBtn, &QPushButton::clicked, this, &ZelkMain::onSetPlantStateSpace);
    connect(SetPlantTFBtn, &QPushButton::clicked, this, &ZelkMain::onSetPlantTF);
    connect(SetPlantZPK, &QPushButton::clicked, this, &ZelkMain::onSetPlantZPK);
    connect(SetPlantTfMatrixBtn, &QPushButton::clicked, this, &ZelkMain::onSetPlantTFMatrix);
    connect(SetPlantZPKMatrixBtn, &QPushButton::clicked, this, &ZelkMain::onSetPlantZPKMatrix);
    connect(NonlinearBtn, &QPushButton::clicked, this, &ZelkMain::onSetNonlinear);
    connect(SetInitialConditionsBtn, &QPushButton::clicked, this, &ZelkMain::onSetInitialConditions);
    connect(SetDMethod, &QPushButton::clicked, this, &ZelkMain::onSetDMethod);
    connect(AddPortBtn, &QPushButton::clicked, this, &ZelkMain::onAddPort);
    connect(SchedPhyPortsBtn, &QPushButton::clicked, this, &ZelkMain::onSchedPhyPorts);

    connect(UpdateInfoTimer, &QTimer::timeout, this, &ZelkMain::onUpdateInfoTimer);
    connectViews();
}

// ---- run controls: the engine decides what a press means ----------------

void ZelkMain::onStart()
{
    // No result of the call is used, so the status records only that a start was asked for; it
    // turns to "Running" when a snapshot is reported to m_status.
    m_engine.CallStartExecution();
    m_status.startRequested();
    showStatus();
}

void ZelkMain::onStop()
{
    // The critical count is kept after a stop; only the next start clears it.
    m_engine.CallStopExecution();
    m_status.stopRequested();
    showStatus();
}

void ZelkMain::onRequestIOUpdate() { m_engine.CallRequestIOUpdate(); }

void ZelkMain::onIsReady()
{
    if (m_engine.CallIsReadyForExecution())
        m_prompts.showNotice(QStringLiteral("Ready For Execution"));
    else
        m_prompts.showRefusal(QStringLiteral("Not Ready For Execution"), BoxStyle::Notice);
}

void ZelkMain::endProgram()
{
    if (m_ended)
        return;
    // Set before the engine calls, so a close that arrives while they run returns at once and
    // CallTerminate is not repeated.
    m_ended = true;
    // The timer goes first, so no tick can use the engine after it has been terminated; the run is
    // stopped before the engine is shut down.
    UpdateInfoTimer->stop();
    m_engine.CallStopExecution();
    m_engine.CallTerminate();
}

// Every close is accepted without a question. Quit goes through close() too, so both ways end the
// engine here.
void ZelkMain::closeEvent(QCloseEvent* event)
{
    endProgram();
    event->accept();
}

// File > Quit: as the window's close box.
void ZelkMain::onQuit() { close(); }

// ---- help ----------------------------------------------------------------------

void ZelkMain::onGettingStarted()
{
    if (!m_gettingStarted)
        m_gettingStarted = new GettingStartedForm(this);
    m_gettingStarted->show();
    m_gettingStarted->raise();
    m_gettingStarted->activateWindow();
}

void ZelkMain::onAbout()
{
    const QString library = m_engineLibraryPath.isEmpty() ? QStringLiteral("(not known)") : m_engineLibraryPath;
    // ZELK_VERSION must be a string literal for QStringLiteral. Both values go in with one arg
    // call, so a percent sign in the path is not taken for a placeholder.
    m_prompts.showNotice(QStringLiteral("ZELK %1\nEngine library: %2").arg(QStringLiteral(ZELK_VERSION), library));
}

// ---- dialogs ------------------------------------------------------------------

template <typename Form>
Form& ZelkMain::showForm(Form*& slot)
{
    // slot is a reference to the window's member pointer, so the new form is remembered there. As
    // its parent, the window deletes it; later calls run the same object, with whatever state it
    // has kept.
    if (!slot)
        slot = new Form(m_engine, m_prompts, this);
    // By default this returns only when the dialog is closed, so callers can read the form's
    // result straight away.
    m_runDialog(*slot);
    return *slot;
}

// Shared by the plant dialogs, whose forms all offer GetSuccess. The form's type is deduced from
// the slot, so a new plant dialog needs only a member pointer and a one-line handler besides its
// button and connection.
template <typename Form>
void ZelkMain::runPlantForm(Form*& slot)
{
    if (showForm(slot).GetSuccess())
        UpdatePlantSpecList();
}

void ZelkMain::onSetPlantStateSpace() { runPlantForm(m_stateSpaceForm); }
void ZelkMain::onSetPlantTF() { runPlantForm(m_numDenomForm); }
void ZelkMain::onSetPlantZPK() { runPlantForm(m_zpkForm); }
void ZelkMain::onSetPlantTFMatrix() { runPlantForm(m_numDenomMatrix); }
void ZelkMain::onSetPlantZPKMatrix() { runPlantForm(m_zpkMatrixForm); }
void ZelkMain::onSetNonlinear() { runPlantForm(m_nonlinearForm); }

// The three setting dialogs report their own failures.
void ZelkMain::onSetInitialConditions() { showForm(m_initialCondForm); }
void ZelkMain::onSetDMethod() { showForm(m_setDMethodForm); }
void ZelkMain::onUpdateMethod() { showForm(m_ioUpdateForm); }

void ZelkMain::onSchedPhyPorts()
{
    if (showForm(m_schedulePortForm).GetSuccess())
        UpdatePhyPortList();
}

void ZelkMain::onAddPort()
{
    const PseudoPortForm& form = showForm(m_pseudoPortForm);
    // Success here means that the form has a port to offer, not that the engine has it; that takes
    // the CallAddPort below.
    if (!form.GetSuccess())
        return;
    // A copy of the form's port, because CallAddPort takes a pointer: the engine is handed this
    // local rather than the form's own record.
    PseudoPortSpec port = form.GetPort();
    // The list is redrawn only when the engine accepts the port; on refusal the user is told and
    // the dialog is not reopened.
    if (m_engine.CallAddPort(&port))
        UpdatePseudoPortList();
    else
        m_prompts.showRefusal(QStringLiteral("Error Adding Port"));
}

// The views, the file actions and the monitor live in zelk_main_views.cpp.

} // namespace zelk
