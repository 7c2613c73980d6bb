#include "mainwindow/IniFile.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>

bool TIniFile::Load(const QString& fileName)
{
    sections.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    TSection* current = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) {
            continue;
        }
        if (line.startsWith('[') && line.endsWith(']')) {
            current = &SectionFor(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (current == nullptr || equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        WriteString(current->Name, key, value);
    }
    return true;
}

bool TIniFile::Save(const QString& fileName, QString& error) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    bool first = true;
    for (const TSection& section : sections) {
        if (!first) {
            out << '\n';
        }
        first = false;
        out << '[' << section.Name << "]\n";
        for (const auto& [key, value] : section.Values) {
            out << key << '=' << value << '\n';
        }
    }
    out.flush();
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

const QString* TIniFile::Find(const QString& section, const QString& key) const
{
    for (const TSection& candidate : sections) {
        if (candidate.Name != section) {
            continue;
        }
        for (const auto& [name, value] : candidate.Values) {
            if (name == key) {
                return &value;
            }
        }
    }
    return nullptr;
}

TIniFile::TSection& TIniFile::SectionFor(const QString& section)
{
    for (TSection& candidate : sections) {
        if (candidate.Name == section) {
            return candidate;
        }
    }
    sections.push_back(TSection{section, {}});
    return sections.back();
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const
{
    const QString* value = Find(section, key);
    return value != nullptr ? *value : fallback;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool fallback) const
{
    const QString* value = Find(section, key);
    if (value == nullptr) {
        return fallback;
    }
    bool ok = false;
    const int number = value->toInt(&ok);
    if (ok) {
        return number != 0;
    }
    if (value->compare("true", Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (value->compare("false", Qt::CaseInsensitive) == 0) {
        return false;
    }
    return fallback;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double fallback) const
{
    const QString* value = Find(section, key);
    if (value == nullptr) {
        return fallback;
    }
    QString text = *value;
    text.replace(',', '.');
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    return ok ? number : fallback;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TSection& target = SectionFor(section);
    for (auto& [name, existing] : target.Values) {
        if (name == key) {
            existing = value;
            return;
        }
    }
    target.Values.emplace_back(key, value);
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    WriteString(section, key, locale.toString(value, 'f', 8));
}
