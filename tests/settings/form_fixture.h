// A run-setting dialog on its own, against the fake engine and scripted
// prompts, with a driver that finds its controls by objectName.
#pragma once

#include "tests/support/dialog_driver.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

namespace zelk::test {

template <typename Form>
struct FormFixture {
    FakeEngine engine;
    FakePrompts prompts;
    Form form{engine, prompts, nullptr};
    DialogDriver ui{form};

    template <typename T = QPushButton>
    T* get(const QString& name)
    {
        return ui.find<T>(name);
    }
    QPushButton* button(const QString& name) { return get<QPushButton>(name); }
};

} // namespace zelk::test
