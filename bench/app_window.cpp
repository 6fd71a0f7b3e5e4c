// Page display and paging of the main window, and start-up to the login
// dialog. Each paging iteration includes the repaint of the shown window.

#include "app/CMainDlg.h"
#include "app/CPolicyApp.h"
#include "dialogs/CLoginDlg.h"
#include "lang/LanguageTable.h"
#include "model/PolicyRecord.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

// A shown main window holding policies 1..count (or one at the highest index).
std::unique_ptr<CMainDlg> MakeWindow(int32_t count, bool highest = false)
{
    auto window = std::make_unique<CMainDlg>(CMainDlg::WithoutStartUp);
    auto& config = window->Config();
    for (int32_t i = 1; i <= count; ++i) {
        auto record = std::make_unique<PolicyRecord>();
        record->index = i;
        record->protocol = i % 10;
        record->wan = uint16_t(i % 4 + 1);
        config.AppendPolicy(std::move(record));
    }
    config.lastIndex = count;
    if (highest) {
        auto record = std::make_unique<PolicyRecord>();
        record->index = std::numeric_limits<int32_t>::max();
        config.InsertPolicy(std::move(record));
    }
    window->ShowPage(0);
    window->show();
    QApplication::processEvents();
    return window;
}

void BM_ShowPage(benchmark::State& state)
{
    auto window = MakeWindow(int32_t(state.range(0)), state.range(1) != 0);
    const int32_t middle = window->Config().lastIndex / 20;
    for (auto _ : state) {
        window->ShowPage(middle);
        QApplication::processEvents();
    }
    // The apply plan is summarised once, when the table was filled.
    state.counters["plan_builds"] = double(window->Summary().Builds());
}

// The window's own part of a page change, without the repaint.
void BM_ShowPageNoPaint(benchmark::State& state)
{
    auto window = MakeWindow(int32_t(state.range(0)));
    const int32_t middle = window->Config().lastIndex / 20;
    for (auto _ : state) {
        window->ShowPage(middle);
        window->ShowPage(middle + 1);
    }
}
BENCHMARK(BM_ShowPageNoPaint)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowPage)->Args({100000, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

void BM_Next(benchmark::State& state)
{
    auto window = MakeWindow(100000);
    auto* next = window->findChild<QPushButton*>(QStringLiteral("nextButton"));
    for (auto _ : state) {
        next->click();
        QApplication::processEvents();
        if (window->CurrentPage() >= 9999)
            window->ShowPage(0);
    }
}
BENCHMARK(BM_Next)->Unit(benchmark::kMillisecond);

// Next through a table whose every policy is a pending write (nothing on the
// router yet), as after a Quick Set of 8,000 networks.
void BM_NextPending(benchmark::State& state)
{
    auto window = MakeWindow(int32_t(state.range(0)));
    auto* next = window->findChild<QPushButton*>(QStringLiteral("nextButton"));
    for (auto _ : state) {
        next->click();
        QApplication::processEvents();
        if (int64_t(window->CurrentPage()) + 1 >= state.range(0) / CMainDlg::PAGE_ROWS)
            window->ShowPage(0);
    }
    state.counters["plan_builds"] = double(window->Summary().Builds());
}
BENCHMARK(BM_NextPending)->Arg(8000)->Unit(benchmark::kMillisecond);

// Next through the matches of a filter: the matches are found once, not per page.
void BM_NextFiltered(benchmark::State& state)
{
    auto window = MakeWindow(100000);
    auto* filter = window->findChild<QLineEdit*>(QStringLiteral("filterField"));
    filter->setText(QStringLiteral("wan 2"));
    auto* next = window->findChild<QPushButton*>(QStringLiteral("nextButton"));
    for (auto _ : state) {
        const int32_t before = window->CurrentPage();
        next->click();
        QApplication::processEvents();
        if (window->CurrentPage() == before)
            window->ShowPage(0);
    }
}
BENCHMARK(BM_NextFiltered)->Unit(benchmark::kMillisecond);

void BM_Goto(benchmark::State& state)
{
    auto window = MakeWindow(int32_t(state.range(0)), state.range(1) != 0);
    auto* gotoList = window->findChild<QComboBox*>(QStringLiteral("gotoList"));
    int entry = 0;
    for (auto _ : state) {
        entry = (entry + 7919) % gotoList->count();
        emit gotoList->activated(entry);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_Goto)->Args({100000, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// Opening the Goto drop-down (its view lays out every entry it holds).
void BM_OpenGotoList(benchmark::State& state)
{
    auto window = MakeWindow(int32_t(state.range(0)), state.range(1) != 0);
    auto* gotoList = window->findChild<QComboBox*>(QStringLiteral("gotoList"));
    for (auto _ : state) {
        gotoList->showPopup();
        QApplication::processEvents();
        gotoList->hidePopup();
        QApplication::processEvents();
        window->ShowPage(0); // a fresh list, as after each page change
    }
}
BENCHMARK(BM_OpenGotoList)->Args({9990, 0})->Args({100000, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// From constructing the main window (language, model, controls) until the
// login dialog is visible over it.
void BM_StartToLoginDialog(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        CMainDlg window;
        double seconds = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            auto* login = qobject_cast<CLoginDlg*>(QApplication::activeModalWidget());
            if (login && login->isVisible()) {
                seconds = clock.nsecsElapsed() / 1e9;
                poll.stop();
                login->reject();
            }
        });
        poll.start(0);
        window.exec();
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartToLoginDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    const auto before = std::chrono::steady_clock::now();
    CPolicyApp app(argc, argv);
    CPolicyApp::NameApplication();
    const bool sockets = CPolicyApp::StartSockets();
    const auto after = std::chrono::steady_clock::now();
    std::printf("Application object and socket check: %.1f ms (sockets %s)\n",
                std::chrono::duration<double, std::milli>(after - before).count(), sockets ? "ok" : "failed");
    QDir::setCurrent(home.path()); // no defaults.csv
    LanguageTable::Global().LoadLanguage(LanguageTable::English);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
