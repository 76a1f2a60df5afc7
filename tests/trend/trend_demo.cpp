// The IO Trend window fed with a made-up motor, to look at it: a sine on
// the input, a lagging speed and a current on the outputs, 1000 rows a
// second in batches of 100, as the engine's history would hand them over.
// `measure` zooms in and places the two cursors, as the keys and clicks do.
#include "trend/io_trend_form.h"
#include "trend/strip_chart.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"
#include "tests/trend/trend_rows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    zelk::test::FakePrompts prompts;
    zelk::test::FakeEngine engine;
    engine.offersCsvWriter = true;
    zelk::IoTrendForm form(prompts);
    form.setEngine(&engine);
    const bool coarse = argc > 1 && QByteArray(argv[1]) == "coarse";
    const bool measure = argc > 1 && QByteArray(argv[1]) == "measure";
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
    QTimer::singleShot(500, &form, [&] {
        if (!measure)
            return;
        auto* chart = form.findChild<zelk::StripChart*>(QStringLiteral("OutputChart"));
        QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
        QApplication::sendEvent(chart, &plus);
        const QRect plot = chart->plotRect(chart->rect());
        auto click = [&](double share, Qt::KeyboardModifiers modifiers) {
            const QPointF at(plot.left() + share * plot.width(), plot.center().y());
            QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
            QApplication::sendEvent(chart, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, modifiers);
            QApplication::sendEvent(chart, &release);
        };
        click(0.3, Qt::NoModifier);
        click(0.55, Qt::ShiftModifier);
    });
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &form, [&] { advance(coarse ? 1 : 100); });
    timer.start(coarse ? 250 : 100);
    return app.exec();
}
