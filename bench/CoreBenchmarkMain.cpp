#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The main() of the benchmarks that drive the simulator: their sockets and
// waits need an application object and its event loop, and no window.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
