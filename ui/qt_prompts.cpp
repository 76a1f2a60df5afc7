#include "ui/qt_prompts.h"

#include "ui/controls.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zelk {
namespace {

constexpr double TwipsPerInch = 1440.0;

void showBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

// The one file chooser: starts in the current directory and answers an
// absolute path, or the empty string after Cancel.
QString chooseFile(QWidget* owner, const QString& title, const QStringList& filters, QFileDialog::AcceptMode mode)
{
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

std::unique_ptr<QMessageBox> QtPrompts::errorBoxWithDetails(QWidget* owner, const QString& text,
                                                            const QString& details)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("ERROR"), text, QMessageBox::Ok,
                                             owner);
    box->setDetailedText(details);
    return box;
}

void QtPrompts::showErrorWithDetails(const QString& text, const QString& details)
{
    errorBoxWithDetails(m_owner, text, details)->exec();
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
    if (auto* detail = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        detail->setTextFormat(Qt::PlainText);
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
