// The main() of the benchmark programs that show windows: a QApplication,
// offscreen unless QT_QPA_PLATFORM names another platform, then every
// benchmark.
#include "bench/BenchMode.h"
#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return tvn::bench::RunBenchmarks(argc, argv);
}
