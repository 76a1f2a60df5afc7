#include "tests/support/fake_prompts.h"

namespace zelk::test {

void FakePrompts::record(ShownPrompt prompt)
{
    shown.push_back(prompt);
    if (onShow)
        onShow(shown.back());
}

void FakePrompts::showError(const QString& text)
{
    record({ShownPrompt::Error, text, QStringLiteral("ERROR"), QString(), std::nullopt});
}

void FakePrompts::showNotice(const QString& text)
{
    record({ShownPrompt::Notice, text, AppTitle, QString(), std::nullopt});
}

QString FakePrompts::askFileName(const QString& prompt, const QString& title, const QString& preset,
                                 FileKind kind)
{
    record({ShownPrompt::Input, prompt, title, preset, kind});
    return nextAnswer();
}

QString FakePrompts::askSaveFileName(const QString& title, const QString& filter)
{
    record({ShownPrompt::SaveFile, QString(), title, filter, std::nullopt});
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
