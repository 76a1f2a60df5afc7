// The IO Trend window fed with a made-up motor, to look at it: a sine on
// the input, a lagging speed and a current on the outputs, 1000 rows a
// second in batches of 100, as the engine's history would hand them over.
#include "trend/io_trend_form.h"
#include "tests/support/fake_prompts.h"
#include "tests/trend/trend_rows.h"

#include <QApplication>
#include <QTimer>

#include <cmath>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zelk::test::FakePrompts prompts;
    zelk::IoTrendForm form(prompts);
    const bool coarse = argc > 1 && QByteArray(argv[1]) == "coarse";
    form.setCoarse(coarse);
    const int step = coarse ? 250 : 1;
    form.show();

    float speed = 0;
    float current = 0;
    std::int32_t timeMs = 0;
    auto advance = [&](int rows) {
        std::vector<zelk::IoSnapshot> batch;
        for (int r = 0; r < rows; ++r) {
            const float t = float(timeMs) / 1000.0f;
            const float u = 5.0f * std::sin(2.0f * 3.14159265f * 0.2f * t);
            const float load = t > 6 && t < 9 ? 1.0f : 0.0f;
            for (int k = 0; k < step; ++k) {
                current += (u - 2.0f * current - 0.5f * speed) * 0.001f * 20.0f;
                speed += (3.0f * current - 0.4f * speed - 4.0f * load) * 0.001f * 2.0f;
            }
            batch.push_back(zelk::test::trendRow(timeMs, {"u", "load"}, {u, load}, {"speed", "current"}, {speed, current}));
            timeMs += step;
        }
        form.addRows(batch.data(), int(batch.size()));
    };
    advance(coarse ? 48 : 12000); // 12 s already run
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &form, [&] { advance(coarse ? 1 : 100); });
    timer.start(coarse ? 250 : 100);
    return app.exec();
}
