// Drives the single-model plant dialogs through their controls by objectName.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstring>

namespace zelk::test {

// Keeps a reference to the dialog, which must outlive the driver.
class SingleDriver {
public:
    explicit SingleDriver(QDialog& dialog) : m_dialog(dialog) {}

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        // A name that is missing or belongs to another control type gives null; qFatal then ends
        // the run with the name, so callers can use the result unchecked.
        auto* control = m_dialog.findChild<T*>(name);
        if (!control)
            qFatal("no control %s", qPrintable(name));
        return control;
    }

    // Qt ignores click() on a disabled button, so tests can press one to show that nothing
    // happens.
    void click(const QString& name) { find<QPushButton>(name)->click(); }
    bool enabled(const QString& name) const { return find<QPushButton>(name)->isEnabled(); }
    void type(const QString& name, const QString& text) { find<QLineEdit>(name)->setText(text); }
    void select(const QString& name, int index) { find<QComboBox>(name)->setCurrentIndex(index); }
    // Toggles the box, so a second tick on the same name clears it.
    void tick(const QString& name) { find<QCheckBox>(name)->click(); }
    QString label(const QString& name) const { return find<QLabel>(name)->text(); }
    QString text(const QString& name) const { return find<QLineEdit>(name)->text(); }
    void enter(const QString& box, const QString& text, const QString& button)
    {
        type(box, text);
        click(button);
    }
    // Enter pressed in a text box, as the keyboard gives it.
    void pressEnter(const QString& box) { QTest::keyClick(find<QLineEdit>(box), Qt::Key_Return); }

private:
    QDialog& m_dialog;
};

// Reads a field out of the raw record by byte offset. memcpy avoids any alignment demand on the
// buffer; T must be trivially copyable. A float at 1532 needs at least 1536 bytes.
template <typename T>
T valueAt(const QByteArray& bytes, int offset)
{
    T value{};
    if (offset < 0 || offset + int(sizeof(T)) > bytes.size())
        qFatal("read at %d past a record of %d bytes", offset, int(bytes.size()));
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

} // namespace zelk::test
