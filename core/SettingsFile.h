#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>

// The INI settings file. Every write reaches the disk at once (through a
// whole-file atomic save, so a crash never leaves a half-written file);
// every read passes its default, used when the key is missing or its text
// has the wrong form.
class TSettingsFile
{
public:
    explicit TSettingsFile(const QString &path); // loads the file when it exists

    QString path() const { return m_path; }

    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    QDate readDate(const QString &section, const QString &key, const QDate &defaultValue) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    QList<int> readIdList(const QString &section, const QString &key) const;

    // False when the file could not be written; the value is then not kept.
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool writeDate(const QString &section, const QString &key, const QDate &value);
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeIdList(const QString &section, const QString &key, const QList<int> &ids);

    bool flush();

    static QList<int> ParseIdList(const QString &text);
    static QString JoinIdList(const QList<int> &ids);

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        QVector<Entry> entries;
    };

    const QString *find(const QString &section, const QString &key) const;
    bool save() const;

    QString m_path;
    QVector<Section> m_sections;
};
