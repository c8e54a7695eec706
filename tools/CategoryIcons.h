#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct CategoryIcon
{
    QString name;
    QByteArray bitmap; // Windows BMP file bytes
};

// The category types a new book starts with, each with a drawn icon.
QVector<CategoryIcon> CategoryIcons();
