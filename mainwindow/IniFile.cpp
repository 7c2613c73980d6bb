/*
 * Holds settings as sections of keys with text values, and reads and writes them as a UTF-8 file.
 * Sections and values stand in lists in the order they were first seen, which is also the order
 * Save writes, while indexes map each name to its position. The positions stay right because new
 * items are only appended until Load clears everything. Lines that Load skips, comments among
 * them, are not kept, so a later Save leaves them out.
 */
#include "mainwindow/IniFile.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>

bool TIniFile::Load(const QString& fileName)
{
    // Cleared first, so a file that cannot be opened leaves no settings and the reads give their
    // fallbacks.
    sections.clear();
    sectionIndex.clear();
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
            // A section that appears twice in the file is continued, not replaced.
            current = &SectionFor(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Drops a line before the first section, one without an equals sign (-1) and one with
        // nothing before it (0).
        if (current == nullptr || equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        // The split is at the first equals sign: a=b=c gives the key a and the value b=c.
        const QString value = line.mid(equals + 1).trimmed();
        // The section already exists, so this call adds none and the pointer to it stays valid.
        WriteString(current->Name, key, value);
    }
    return true;
}

bool TIniFile::Save(const QString& fileName, QString& error) const
{
    // The text goes to a temporary file that replaces the old one only in commit, so a failure
    // before that leaves the old settings as they were.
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
    // Text still buffered in the stream has to reach the file before commit.
    out.flush();
    // Set on the temporary file, so that the settings are never readable by others, not even
    // for a moment; an older world-readable file is replaced by a private one.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

const QString* TIniFile::Find(const QString& section, const QString& key) const
{
    const auto place = sectionIndex.constFind(section);
    if (place == sectionIndex.constEnd()) {
        return nullptr;
    }
    const TSection& found = sections[*place];
    const auto value = found.Index.constFind(key);
    // The pointer leads into the stored values, so it is good only until the next write or load.
    return value == found.Index.constEnd() ? nullptr : &found.Values[*value].second;
}

TIniFile::TSection& TIniFile::SectionFor(const QString& section)
{
    const auto place = sectionIndex.constFind(section);
    if (place != sectionIndex.constEnd()) {
        return sections[*place];
    }
    // The size before the append is the position the new section gets.
    sectionIndex.insert(section, sections.size());
    sections.push_back(TSection{section, {}, {}});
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
    // A whole number other than 0 counts as true. An empty value or a word such as yes ends at the
    // fallback.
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
    // A decimal comma is accepted: 1,5 is read as 1.5.
    text.replace(',', '.');
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    return ok ? number : fallback;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    TSection& target = SectionFor(section);
    const auto place = target.Index.constFind(key);
    if (place != target.Index.constEnd()) {
        // Replaced in place, so the key keeps its line in the file; of a key repeated in one
        // section, the last value wins.
        target.Values[*place].second = value;
        return;
    }
    target.Index.insert(key, target.Values.size());
    target.Values.emplace_back(key, value);
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    QLocale locale = QLocale::c();
    // With group separators 1234.5 would be written as 1,234.50000000, which ReadFloat would turn
    // into 1.234.50000000 and refuse.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    WriteString(section, key, locale.toString(value, 'f', 8));
}
