#pragma once
// A range of text positions (location and length), written as the platform writes ranges:
// "{5, 3}".
#include <QtCore/QString>

struct PNRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    QString toString() const { return QStringLiteral("{%1, %2}").arg(location).arg(length); }
    friend bool operator==(const PNRange&, const PNRange&) = default;
};
