// ZELK_Main: the start-up window. Initialises the engine, carries the run
// controls, opens every dialog and hosts the four views (plant summary,
// physical ports, pseudo-port mapping, message monitor).
//
// Each dialog is created on its first showing and then only hidden and
// shown again, so its record and controls persist between showings.
//
// Around the arrangement of controls, which stays as it is: a menu bar and
// shortcuts that run the very handlers of the buttons, a status line of
// what the panel knows of the run, and a scroll area, so a window that fits
// a small screen still reaches every control.
#pragma once

#include "engine/iengine.h"
#include "main/run_status.h"
#include "ui/prompts.h"
#include "abi/records.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>

class QAction;
class QDialog;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace zelk {

class StateSpaceForm;
class NumDenomForm;
class ZPKForm;
class NumDenomMatrix;
class ZpkMatrixForm;
class NonlinearForm;
class PseudoPortForm;
class InitialCondForm;
class SetDMethodForm;
class IOUpdateForm;
class SchedulePortForm;
class GettingStartedForm;
class IoTrendForm;
class TrendFeed;
class TestSignalForm;

class ZelkMain : public QMainWindow {
    Q_OBJECT
public:
    // Shows a dialog modally, owned by this window, and returns when the
    // dialog has hidden itself. Tests replace it to drive the real dialog.
    using DialogRunner = std::function<void(QDialog& dialog)>;

    ZelkMain(IEngine& engine, IPrompts& prompts, QWidget* parent = nullptr);
    ~ZelkMain() override;

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    // The end of the program: CallStopExecution, then CallTerminate; once.
    void endProgram();

    std::int16_t infoMsgCount() const { return InfoMsgCount; }
    std::int16_t criticalMsgCount() const { return CriticalMsgCount; }
    const PseudoPortTable& portTable() const { return PortTable; }

    // One tick of the monitor; UpdateInfoTimer calls it every 250 ms.
    void onUpdateInfoTimer();

    // Named in Help > About.
    void setEngineLibraryPath(const QString& path) { m_engineLibraryPath = path; }

    // Sizes the window to open within `available`, the screen's room for
    // windows; `screen` is the whole screen, which tells whether the
    // platform already kept a desktop panel out of `available`.
    void fitTo(const QRect& available, const QRect& screen);

    // The window "IO Trend", null until first shown.
    IoTrendForm* ioTrendForm() const { return m_ioTrendForm; }
    // The window "Test Signals", null until first shown.
    TestSignalForm* testSignalForm() const { return m_testSignalForm; }

public Q_SLOTS:
    // Opens the window "IO Trend", created at the first call and from then
    // on fed until the program ends; later calls show it again.
    void showIoTrend();
    // Opens the window "Test Signals", created at the first call; later
    // calls show it again, reading anew what the engine holds.
    void showTestSignals();

Q_SIGNALS:
    // The monitor's IO step fetched `snapshot` (after the list shows it).
    void ioSnapshotFetched(const zelk::IoSnapshot& snapshot);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls, one builder a frame; each returns what it built.
    void buildControls();
    QVBoxLayout* buildRunColumn(QWidget* content);
    QGroupBox* buildSpecificationFrame(QWidget* content);
    QGroupBox* buildMappingFrame(QWidget* content);
    QGroupBox* buildLogsFrame(QWidget* content);
    void describeButtons();
    void buildMenus();
    void buildStatusLine();
    void connectControls();
    void connectViews();
    void showStatus();
    void onAbout();
    void onGettingStarted();
    void onQuit();

    // Run controls.
    void onStart();
    void onStop();
    void onIsReady();
    void onRequestIOUpdate();

    // Dialog buttons.
    void onSetPlantStateSpace();
    void onSetPlantTF();
    void onSetPlantZPK();
    void onSetPlantTFMatrix();
    void onSetPlantZPKMatrix();
    void onSetNonlinear();
    void onSetInitialConditions();
    void onSetDMethod();
    void onUpdateMethod();
    void onAddPort();
    void onSchedPhyPorts();
    template <typename Form>
    Form& showForm(Form*& slot);
    template <typename Form>
    void runPlantForm(Form*& slot);

