#include "plant/step_entry.h"

#include "engine/number_text.h"

#include <QLineEdit>
#include <QPushButton>

namespace zelk {

QString GridCursor::prompt(const QString& prefix) const
{
    return prefix + intToText(row) + QLatin1Char(',') + intToText(column) + QLatin1Char(')');
}

QString ListCursor::prompt(const QString& prefix) const { return prefix + intToText(index); }

QPushButton* makeStepButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void bindEnterToStep(QLineEdit* box, QPushButton* button)
{
    QObject::connect(box, &QLineEdit::returnPressed, button, [box, button] {
        if (!button->isEnabled())
            return;
        button->click();
        box->selectAll();
    });
}

} // namespace zelk
