// Showing the program's boxes offscreen, each a fixed number of times so that
// a count of instructions (valgrind --tool=callgrind, perf stat) compares
// between builds: a message box with a one-line prompt (shown through the
// message service, painted, answered by its default button), and the About
// box (made, shown, painted, closed) with a short update status and with one
// of 300 characters. Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then
// bench/bench_boxes [--benchmark_filter=...], or under
// valgrind --tool=callgrind --toggle-collect='*BM_About*'.
#include "app/frmAbout.h"
#include "bench/BenchMode.h"
#include "db/ProgramContext.h"
#include "platform/win/MsgBoxUi.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace tvn;

namespace {

// TVN_BENCH_BOXES in the environment sets another count, so that the count
// of one box is the difference of two runs, without what the first box
// alone spends (the fonts, the style).
const int kBoxes = qEnvironmentVariableIsSet("TVN_BENCH_BOXES")
    ? qEnvironmentVariableIntValue("TVN_BENCH_BOXES")
    : bench::Scaled(200, 1);

// Paints the box shown, as it would be on a screen (offscreen it is not
// exposed before the answer), and answers it with its default button.
void paintAndAnswer()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return;
    box->grab();
    box->defaultButton()->click();
}

void BM_MessageBoxOneLine(benchmark::State& state)
{
    win::WidgetMessageService service;
    win::MsgBoxRequest request;
    request.prompt = QStringLiteral("保存しますか？");
    request.style = win::vbQuestion | win::vbYesNoCancel;
    for (auto _ : state) {
        QTimer::singleShot(0, &paintAndAnswer);
        if (service.ask(request) != win::vbYes)
            state.SkipWithError("the box was not answered by its default button");
    }
}
BENCHMARK(BM_MessageBoxOneLine)->Iterations(kBoxes)->Unit(benchmark::kMillisecond);

void showAbout(benchmark::State& state, const QString& status)
{
    db::programContext().UpdateStatusText = status;
    for (auto _ : state) {
        app::frmAbout about;
        about.show();
        about.grab();
        about.close();
    }
}

void BM_About(benchmark::State& state)
{
    showAbout(state, QStringLiteral("最新バージョンです (v5.00.09)"));
}
BENCHMARK(BM_About)->Iterations(kBoxes)->Unit(benchmark::kMillisecond);

void BM_AboutWithALongStatus(benchmark::State& state)
{
    showAbout(state, QStringLiteral("新しいバージョンが存在します (v9.") + QString(280, u'9') + u')');
}
BENCHMARK(BM_AboutWithALongStatus)->Iterations(kBoxes)->Unit(benchmark::kMillisecond);

} // namespace
