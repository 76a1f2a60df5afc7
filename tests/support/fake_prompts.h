// Scripted prompts: answers are queued before the action, and every box
// shown is kept for the test to read back. No box ever blocks a test.
#pragma once

#include "ui/prompts.h"

#include <QMetaType>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace zelk::test {

struct ShownPrompt {
    enum Kind { Error, Notice, Input, SaveFile };
    Kind kind = Error;
    QString text;   // the message, or the input box's prompt
    QString title;
    QString preset; // input box: its preset; file chooser: its filter
    std::optional<FileKind> fileKind; // input box: the files its Browse… offers
    bool refusal = false; // a box for an engine's refusal, which waits for the reason
    QString detail;       // the reason it was given while "open", or the details it was shown with
};

class FakePrompts final : public IPrompts {
public:
    std::vector<ShownPrompt> shown;
    std::deque<QString> answers; // for askFileName and askSaveFileName, in order; none left answers "" (Cancel)
    std::function<void(const ShownPrompt&)> onShow; // e.g. to act while a box is "open", as a monitor tick

    void showError(const QString& text) override;
    void showErrorWithDetails(const QString& text, const QString& details) override;
    void showNotice(const QString& text) override;
    void showRefusal(const QString& text, BoxStyle style) override;
    void criticalMessagesArrived(const QString& newest) override;
    QString askFileName(const QString& prompt, const QString& title, const QString& preset,
                        FileKind kind) override;
    QString askSaveFileName(const QString& title, const QString& filter) override;

    QStringList errors() const { return texts(ShownPrompt::Error); }
    QStringList notices() const { return texts(ShownPrompt::Notice); }
    QStringList inputPrompts() const { return texts(ShownPrompt::Input); }
    void clear() { shown.clear(); }

private:
    QStringList texts(ShownPrompt::Kind kind) const;
    void record(const ShownPrompt& box);
    QString nextAnswer();

    std::optional<std::size_t> m_awaitingReason; // the refusal box now "open"
};

} // namespace zelk::test

Q_DECLARE_METATYPE(zelk::FileKind)
