#pragma once

#include "ui/prompts.h"

#include <QPoint>

class QMessageBox;
class QScreen;
class QWidget;

namespace zelk {

// Production prompts: Qt's own modal boxes, owned by the main window once
// it is there (before it, as when the engine cannot be loaded, by none).
class QtPrompts final : public IPrompts {
public:
    explicit QtPrompts(QWidget* owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget* owner) { m_owner = owner; }

    void showError(const QString& text) override;
    void showErrorWithDetails(const QString& text, const QString& details) override;
    void showNotice(const QString& text) override;
    void showRefusal(const QString& text, BoxStyle style) override;
    void criticalMessagesArrived(const QString& newest) override;
    QString askFileName(const QString& prompt, const QString& title, const QString& preset,
                        FileKind kind) override;
    QString askSaveFileName(const QString& title, const QString& filter) override;

    // Where the input box goes: 500 x 700 twips at the screen's logical DPI.
    static QPoint inputBoxPosition(const QScreen& screen);

private:
    QWidget* m_owner;
    // The refusal box now open that still waits for its reason, if any.
    QMessageBox* m_awaitingReason = nullptr;
};

} // namespace zelk