    // Views.
    void UpdatePlantSpecList();
    void UpdatePhyPortList();
    void UpdatePseudoPortList();
    void onClearPlant();
    void onPseudoPortListClick();
    void onRemovePort();
    void onClearPorts();
    enum FileActionId { LoadPlant, SavePlant, LoadPorts, SavePorts, FileActionCount };
    struct FileAction;
    static const FileAction FileActions[FileActionCount];
    void runFileAction(FileActionId id);
    // The menu's way into the same procedure.
    template <FileActionId Id>
    void onFileAction() { runFileAction(Id); }
    void onPortsLoaded();
    struct MessageQueue;
    void drainMessages(const MessageQueue& queue, LogMessage& buffer);
    void onCriticalMessages(int fetched, const LogMessage& newest);
    struct LogSwitch;
    void onStartLog(const LogSwitch& log);
    void onStopLog(const LogSwitch& log);

    IEngine& m_engine;
    IPrompts& m_prompts;
    DialogRunner m_runDialog;
    bool m_ended = false;

    std::int16_t InfoMsgCount = 0;
    std::int16_t CriticalMsgCount = 0;
    PseudoPortTable PortTable{};

    RunStatus m_status;
    QString m_engineLibraryPath;
    QScrollArea* m_content = nullptr;
    QLabel* m_runStateLabel = nullptr;
    QLabel* m_criticalLabel = nullptr;
    QLabel* m_logsLabel = nullptr;
    GettingStartedForm* m_gettingStarted = nullptr;

    // Run column.
    QPushButton* StartBtn = nullptr;
    QPushButton* StopBtn = nullptr;
    QPushButton* IsReadyBtn = nullptr;
    QPushButton* RequestIOUpdateBtn = nullptr;
    QPushButton* UpdateMethodBtn = nullptr;
    // Plant, settings and physical ports.
    QGroupBox* Frame2 = nullptr;
    QPushButton* SetPlantSSBtn = nullptr;
    QPushButton* SetPlantZPK = nullptr;
    QPushButton* SetPlantZPKMatrixBtn = nullptr;
    QPushButton* SetPlantTFBtn = nullptr;
    QPushButton* SetPlantTfMatrixBtn = nullptr;
    QPushButton* NonlinearBtn = nullptr;
    QPushButton* SetInitialConditionsBtn = nullptr;
    QPushButton* SetDMethod = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* PlantSpecList = nullptr;
    QPushButton* LoadPlantBtn = nullptr;
    QPushButton* SavePlantBtn = nullptr;
    QPushButton* ClearPlantBtn = nullptr;
    QLabel* Label6 = nullptr;
    QListWidget* PhyPortList = nullptr;
    QPushButton* GetPhyPortsBtn = nullptr;
    QPushButton* SchedPhyPortsBtn = nullptr;
    // Pseudo Port Mapping.
    QGroupBox* Frame3 = nullptr;
    QPushButton* LoadPortsBtn = nullptr;
    QPushButton* AddPortBtn = nullptr;
    QPushButton* SavePortsBtn = nullptr;
    QPushButton* RemovePortBtn = nullptr;
    QPushButton* ClearPortsBtn = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* PseudoPortList = nullptr;
    QLabel* Label8 = nullptr;
    QListWidget* PseudoPortInfoList = nullptr;
    // Logs.
    QGroupBox* Frame1 = nullptr;
    QPushButton* LogIoBtn = nullptr;
    QPushButton* StopIoLogBtn = nullptr;
    QPushButton* LogInfoBtn = nullptr;
    QPushButton* StopInfoLogBtn = nullptr;
    QPushButton* LogCriticalBtn = nullptr;
    QPushButton* StopCriticalLogBtn = nullptr;
    QLabel* Label7 = nullptr;
    QListWidget* InfoMsgList = nullptr;
    QLabel* Label4 = nullptr;
    QListWidget* CriticalMsgList = nullptr;
    QLabel* Label5 = nullptr;
    QListWidget* IoUpdateList = nullptr;
    QTimer* UpdateInfoTimer = nullptr;

    // Dialogs, created on first showing.
    StateSpaceForm* m_stateSpaceForm = nullptr;
    NumDenomForm* m_numDenomForm = nullptr;
    ZPKForm* m_zpkForm = nullptr;
    NumDenomMatrix* m_numDenomMatrix = nullptr;
    ZpkMatrixForm* m_zpkMatrixForm = nullptr;
    NonlinearForm* m_nonlinearForm = nullptr;
    PseudoPortForm* m_pseudoPortForm = nullptr;
    InitialCondForm* m_initialCondForm = nullptr;
    SetDMethodForm* m_setDMethodForm = nullptr;
    IOUpdateForm* m_ioUpdateForm = nullptr;
    SchedulePortForm* m_schedulePortForm = nullptr;
    IoTrendForm* m_ioTrendForm = nullptr;
    TrendFeed* m_trendFeed = nullptr;
    TestSignalForm* m_testSignalForm = nullptr;
};

} // namespace zelk
