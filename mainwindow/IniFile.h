// A small INI file reader and writer. Keys may be full paths (with slashes), which is why the
// program does not use QSettings. Sections and keys are matched exactly; whitespace around them
// and around values is ignored. Lines that are neither sections nor "key=value" are kept out.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class TIniFile {
public:
    // Reads the file; a missing or unreadable file gives an empty INI. Returns whether it was read.
    bool Load(const QString& fileName);
    // Writes the whole INI through a temporary file that replaces the old one in one rename; the
    // file is readable and writable by its owner only (0600). On failure returns false and
    // describes the reason in `error`.
    bool Save(const QString& fileName, QString& error) const;

    QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
    bool ReadBool(const QString& section, const QString& key, bool fallback) const;
    // Accepts both '.' and ',' as the decimal separator, so a file written under another
    // regional format still reads.
    double ReadFloat(const QString& section, const QString& key, double fallback) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteBool(const QString& section, const QString& key, bool value);
    // Written in the C locale's format (ASCII digits, '.' as the separator, no grouping), whatever
    // the user's regional format: the file must read back under any locale.
    void WriteFloat(const QString& section, const QString& key, double value);

private:
    // Values keep the order they were read or first written in; the indexes find them in
    // constant time, so that reading a file is linear in its size.
    struct TSection {
        QString Name;
        std::vector<std::pair<QString, QString>> Values;
        QHash<QString, std::size_t> Index;  // key -> position in Values
    };

    const QString* Find(const QString& section, const QString& key) const;
    TSection& SectionFor(const QString& section);

    std::vector<TSection> sections;
    QHash<QString, std::size_t> sectionIndex;  // name -> position in sections
};
