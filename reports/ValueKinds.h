#pragma once

#include <QVariant>

// What kind of value a cell or a report field holds, as the report engine
// prints it and the exporter writes it.

inline bool IsNumberValue(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

inline bool IsIntegerValue(const QVariant &v)
{
    return IsNumberValue(v) && v.metaType().id() != QMetaType::Double && v.metaType().id() != QMetaType::Float;
}

inline bool IsDateValue(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QDate || v.metaType().id() == QMetaType::QDateTime;
}
