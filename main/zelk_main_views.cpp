// The four views of ZELK_Main: plant summary, physical ports, pseudo-port
// mapping and the message monitor with its logging buttons. What they show
// is rendered by render.h; here the engine is asked and the lists are set.
#include "main/zelk_main.h"

#include "engine/fixed_name.h"
#include "main/render.h"
#include "settings/test_signal_form.h"

#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstring>

namespace zelk {
namespace {

// An engine that keeps answering "fetch again" must not hold the window:
// a tick stops draining a queue after this many fetches.
constexpr int MaxFetchesPerTick = 10000;

// A list's new lines reach the screen as one update.
void showLines(QListWidget& list, const QStringList& lines)
{
    list.setUpdatesEnabled(false);
    list.clear();
    list.addItems(lines);
    list.setUpdatesEnabled(true);
}

// File names go to the engine as typed, in the file system's encoding.
QByteArray fileNameBytes(const QString& answer) { return answer.toLocal8Bit(); }

// The last MaxMsgLines messages of one drain, kept as the engine wrote
// them: a drain copies 256 bytes per fetch and makes text of ten at most.
class MessageTail {
public:
    void push(const LogMessage& message)
    {
        m_messages[static_cast<std::size_t>(m_pushed % MaxMsgLines)] = message;
        ++m_pushed;
    }
    QStringList lines() const
    {
        const int kept = std::min(m_pushed, MaxMsgLines);
        QStringList lines;
        lines.reserve(kept);
        for (int i = m_pushed - kept; i < m_pushed; ++i)
            lines << messageText(m_messages[static_cast<std::size_t>(i % MaxMsgLines)]);
        return lines;
    }

private:
    std::array<LogMessage, MaxMsgLines> m_messages{};
    int m_pushed = 0;
};

} // namespace

struct ZelkMain::MessageQueue {
    std::uint8_t (IEngine::*has)();
    std::uint8_t (IEngine::*fetch)(LogMessage*);
    std::int16_t ZelkMain::*count;
    QListWidget* ZelkMain::*list;
    // Told after a drain that fetched something; may be null.
    void (ZelkMain::*arrived)(int fetched, const LogMessage& newest);
};

// The four file actions, one row each: the file-name box, the routine that
// takes the answer as typed, the refusal and what is refreshed after success.
struct ZelkMain::FileAction {
    QPushButton* ZelkMain::*button;
    const char* prompt;
    const char* title;
    const char* preset;
    FileKind fileKind;
    std::uint8_t (IEngine::*routine)(const char*);
    const char* refusal; // followed by the file name
    void (ZelkMain::*refresh)(); // may be null
};

const ZelkMain::FileAction ZelkMain::FileActions[FileActionCount] = {
    {&ZelkMain::LoadPlantBtn, "Enter name of plant file to load", "Load Plant", "File Name?", FileKind::PlantToLoad,
     &IEngine::CallLoadPlant, "Error Loading Plant from file ", &ZelkMain::UpdatePlantSpecList},
    {&ZelkMain::SavePlantBtn, "Enter name of the file to save the plant to", "Save Plant", "File Name?",
     FileKind::PlantToSave, &IEngine::CallSavePlant, "Error Saving Plant To File ", nullptr},
    {&ZelkMain::LoadPortsBtn, "Enter name of port file to load", "Load Port", "File Name?", FileKind::PortMapToLoad,
     &IEngine::CallLoadPorts, "Error Loading Ports from file ", &ZelkMain::onPortsLoaded},
    {&ZelkMain::SavePortsBtn, "Enter name of the file to save the port mapping to", "Save Ports", ".prt",
     FileKind::PortMapToSave, &IEngine::CallSavePorts, "Error Saving Port Mapping To File ", nullptr},
};

struct ZelkMain::LogSwitch {
    QPushButton* ZelkMain::*startButton;
    QPushButton* ZelkMain::*stopButton;
    const char* prompt;
    const char* title;
    const char* preset;
    FileKind fileKind;
    void (IEngine::*enable)(const char*);
    void (IEngine::*disable)();
    RunStatus::Log log;
};

void ZelkMain::connectViews()
{
    connect(ClearPlantBtn, &QPushButton::clicked, this, &ZelkMain::onClearPlant);
    connect(GetPhyPortsBtn, &QPushButton::clicked, this, &ZelkMain::UpdatePhyPortList);

    // A selection changes by mouse or keyboard; a refresh leaves none. A
    // click on the line already selected changes no selection but still
    // shows its details, which a refused removal may have cleared.
    connect(PseudoPortList, &QListWidget::itemSelectionChanged, this, &ZelkMain::onPseudoPortListClick);
    connect(PseudoPortList, &QListWidget::itemClicked, this, &ZelkMain::onPseudoPortListClick);
    connect(RemovePortBtn, &QPushButton::clicked, this, &ZelkMain::onRemovePort);
    connect(ClearPortsBtn, &QPushButton::clicked, this, &ZelkMain::onClearPorts);
    for (int id = 0; id < FileActionCount; ++id)
        connect(this->*FileActions[id].button, &QPushButton::clicked, this,
                [this, id] { runFileAction(FileActionId(id)); });

    static const LogSwitch logs[] = {
        {&ZelkMain::LogInfoBtn, &ZelkMain::StopInfoLogBtn, "Enter name of Info log file", "Log Info", ".txt",
         FileKind::TextLog, &IEngine::CallEnableInfoLogging, &IEngine::CallDisableInfoLogging, RunStatus::Log::Info},
        {&ZelkMain::LogCriticalBtn, &ZelkMain::StopCriticalLogBtn, "Enter name of Critical log file",
         "Log Critical", ".txt", FileKind::TextLog, &IEngine::CallEnableCriticalLogging, &IEngine::CallDisableCriticalLogging,
         RunStatus::Log::Critical},
        {&ZelkMain::LogIoBtn, &ZelkMain::StopIoLogBtn, "Enter name of IO log file", "Log IO", ".csv",
         FileKind::CsvLog, &IEngine::CallEnableIOLogging, &IEngine::CallDisableIOLogging, RunStatus::Log::Io},
    };
    for (const LogSwitch& log : logs) {
        connect(this->*log.startButton, &QPushButton::clicked, this, [this, &log] { onStartLog(log); });
        connect(this->*log.stopButton, &QPushButton::clicked, this, [this, &log] { onStopLog(log); });
    }
}

// ---- plant summary ---------------------------------------------------------

void ZelkMain::UpdatePlantSpecList()
{
    PlantSpecList->clear();
    StateSpacePlant plant{};
    if (!m_engine.CallGetPlant(&plant)) {
        m_prompts.showRefusal(QStringLiteral("Error Getting Plant"));
        return;
    }
    showLines(*PlantSpecList, plantLines(plant));
}

void ZelkMain::onClearPlant()
{
    if (m_engine.CallClearPlant())
        UpdatePlantSpecList();
    else
        m_prompts.showRefusal(QStringLiteral("Error clearing plant"));
}

// ---- physical ports --------------------------------------------------------

void ZelkMain::UpdatePhyPortList()
{
    PhysicalPortInfo info{};
    if (!m_engine.CallGetPhysicalPortInfo(&info)) {
        m_prompts.showRefusal(QStringLiteral("Error Fetching Physical Ports"));
        return;
    }
    showLines(*PhyPortList, physicalPortLines(info));
}

// ---- pseudo-port mapping ---------------------------------------------------

void ZelkMain::UpdatePseudoPortList()
{
    PseudoPortTable buffer = PortTable;
    const bool fetched = m_engine.CallGetPorts(&buffer) != 0;
    // The copy takes the engine's bytes even on failure; the list stays.
    PortTable = buffer;
    if (!fetched) {
        m_prompts.showRefusal(QStringLiteral("Error Fetching Ports"));
        return;
    }
    showLines(*PseudoPortList, pseudoPortNames(PortTable));
}

void ZelkMain::onPseudoPortListClick()
{
    const QList<QListWidgetItem*> selected = PseudoPortList->selectedItems();
    if (selected.isEmpty())
        return;
    const int k = PseudoPortList->row(selected.front());
    PseudoPortInfoList->clear();
    RemovePortBtn->setEnabled(true);
    // After a failed refresh the copy may hold fewer ports than the list.
    if (k < 0 || k >= clampCount(PortTable.PortCount, MaxPorts))
        return;
    showLines(*PseudoPortInfoList, pseudoPortLines(PortTable.Ports[k]));
}

void ZelkMain::onRemovePort()
{
    const QList<QListWidgetItem*> selected = PseudoPortList->selectedItems();
    const QString text = selected.isEmpty() ? QString() : selected.front()->text();
    // The nine-character name with its NUL, and one more NUL so that a
    // nine-character name still ends.
    const FixedName name = toFixedName(text, NameForm::Terminated);
    char portName[NameWidth + 1];
    std::memcpy(portName, name.Bytes, NameWidth);
    portName[NameWidth] = '\0';
    if (!m_engine.CallRemovePort(portName))
        m_prompts.showRefusal(QStringLiteral("Error removing port ") + text);
    PseudoPortInfoList->clear();
    UpdatePseudoPortList();
}

void ZelkMain::onClearPorts()
{
    if (!m_engine.CallClearPorts())
        m_prompts.showRefusal(QStringLiteral("Error clearing ports"));
    UpdatePseudoPortList();
}

// ---- file actions ------------------------------------------------------------

void ZelkMain::runFileAction(FileActionId id)
{
    const FileAction& action = FileActions[id];
    const QString answer = m_prompts.askFileName(QLatin1String(action.prompt), QLatin1String(action.title),
                                                 QLatin1String(action.preset), action.fileKind);
    if (answer.isEmpty())
        return;
    if (!(m_engine.*action.routine)(fileNameBytes(answer).constData()))
        m_prompts.showRefusal(QLatin1String(action.refusal) + answer);
    else if (action.refresh)
        (this->*action.refresh)();
}

// A port map carries the inputs' test signals too: an open Test Signals
// window shows the loaded ones.
void ZelkMain::onPortsLoaded()
{
    UpdatePseudoPortList();
    if (m_testSignalForm && m_testSignalForm->isVisible())
        m_testSignalForm->refresh();
}

// ---- message monitor -------------------------------------------------------

void ZelkMain::onUpdateInfoTimer()
{
    static const MessageQueue queues[] = {
        {&IEngine::CallHasInfoMsgs, &IEngine::CallFetchInfoMsg, &ZelkMain::InfoMsgCount, &ZelkMain::InfoMsgList,
         nullptr},
        {&IEngine::CallHasCriticalMsgs, &IEngine::CallFetchCriticalMsg, &ZelkMain::CriticalMsgCount,
         &ZelkMain::CriticalMsgList, &ZelkMain::onCriticalMessages},
    };
    LogMessage message{};
    IoSnapshot snapshot{};
    for (const MessageQueue& queue : queues)
        drainMessages(queue, message);
    // At most one snapshot a tick; without one the list keeps the last.
    if (m_engine.CallHasIOMsgs()) {
        m_engine.CallFetchIOMsg(&snapshot);
        showLines(*IoUpdateList, ioSnapshotLines(snapshot));
        m_status.snapshotArrived(snapshot.TimeMs);
        showStatus();
        Q_EMIT ioSnapshotFetched(snapshot);
    }
}

// A refusal box open now learns its reason here: the engine queued it as
// it refused, and this is the panel's one way to read it.
void ZelkMain::onCriticalMessages(int fetched, const LogMessage& newest)
{
    m_status.criticalMessagesArrived(fetched);
    showStatus();
    m_prompts.criticalMessagesArrived(messageText(newest));
}

// Each fetched message is shown whatever the result, which only says
// whether to fetch once more. The list keeps the last MaxMsgLines lines,
// newest last, and changes on screen once per drain.
void ZelkMain::drainMessages(const MessageQueue& queue, LogMessage& buffer)
{
    if (!(m_engine.*queue.has)())
        return;
    MessageTail fresh;
    int fetched = 0;
    bool again = true;
    while (again && fetched < MaxFetchesPerTick) {
        again = (m_engine.*queue.fetch)(&buffer) != 0;
        fresh.push(buffer);
        ++fetched;
    }

    std::int16_t& count = this->*queue.count;
    QListWidget& list = *(this->*queue.list);
    const int total = count + fetched;
    const int kept = std::min(total, MaxMsgLines);
    const int dropped = std::min<int>(count, total - kept);
    count = static_cast<std::int16_t>(kept);

    list.setUpdatesEnabled(false);
    for (int i = 0; i < dropped && list.count() > 0; ++i)
        delete list.takeItem(0);
    list.addItems(fresh.lines());
    list.scrollToBottom(); // the newest message in sight
    list.setUpdatesEnabled(true);

    if (queue.arrived)
        (this->*queue.arrived)(fetched, buffer);
}

void ZelkMain::onStartLog(const LogSwitch& log)
{
    const QString answer = m_prompts.askFileName(QLatin1String(log.prompt), QLatin1String(log.title),
                                                 QLatin1String(log.preset), log.fileKind);
    if (answer.isEmpty())
        return;
    (m_engine.*log.enable)(fileNameBytes(answer).constData());
    m_status.logAsked(log.log, answer);
    showStatus();
}

void ZelkMain::onStopLog(const LogSwitch& log)
{
    (m_engine.*log.disable)();
    m_status.logStopped(log.log);
    showStatus();
}

} // namespace zelk
