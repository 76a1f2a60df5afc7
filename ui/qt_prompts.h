#pragma once

#include "ui/prompts.h"

#include <QPoint>

class QScreen;

namespace zelk {

// Production prompts: Qt's own modal boxes, owned by the active window.
class QtPrompts final : public IPrompts {
public:
    void showError(const QString& text) override;
    void showNotice(const QString& text) override;
    QString askText(const QString& prompt, const QString& title, const QString& preset) override;
    QString askSaveFileName(const QString& title, const QString& filter) override;

    // Where the input box goes: 500 x 700 twips at the screen's logical DPI.
    static QPoint inputBoxPosition(const QScreen& screen);
};

} // namespace zelk
