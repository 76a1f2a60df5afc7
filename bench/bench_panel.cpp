// Number text and the main window's construction and first show; the
// monitor and the views are measured in views_bench.cpp, in the same program.
#include "engine/number_text.h"
#include "main/zelk_main.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_prompts.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// The text benchmarks build their locale and inputs before the timed loop, so that only the
// conversion is measured, and pass each result to DoNotOptimize so the compiler cannot drop the
// call.
void FloatToText(benchmark::State& state)
{
    const QLocale locale;
    const float values[] = {1.0f, 0.5f, -2.25f, 1.0f / 3.0f, 1.5e10f, 2.5e-20f, 123456.7f, 0.1f};
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index over the eight values; it works only while their number is a
        // power of two and matches the mask.
        benchmark::DoNotOptimize(zelk::floatToText(values[i++ & 7], locale));
    }
}
BENCHMARK(FloatToText);

void TextToFloat(benchmark::State& state)
{
    const QLocale locale;
    const QString texts[] = {QStringLiteral("1"), QStringLiteral(" -2.25 "), QStringLiteral("0.3333333"),
                             QStringLiteral("1.5e10")};
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(zelk::textToFloat(texts[i++ & 3], locale));
}
BENCHMARK(TextToFloat);

void TextToInt(benchmark::State& state)
{
    const QLocale locale;
    const QString text = QStringLiteral("24.5");
    for (auto _ : state)
        benchmark::DoNotOptimize(zelk::textToInt(text, locale));
}
BENCHMARK(TextToInt);

void MainWindowConstructAndShow(benchmark::State& state)
{
    zelk::test::FakeEngine engine;
    zelk::test::FakePrompts prompts;
    for (auto _ : state) {
        // The window is also destroyed at the end of each pass, so its teardown is part of the
        // measured time.
        zelk::ZelkMain window(engine, prompts);
        window.show();
        QCoreApplication::processEvents();
        // The fake engine outlives the windows, so its calls are cleared on each pass to keep one
        // from adding to the next.
        engine.clearCalls();
    }
}
BENCHMARK(MainWindowConstructAndShow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform when constructed; a value already set
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
