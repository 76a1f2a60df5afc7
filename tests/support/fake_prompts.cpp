/*
 * Answers for the user and keeps each box as a ShownPrompt. The show and ask methods build a box
 * and hand it to record, which stores it and runs onShow at once; the ask methods then take the
 * next queued answer. A refusal counts as open just while its onShow runs, so its reason has to
 * arrive through criticalMessagesArrived within that time.
 */
#include "tests/support/fake_prompts.h"

namespace zelk::test {
namespace {

ShownPrompt prompt(ShownPrompt::Kind kind, const QString& text, const QString& title)
{
    ShownPrompt shown;
    shown.kind = kind;
    shown.text = text;
    shown.title = title;
    return shown;
}

} // namespace

void FakePrompts::record(const ShownPrompt& box)
{
    shown.push_back(box);
    // Boxes can nest: a refusal raised from onShow takes over the wait, and the outer one gets it
    // back afterwards. An index is kept because shown may reallocate meanwhile.
    const std::optional<std::size_t> outer = m_awaitingReason;
    if (box.refusal)
        m_awaitingReason = shown.size() - 1;
    if (onShow)
        onShow(ShownPrompt(shown.back())); // a copy: what onShow does may add boxes
    if (box.refusal)
        m_awaitingReason = outer;
}

void FakePrompts::showError(const QString& text)
{
    record(prompt(ShownPrompt::Error, text, QStringLiteral("ERROR")));
}

void FakePrompts::showErrorWithDetails(const QString& text, const QString& details)
{
    ShownPrompt box = prompt(ShownPrompt::Error, text, QStringLiteral("ERROR"));
    box.detail = details;
    record(box);
}

void FakePrompts::showNotice(const QString& text)
{
    record(prompt(ShownPrompt::Notice, text, AppTitle));
}

void FakePrompts::showRefusal(const QString& text, BoxStyle style)
{
    const bool error = style == BoxStyle::Error;
    ShownPrompt box = error ? prompt(ShownPrompt::Error, text, QStringLiteral("ERROR"))
                              : prompt(ShownPrompt::Notice, text, AppTitle);
    box.refusal = true;
    record(box);
}

void FakePrompts::criticalMessagesArrived(const QString& newest)
{
    // News that arrives while no refusal is waiting is dropped.
    if (!m_awaitingReason)
        return;
    shown[*m_awaitingReason].detail = newest;
    m_awaitingReason.reset(); // as the Qt box: only the first news is the reason
}

QString FakePrompts::askFileName(const QString& question, const QString& title, const QString& preset,
                                 FileKind kind)
{
    ShownPrompt box = prompt(ShownPrompt::Input, question, title);
    box.preset = preset;
    box.fileKind = kind;
    record(box);
    // Taken after record, so onShow can still queue the answer for this very box.
    return nextAnswer();
}

QString FakePrompts::askSaveFileName(const QString& title, const QString& filter)
{
    ShownPrompt box = prompt(ShownPrompt::SaveFile, QString(), title);
    box.preset = filter;
    record(box);
    return nextAnswer();
}

QString FakePrompts::nextAnswer()
{
    if (answers.empty())
        return QString();
    QString answer = answers.front();
    answers.pop_front();
    return answer;
}

QStringList FakePrompts::texts(ShownPrompt::Kind kind) const
{
    QStringList list;
    for (const ShownPrompt& prompt : shown)
        if (prompt.kind == kind)
            list << prompt.text;
    return list;
}

} // namespace zelk::test
