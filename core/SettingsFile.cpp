/*
 * Holds a whole INI file in memory as ordered sections of key/value entries, read once in the
 * constructor and rewritten in full through WriteWholeFile after each write. Sections and keys
 * match without regard to case. Every read goes through find and falls back to the caller's
 * default; every write goes through writeString, which restores the previous sections when the
 * save fails. Comment lines and blank lines are not kept, so a save writes back only sections and
 * entries.
 */
#include "SettingsFile.h"

#include "Log.h"
#include "SafeFiles.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

TSettingsFile::TSettingsFile(const QString &path)
    : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A missing file starts the settings empty without a warning; the path is still kept, so
        // the first write creates the file.
        if (file.exists())
            qCWarning(lcFiles).noquote() << "Cannot read the settings file" << path << "-" << file.errorString();
        return;
    }
    // Text mode turns CRLF into LF, so splitting on '\n' leaves no stray carriage returns.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    Section *current = nullptr;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A repeated section header merges into the section already read under that name, so each
        // name appears at most once in m_sections.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = nullptr;
            for (Section &s : m_sections)
                if (s.name.compare(name, Qt::CaseInsensitive) == 0)
                    current = &s;
            if (!current) {
                m_sections.append({name, {}});
                current = &m_sections.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before the first section, lines without '=', and lines starting with '=' (an empty
        // key) are dropped.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // For a key given twice the first value wins: "a=1" followed by "A=2" keeps 1.
        if (!find(current->name, key))
            current->entries.append({key, line.mid(eq + 1).trimmed()});
    }
}

const QString *TSettingsFile::find(const QString &section, const QString &key) const
{
    for (const Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const Entry &e : s.entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return &e.value;
    }
    return nullptr;
}

int TSettingsFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString *text = find(section, key);
    if (!text)
        return defaultValue;
    bool ok = false;
    // Text such as "12x" or a number outside int's range fails the conversion and gives the
    // default.
    const int value = text->toInt(&ok);
    return ok ? value : defaultValue;
}

bool TSettingsFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any non-zero integer reads as true; text that is no integer, such as "yes", gives the
    // default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QDate TSettingsFile::readDate(const QString &section, const QString &key, const QDate &defaultValue) const
{
    const QString *text = find(section, key);
    if (!text)
        return defaultValue;
    // ISO form is tried first, as writeDate writes it; the system locale's short form is the
    // fallback, so what else is accepted depends on the machine's locale.
    QDate date = QDate::fromString(*text, Qt::ISODate);
    if (!date.isValid())
        date = QLocale::system().toDate(*text, QLocale::ShortFormat);
    return date.isValid() ? date : defaultValue;
}

QString TSettingsFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QString *text = find(section, key);
    return text ? *text : defaultValue;
}

QList<int> TSettingsFile::readIdList(const QString &section, const QString &key) const
{
    return ParseIdList(readString(section, key, QString()));
}

bool TSettingsFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // The copy lets the in-memory state be restored when the save fails, so memory and disk keep
    // matching.
    const QVector<Section> before = m_sections;
    Section *target = nullptr;
    for (Section &s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            target = &s;
    if (!target) {
        m_sections.append({section, {}});
        target = &m_sections.last();
    }
    bool found = false;
    for (Entry &e : target->entries) {
        // The key keeps the spelling it already has in the file; only the value changes.
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            found = true;
        }
    }
    if (!found)
        target->entries.append({key, value});
    // The whole file is written again, not just this key.
    if (save())
        return true;
    m_sections = before;
    return false;
}

bool TSettingsFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool TSettingsFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TSettingsFile::writeDate(const QString &section, const QString &key, const QDate &value)
{
    return writeString(section, key, value.toString(Qt::ISODate));
}

bool TSettingsFile::writeIdList(const QString &section, const QString &key, const QList<int> &ids)
{
    return writeString(section, key, JoinIdList(ids));
}

bool TSettingsFile::flush()
{
    return save();
}

bool TSettingsFile::save() const
{
    QByteArray text;
    for (const Section &s : m_sections) {
        // Every section is followed by a blank line; a section without entries is still written as
        // its header.
        text += '[' + s.name.toUtf8() + "]\n";
        for (const Entry &e : s.entries)
            text += e.key.toUtf8() + '=' + e.value.toUtf8() + '\n';
        text += '\n';
    }
    QString error;
    if (WriteWholeFile(m_path, text, &error))
        return true;
    qCWarning(lcFiles).noquote() << "Cannot write the settings file" << m_path << "-" << error;
    return false;
}

QList<int> TSettingsFile::ParseIdList(const QString &text)
{
    QList<int> ids;
    // Empty parts are skipped and parts that are not integers are dropped: "1||2| x |3" gives 1,
    // 2, 3.
    const QStringList parts = text.split(u'|', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

QString TSettingsFile::JoinIdList(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    // An empty list gives an empty text, which ParseIdList reads back as an empty list.
    return parts.join(u'|');
}
