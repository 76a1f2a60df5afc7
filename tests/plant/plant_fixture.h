// A plant dialog on its first showing, against the fake engine and scripted
// prompts, with the record its OK last handed over.
#pragma once

#include "tests/support/dialog_driver.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

#include <initializer_list>
#include <utility>

namespace zelk::test {

template <typename Form>
struct PlantFixture {
    FakeEngine engine;
    FakePrompts prompts;
    Form form{engine, prompts, nullptr};
    DialogDriver ui{form};
    Routine setPlant;

    explicit PlantFixture(Routine routine) : setPlant(routine) { form.show(); }

    // The record as passed to the dialog's engine routine; empty if never called.
    QByteArray sent() const
    {
        const EngineCall* call = engine.last(setPlant);
        return call ? call->record : QByteArray();
    }

    // Picks each list's count (shown number = position + 1), then presses `button`.
    void selectCounts(std::initializer_list<std::pair<const char*, int>> counts, const char* button)
    {
        for (const auto& [list, count] : counts)
            ui.select(list, count - 1);
        ui.click(button);
    }
};

} // namespace zelk::test
