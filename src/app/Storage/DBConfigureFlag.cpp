/*
 * Keeps one integer flag in an XML property list. Reading loads the top-level dictionary into a
 * map and picks the key; writing loads it the same way, changes the key and writes the whole map
 * back, so the other entries travel along. Nothing is cached, so each call goes to the file on
 * disk.
 */
#include "DBConfigureFlag.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QVariantMap>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include "foundation/Paths.h"

namespace DBConfigureFlag {
namespace {

const QString kManageDataBaseKey = QStringLiteral("ManageDataBase");

// Reads the top-level dictionary of an XML property list: texts, integers, reals and
// booleans; other values are kept as their text.
bool readPlist(const QString& path, QVariantMap& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QXmlStreamReader xml(&file);
    QString key;
    bool inDict = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        // Only the first dict is the top level. A later one is a value and is consumed as text by
        // the last branch, so its inner keys do not appear as entries.
        if (name == u"dict" && !inDict) {
            inDict = true;
        } else if (!inDict) {
            continue;
        } else if (name == u"key") {
            key = xml.readElementText();
        } else if (name == u"true" || name == u"false") {
            // The name is a view into the reader's own storage, so it is compared before the
            // reader moves on.
            out.insert(key, name == u"true");
            xml.skipCurrentElement();
        } else if (name == u"integer") {
            out.insert(key, xml.readElementText().trimmed().toLongLong());
        } else if (name == u"real") {
            out.insert(key, xml.readElementText().trimmed().toDouble());
        } else {
            out.insert(key, xml.readElementText(QXmlStreamReader::IncludeChildElements));
        }
    }
    // On a parse error out may already hold some entries; both callers discard it then.
    return !xml.hasError();
}

bool writePlist(const QString& path, const QVariantMap& values) {
    // QSaveFile replaces the old file only at commit, so a write that fails part way leaves the
    // old contents in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("dict"));
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        xml.writeTextElement(QStringLiteral("key"), it.key());
        switch (it->typeId()) {
        case QMetaType::Bool:
            // A property list states a boolean by the element's name, not its text, which is how
            // readPlist takes it.
            xml.writeEmptyElement(it->toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            xml.writeTextElement(QStringLiteral("integer"), QString::number(it->toLongLong()));
            break;
        case QMetaType::Double:
            xml.writeTextElement(QStringLiteral("real"), QString::number(it->toDouble()));
            break;
        default:
            xml.writeTextElement(QStringLiteral("string"), it->toString());
        }
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return file.commit();
}

}  // namespace

QString filePath() { return platform::Paths::caches() + QStringLiteral("/Configure.plist"); }

int getDBManagerValue() {
    QVariantMap values;
    if (!readPlist(filePath(), values)) return 0;
    return values.value(kManageDataBaseKey).toInt();
}

void setDBManagerValue(int value) {
    QVariantMap values;
    // A file that does not parse is left alone: writing back a partly read map would drop the
    // entries after the error.
    if (!QFile::exists(filePath()) || !readPlist(filePath(), values)) return;
    values.insert(kManageDataBaseKey, qint64(value));
    writePlist(filePath(), values);
}

}  // namespace DBConfigureFlag
