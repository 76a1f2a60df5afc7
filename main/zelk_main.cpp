#include "main/zelk_main.h"

#include "ui/controls.h"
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

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zelk {
namespace {

constexpr int MonitorIntervalMs = 250;

} // namespace

ZelkMain::ZelkMain(IEngine& engine, IPrompts& prompts, QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
    , m_prompts(prompts)
    , m_runDialog([](QDialog& dialog) { dialog.exec(); })
{
    setObjectName(QStringLiteral("ZELK_Main"));
    setWindowTitle(QStringLiteral("ZELK Main"));
    buildControls();
    connectControls();

    // Start-up, before the first showing.
    m_engine.InitDll();
    // File names are passed to the engine as typed: relative ones resolve
    // in the program's folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    InfoMsgCount = 0;
    CriticalMsgCount = 0;
    RemovePortBtn->setEnabled(false);

    UpdateInfoTimer->start(MonitorIntervalMs);
}

ZelkMain::~ZelkMain() = default;

void ZelkMain::buildControls()
{
    // Run column.
    StartBtn = makeButton(this, "StartBtn", QStringLiteral("Start"));
    StopBtn = makeButton(this, "StopBtn", QStringLiteral("Stop"));
    IsReadyBtn = makeButton(this, "IsReadyBtn", QStringLiteral("Is Ready"));
    RequestIOUpdateBtn = makeButton(this, "RequestIOUpdateBtn", QStringLiteral("Update IO"));
    UpdateMethodBtn = makeButton(this, "UpdateMethodBtn", QStringLiteral("IO Method"));
    auto* runColumn = new QVBoxLayout;
    for (QPushButton* button : {StartBtn, StopBtn, IsReadyBtn, RequestIOUpdateBtn, UpdateMethodBtn})
        runColumn->addWidget(button);
    runColumn->addStretch(1);

    // Plant, settings and physical ports.
    Frame2 = makeFrame(this, "Frame2", QStringLiteral("Specification"));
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

    auto* plantFrame = new QHBoxLayout(Frame2);
    plantFrame->addLayout(dialogButtons);
    plantFrame->addLayout(plantColumn, 3);
    plantFrame->addLayout(portColumn, 2);

    // Pseudo Port Mapping.
    Frame3 = makeFrame(this, "Frame3", QStringLiteral("Pseudo Port Mapping"));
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

    // Logs.
    Frame1 = makeFrame(this, "Frame1", QStringLiteral("Logs"));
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

    auto* frames = new QVBoxLayout;
    frames->addWidget(Frame2, 3);
    frames->addWidget(Frame3, 2);
    frames->addWidget(Frame1, 3);
    auto* window = new QHBoxLayout(this);
    window->addLayout(runColumn);
    window->addLayout(frames, 1);

    UpdateInfoTimer = new QTimer(this);
    UpdateInfoTimer->setObjectName(QStringLiteral("UpdateInfoTimer"));
    UpdateInfoTimer->setInterval(MonitorIntervalMs);

    resize(1100, 760);
}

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

void ZelkMain::onStart() { m_engine.CallStartExecution(); }
void ZelkMain::onStop() { m_engine.CallStopExecution(); }
void ZelkMain::onRequestIOUpdate() { m_engine.CallRequestIOUpdate(); }

void ZelkMain::onIsReady()
{
    m_prompts.showNotice(m_engine.CallIsReadyForExecution() ? QStringLiteral("Ready For Execution")
                                                            : QStringLiteral("Not Ready For Execution"));
}

void ZelkMain::endProgram()
{
    if (m_ended)
        return;
    m_ended = true;
    UpdateInfoTimer->stop();
    m_engine.CallStopExecution();
    m_engine.CallTerminate();
}

void ZelkMain::closeEvent(QCloseEvent* event)
{
    endProgram();
    event->accept();
}

// ---- dialogs ------------------------------------------------------------------

template <typename Form>
Form& ZelkMain::showForm(Form*& slot)
{
    if (!slot)
        slot = new Form(m_engine, m_prompts, this);
    m_runDialog(*slot);
    return *slot;
}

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
    if (!form.GetSuccess())
        return;
    PseudoPortSpec port{};
    port.Name = form.GetName();
    port.PhyPortName = form.GetPhyPortName();
    port.IsBinary = form.GetIsBinary() ? 1 : 0;
    port.IsInput = form.GetIsInput() ? 1 : 0;
    // Only the pair of the port's kind is filled; the other stays zero.
    if (port.IsBinary) {
        port.BinaryMax = form.GetBinaryMax();
        port.BinaryMin = form.GetBinaryMin();
    } else {
        port.AnalogMax = form.GetAnalogMax();
        port.AnalogMin = form.GetAnalogMin();
    }
    if (m_engine.CallAddPort(&port))
        UpdatePseudoPortList();
    else
        m_prompts.showError(QStringLiteral("Error Adding Port"));
}

// The views live in views.cpp.

} // namespace zelk
