// settings.ini loading time against its size: linear, so 10 MB take about eight times as long
// as 1.3 MB (the reader once compared every new key with all earlier ones).
#include "mainwindow/IniFile.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

void BM_LoadSettingsIni(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString file = folder.path() + "/settings.ini";
    QByteArray text = "[LastBackup]\n";
    for (int i = 0; text.size() < state.range(0); ++i) {
        text += "/home/user/vaults/vault-" + QByteArray::number(i) + ".khw=46000.25000000\n";
    }
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }
    for (auto _ : state) {
        TIniFile ini;
        benchmark::DoNotOptimize(ini.Load(file));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * text.size());
}

}  // namespace

BENCHMARK(BM_LoadSettingsIni)->Arg(1300000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
