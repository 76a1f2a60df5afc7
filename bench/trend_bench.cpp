// The IO trend: one redraw of a 1200 x 600 plot holding 16 signals of
// 100,000 points each, beside a bare fill of the same area (what any redraw
// costs at least), and one snapshot appended to a full store, beside a plain
// copy of the record into a ring.
#include "trend/decimation.h"
#include "trend/strip_chart.h"
#include "trend/trend_store.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int Points = zelk::TrendStore::DefaultCapacity;
constexpr int Width = 1200;
constexpr int Height = 600;

// 4 inputs and 12 outputs, every row 0.5 ms after the last (2,000 rows a
// second, the most the engine hands over), each signal its own wave with
// some noise so every column has a real range.
zelk::IoSnapshot row(int i)
{
    zelk::IoSnapshot snapshot{};
    snapshot.NumIoInputs = zelk::MaxInputs;
    snapshot.NumIoOutputs = zelk::MaxOutputs;
    snapshot.TimeMs = i / 2;
    for (int s = 0; s < zelk::MaxTrendSignals; ++s) {
        const float value = std::sin(float(i) * 0.0005f * float(s + 1)) * float(s + 1) + float((i * 7919 + s) % 13) * 0.01f;
        zelk::FixedName& name = s < zelk::MaxInputs ? snapshot.IoInputNames[s] : snapshot.IoOutputNames[s - zelk::MaxInputs];
        name.Bytes[0] = char('a' + s);
        if (s < zelk::MaxInputs)
            snapshot.IoInputValues[s] = value;
        else
            snapshot.IoOutputValues[s - zelk::MaxInputs] = value;
    }
    return snapshot;
}

std::unique_ptr<zelk::TrendStore> fullStore()
{
    auto store = std::make_unique<zelk::TrendStore>();
    for (int i = 0; i < Points; ++i)
        store->append(row(i));
    return store;
}

std::vector<int> everySignal()
{
    std::vector<int> all;
    for (int s = 0; s < zelk::MaxTrendSignals; ++s)
        all.push_back(s);
    return all;
}

// A plot of the benchmark's size showing every signal of the store.
std::unique_ptr<zelk::StripChart> chartOfEverySignal(const zelk::TrendStore& store)
{
    auto chart = std::make_unique<zelk::StripChart>(store, QStringLiteral("Outputs"));
    chart->resize(Width, Height);
    chart->setSignals(everySignal());
    return chart;
}

void TrendRedraw16x100k(benchmark::State& state)
{
    const auto store = fullStore();
    const auto chart = chartOfEverySignal(*store);
    chart->setWindow(store->oldestTimeMs(), store->newestTimeMs()); // every point in view
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        chart->paintChart(painter, QRect(0, 0, Width, Height));
    }
    state.counters["points"] = double(store->fine().size()) * zelk::MaxTrendSignals;
}
BENCHMARK(TrendRedraw16x100k)->Unit(benchmark::kMillisecond);

// The same plot zoomed in: range(0) is the share of the held span in view,
// in thousandths, ten zoom steps apart, each redraw also panned a little,
// as a drag does (min/max per column of the zoomed span still).
void TrendRedrawZoomed16x100k(benchmark::State& state)
{
    const auto store = fullStore();
    const auto chart = chartOfEverySignal(*store);
    const double oldest = store->oldestTimeMs();
    const double held = store->newestTimeMs() - oldest;
    const double span = held * double(state.range(0)) / 1000.0;
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    double from = oldest + (held - span) / 2;
    for (auto _ : state) {
        from += span / 100;
        if (from + span > oldest + held)
            from = oldest;
        chart->setWindow(from, from + span);
        QPainter painter(&image);
        chart->paintChart(painter, QRect(0, 0, Width, Height));
    }
}
BENCHMARK(TrendRedrawZoomed16x100k)->Arg(500)->Arg(100)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

// The redraw's first half alone: min/max per column of every signal.
void TrendDecimate16x100k(benchmark::State& state)
{
    const auto store = fullStore();
    zelk::Decimation decimation;
    std::vector<zelk::ColumnSpan> spans(Width * zelk::MaxTrendSignals);
    const std::vector<int> all = everySignal();
    for (auto _ : state) {
        decimation.setWindow(store->fine(), store->oldestTimeMs(), store->newestTimeMs(), Width);
        decimation.spans(store->fine(), all, spans.data());
        benchmark::DoNotOptimize(spans.data());
    }
}
BENCHMARK(TrendDecimate16x100k)->Unit(benchmark::kMillisecond);

// The anchor: the same image filled, nothing drawn.
void TrendRedrawAnchorFill(benchmark::State& state)
{
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, Width, Height), Qt::white);
    }
}
BENCHMARK(TrendRedrawAnchorFill)->Unit(benchmark::kMillisecond);

void TrendAppendSnapshot(benchmark::State& state)
{
    const auto store = fullStore(); // full: every append also lets go of the oldest row
    std::vector<zelk::IoSnapshot> rows;
    for (int i = 0; i < 1024; ++i)
        rows.push_back(row(Points + i));
    int i = 0;
    for (auto _ : state) {
        zelk::IoSnapshot next = rows[std::size_t(i & 1023)];
        next.TimeMs = (Points + i) / 2;
        benchmark::DoNotOptimize(store->append(next));
        ++i;
    }
}
BENCHMARK(TrendAppendSnapshot);

// The anchor: the record copied into a ring of records.
void TrendAppendAnchorCopy(benchmark::State& state)
{
    std::vector<zelk::IoSnapshot> ring(Points);
    const zelk::IoSnapshot next = row(0);
    std::size_t i = 0;
    for (auto _ : state) {
        ring[i] = next;
        benchmark::DoNotOptimize(ring[i]);
        i = i + 1 == ring.size() ? 0 : i + 1;
    }
}
BENCHMARK(TrendAppendAnchorCopy);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
