#include "ui/qt_prompts.h"

#include "ui/controls.h"
#include "ui/screen_fit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

namespace zelk {
namespace {

constexpr double TwipsPerInch = 1440.0;

// The room a box has on its screen, frame included.
QSize boxRoom(const QWidget& box) { return roomForWindow(box) - QSize(FrameBordersRoom, 0); }

bool fits(const QSize& size, const QSize& room) { return size.width() <= room.width() && size.height() <= room.height(); }

// A text too tall or too wide for the screen (a long list, a path that
// cannot wrap) goes whole to the box's details, which scroll; the box
// itself shows its lines shortened in the middle to the width it has, or,
// where they are too many, the first of them.
void fitToScreen(QMessageBox& box)
{
    box.ensurePolished();
    if (box.layout())
        box.layout()->activate(); // the size of the texts as they are now
    const QSize room = boxRoom(box);
    if (fits(box.sizeHint().expandedTo(box.minimumSizeHint()), room))
        return;
    const QFontMetrics metrics(box.font());
    const int width = std::max(room.width() / 2, room.width() - 200); // beside the icon, within the margins
    const auto shortened = [&metrics, width](const QString& text) {
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString& line : lines)
            line = metrics.elidedText(line, Qt::ElideMiddle, width);
        return lines;
    };
    const QString text = box.text();
    const QString reason = box.informativeText();
    box.setDetailedText(reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason);
    const QStringList lines = shortened(text);
    box.setText(lines.join(QLatin1Char('\n')));
    box.setInformativeText(shortened(reason).join(QLatin1Char('\n')));
    if (!fits(box.sizeHint(), room))
        box.setText(lines.constFirst() + (lines.size() > 1 ? QStringLiteral("\n…") : QString()));
}

void showBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    fitToScreen(box);
    box.exec();
}

// Qt's file chooser keeps its history, folders and column widths in the
// user's settings file (QtProject.conf) as it closes. The panel keeps no
// file of its own: Qt's user settings go to a folder that can never exist,
// so nothing is written, and nothing of another program's use is read.
void keepNoChooserSettings()
{
    static const bool once = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
        return true;
    }();
    Q_UNUSED(once);
}

// The one file chooser: starts in the current directory and answers an
// absolute path, or the empty string after Cancel.
QString chooseFile(QWidget* owner, const QString& title, const QStringList& filters, QFileDialog::AcceptMode mode)
{
    keepNoChooserSettings();
    QFileDialog box(owner, title, QDir::currentPath());
    box.setNameFilters(filters);
    box.setAcceptMode(mode);
    box.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return QString();
    return QFileInfo(box.selectedFiles().constFirst()).absoluteFilePath();
}

struct FileChoice {
    QStringList filters;
    QFileDialog::AcceptMode mode;
};

FileChoice fileChoice(FileKind kind)
{
    const QString all = QStringLiteral("All files (*)");
    switch (kind) {
    case FileKind::PlantToLoad:
        return {{QStringLiteral("Plant files (*.txt)"), all}, QFileDialog::AcceptOpen};
    case FileKind::PlantToSave:
        return {{QStringLiteral("Plant files (*.txt)"), all}, QFileDialog::AcceptSave};
    case FileKind::PortMapToLoad:
        return {{QStringLiteral("Port maps (*.prt)"), all}, QFileDialog::AcceptOpen};
    case FileKind::PortMapToSave:
        return {{QStringLiteral("Port maps (*.prt)"), all}, QFileDialog::AcceptSave};
    case FileKind::TextLog:
        return {{QStringLiteral("Log files (*.txt)"), all}, QFileDialog::AcceptSave};
    case FileKind::CsvLog:
        return {{QStringLiteral("CSV logs (*.csv)"), all}, QFileDialog::AcceptSave};
    }
    return {{all}, QFileDialog::AcceptOpen};
}

