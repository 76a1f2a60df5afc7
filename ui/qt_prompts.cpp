#include "ui/qt_prompts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>

namespace zelk {
namespace {

constexpr double TwipsPerInch = 1440.0;

void showBox(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

} // namespace

void QtPrompts::showError(const QString& text)
{
    showBox(m_owner, QMessageBox::Critical, QStringLiteral("ERROR"), text);
}

void QtPrompts::showNotice(const QString& text)
{
    showBox(m_owner, QMessageBox::NoIcon, AppTitle, text);
}

QPoint QtPrompts::inputBoxPosition(const QScreen& screen)
{
    const double dpiX = screen.logicalDotsPerInchX();
    const double dpiY = screen.logicalDotsPerInchY();
    return screen.geometry().topLeft()
        + QPoint(qRound(500.0 * dpiX / TwipsPerInch), qRound(700.0 * dpiY / TwipsPerInch));
}

QString QtPrompts::askText(const QString& prompt, const QString& title, const QString& preset)
{
    QInputDialog box(m_owner);
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(preset);
    QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (screen)
        box.move(inputBoxPosition(*screen));
    if (box.exec() != QDialog::Accepted)
        return QString();
    return box.textValue();
}

QString QtPrompts::askSaveFileName(const QString& title, const QString& filter)
{
    QFileDialog box(m_owner, title, QDir::currentPath(), filter);
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return QString();
    return QFileInfo(box.selectedFiles().constFirst()).absoluteFilePath();
}

} // namespace zelk
