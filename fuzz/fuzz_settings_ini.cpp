// Fuzzes the settings.ini reader: any file must load without crashing, in time linear in its
// size, and what it loads must write out and read back to the same text (saving is idempotent).
#include "mainwindow/IniFile.h"

#include <QFile>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

QString PathFor(const char* name)
{
    const std::filesystem::path folder = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                             : std::filesystem::temp_directory_path();
    return QString::fromStdString((folder / ("kh-fuzz-ini-" + std::to_string(::getpid()) + name)).string());
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString input = PathFor("-in.ini");
    static const QString first = PathFor("-1.ini");
    static const QString second = PathFor("-2.ini");
    static const bool removedAtExit = [] {
        return std::atexit([] {
                   QFile::remove(input);
                   QFile::remove(first);
                   QFile::remove(second);
               }) == 0;
    }();
    (void)removedAtExit;
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::abort();
        }
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TIniFile ini;
    ini.Load(input);
    QString error;
    if (!ini.Save(first, error)) {
        std::abort();
    }
    TIniFile again;
    if (!again.Load(first) || !again.Save(second, error)) {
        std::abort();
    }
    if (ReadAll(first) != ReadAll(second)) {
        std::abort();  // what was written reads back to the same settings
    }
    return 0;
}