// The one-line input box: its prompt, the text box with Browse… beside it,
// OK and Cancel. Enter is OK.
class FileNameBox : public QDialog {
public:
    FileNameBox(QWidget* owner, const QString& prompt, const QString& title, const QString& preset, FileKind kind)
        : QDialog(owner), m_title(title), m_choice(fileChoice(kind))
    {
        setObjectName(QStringLiteral("FileNameBox"));
        setWindowTitle(title);
        m_text = makeTextBox(this, "FileNameTxt", preset);
        m_text->selectAll(); // typing replaces the preset
        auto* caption = makeLabel(this, "PromptLbl", prompt, m_text);
        caption->setWordWrap(true);
        auto* browse = makeButton(this, "BrowseBtn", QStringLiteral("Browse…"));
        browse->setAccessibleName(QStringLiteral("Browse for the file"));
        browse->setToolTip(QStringLiteral("Choose the file in a file chooser"));
        connect(browse, &QPushButton::clicked, this, &FileNameBox::browse);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* entry = new QHBoxLayout;
        entry->addWidget(m_text, 1);
        entry->addWidget(browse);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(caption);
        layout->addLayout(entry);
        layout->addWidget(buttons);
        m_text->setMinimumWidth(320);
        m_text->setFocus();
    }

    QString text() const { return m_text->text(); }

private:
    void browse()
    {
        const QString path = chooseFile(this, m_title, m_choice.filters, m_choice.mode);
        if (path.isEmpty())
            return;
        m_text->setText(path);
        m_text->setFocus();
    }

    QString m_title;
    FileChoice m_choice;
    QLineEdit* m_text = nullptr;
};

} // namespace

void QtPrompts::showError(const QString& text)
{
    showBox(m_owner, QMessageBox::Critical, QStringLiteral("ERROR"), text);
}

void QtPrompts::showErrorWithDetails(const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("ERROR"), text, QMessageBox::Ok, m_owner);
    box.setTextFormat(Qt::PlainText);
    fitToScreen(box); // the text, a file's path, may still be too wide
    box.setDetailedText(box.detailedText().isEmpty() ? details : box.detailedText() + QStringLiteral("\n\n") + details);
    box.exec();
}

void QtPrompts::showNotice(const QString& text)
{
    showBox(m_owner, QMessageBox::NoIcon, AppTitle, text);
}

void QtPrompts::showRefusal(const QString& text, BoxStyle style)
{
    const bool error = style == BoxStyle::Error;
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, error ? QStringLiteral("ERROR") : AppTitle,
                    text, QMessageBox::Ok, m_owner);
    box.setTextFormat(Qt::PlainText);
    fitToScreen(box);
    QMessageBox* const outer = m_awaitingReason;
    m_awaitingReason = &box;
    box.exec();
    m_awaitingReason = outer;
}

void QtPrompts::criticalMessagesArrived(const QString& newest)
{
    if (!m_awaitingReason)
        return;
    QMessageBox& box = *m_awaitingReason;
    m_awaitingReason = nullptr; // the first news after the refusal is its reason; later ones are not
    box.setInformativeText(newest);
    // The engine's text is shown as it stands, never as rich text.
    if (auto* detail = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        detail->setTextFormat(Qt::PlainText);
        detail->show(); // now, not at the next event, so that its size counts below
    }
    fitToScreen(box);
}

QPoint QtPrompts::inputBoxPosition(const QScreen& screen)
{
    const double dpiX = screen.logicalDotsPerInchX();
    const double dpiY = screen.logicalDotsPerInchY();
    return screen.geometry().topLeft()
        + QPoint(qRound(500.0 * dpiX / TwipsPerInch), qRound(700.0 * dpiY / TwipsPerInch));
}

QString QtPrompts::askFileName(const QString& prompt, const QString& title, const QString& preset, FileKind kind)
{
    FileNameBox box(m_owner, prompt, title, preset, kind);
    QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (screen)
        box.move(inputBoxPosition(*screen));
    if (box.exec() != QDialog::Accepted)
        return QString();
    return box.text();
}

QString QtPrompts::askSaveFileName(const QString& title, const QString& filter)
{
    return chooseFile(m_owner, title, {filter}, QFileDialog::AcceptSave);
}

} // namespace zelk
