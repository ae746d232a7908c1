#pragma once
// Reading the user rows of the poll lists: a value as text whether the server sent a string
// or a number, and no value (a null text) when the key is missing.
#include <QtCore/QString>
#include <QtCore/QVariantMap>

namespace pollvalues {

inline QString textOf(const QVariantMap& dictionary, const char* key) {
    const auto it = dictionary.constFind(QLatin1String(key));
    if (it == dictionary.cend() || it->isNull()) return {};
    if (it->typeId() == QMetaType::Double) return QString::number(it->toDouble(), 'g', 15);
    return it->toString();
}

}  // namespace pollvalues
