// Drives a plant dialog through its controls, found by objectName.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstring>

namespace zelk::test {

// Holds a reference, so the dialog must outlive the driver.
class DialogDriver {
public:
    explicit DialogDriver(QDialog& dialog) : m_dialog(dialog) {}

    // A wrong name or control type aborts the run, so callers can use the result without a null
    // check.
    template <typename T>
    T* find(const char* name) const
    {
        auto* control = m_dialog.findChild<T*>(QLatin1String(name));
        if (!control)
            qFatal("no control %s", name);
        return control;
    }

    // Like a user's click, this does nothing on a disabled button. Tests rely on that, and check
    // enabled() where it matters.
    void click(const char* name) { find<QPushButton>(name)->click(); }
    bool enabled(const char* name) const { return find<QPushButton>(name)->isEnabled(); }
    void type(const char* name, const QString& text) { find<QLineEdit>(name)->setText(text); }
    // Takes a position, not the number shown; -1 would clear the selection.
    void select(const char* name, int index) { find<QComboBox>(name)->setCurrentIndex(index); }
    void check(const char* name, bool on) { find<QCheckBox>(name)->setChecked(on); }
    QString label(const char* name) const { return find<QLabel>(name)->text(); }
    QString frame(const char* name) const { return find<QGroupBox>(name)->title(); }
    QString text(const char* name) const { return find<QLineEdit>(name)->text(); }
    // Types and presses, the way one value of a step is entered.
    void enter(const char* box, const QString& text, const char* button)
    {
        type(box, text);
        click(button);
    }

private:
    QDialog& m_dialog;
};

// Copies the bytes because a record held in a QByteArray need not be aligned for T. The caller
// must keep offset + sizeof(T) within the array.
template <typename T>
T valueAt(const QByteArray& bytes, int offset)
{
    T value{};
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

} // namespace zelk::test
