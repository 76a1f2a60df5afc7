// The least plant worth running, entered through the transfer-function
// dialog's own controls: 1 / (s + 2), input u, output y, 100 Hz.
#pragma once

#include "tests/support/dialog_driver.h"

namespace zelk::test {

inline void enterFirstOrderPlant(QDialog& dialog)
{
    DialogDriver ui(dialog);
    ui.select("OrderNumComboBox", 0);
    ui.select("OrderDenomComboBox", 1);
    ui.click("SetOrderBtn");
    ui.enter("NumTxt", "1", "NumValBtn");
    ui.enter("DenomTxt", "1", "DenomValBtn");
    ui.enter("DenomTxt", "2", "DenomValBtn");
    ui.type("InputNameTxt", "u");
    ui.type("OutputNameTxt", "y");
    ui.type("FreqTxt", "100");
    ui.click("OkBtn");
}

} // namespace zelk::test
