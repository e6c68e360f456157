// The main() of the benchmark programs that need nothing but Qt Core.
#include "bench/BenchMode.h"
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return tvn::bench::RunBenchmarks(argc, argv);
}
