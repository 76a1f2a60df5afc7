// Drives a dialog through its controls, found by objectName, the way a user
// types, clicks and selects. A missing control ends the test at once.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstring>

namespace zelk::test {

inline void typeInto(QLineEdit* box, const QString& text);

class DialogDriver {
public:
    explicit DialogDriver(QWidget& dialog) : m_dialog(dialog) {}

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        auto* control = m_dialog.findChild<T*>(name);
        if (!control)
            qFatal("no control %s", qPrintable(name));
        return control;
    }

    void click(const QString& name) { find<QPushButton>(name)->click(); }
    bool enabled(const QString& name) const { return find<QWidget>(name)->isEnabled(); }
    // Replaces the box's text by typing, key by key, as the keyboard gives it.
    void type(const QString& name, const QString& text) { typeInto(find<QLineEdit>(name), text); }
    QString text(const QString& name) const { return find<QLineEdit>(name)->text(); }
    // Types and presses, the way one value of a step is entered.
    void enter(const QString& box, const QString& text, const QString& button)
    {
        type(box, text);
        click(button);
    }
    // Enter pressed in a text box, as the keyboard gives it.
    void pressEnter(const QString& box) { QTest::keyClick(find<QLineEdit>(box), Qt::Key_Return); }

    void select(const QString& name, int index) { find<QComboBox>(name)->setCurrentIndex(index); }
    int current(const QString& name) const { return find<QComboBox>(name)->currentIndex(); }

    // A click on a check box: flips it and emits what a user's click does.
    void tick(const QString& name) { find<QCheckBox>(name)->click(); }
    void check(const QString& name, bool on) { find<QCheckBox>(name)->setChecked(on); }
    bool checked(const QString& name) const { return find<QAbstractButton>(name)->isChecked(); }
    void choose(const QString& option) { find<QRadioButton>(option)->click(); }

    QString label(const QString& name) const { return find<QLabel>(name)->text(); }
    QString frame(const QString& name) const { return find<QGroupBox>(name)->title(); }
    QStringList lines(const QString& list) const
    {
        QStringList shown;
        const auto* widget = find<QListWidget>(list);
        for (int row = 0; row < widget->count(); ++row)
            shown << widget->item(row)->text();
        return shown;
    }

private:
    QWidget& m_dialog;
};

// Replaces what a box holds by typing `text` into it key by key.
inline void typeInto(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// A field of a record as sent, read at its byte offset; a read past the end
// ends the test instead of reading foreign memory.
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
