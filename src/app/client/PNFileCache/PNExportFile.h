#pragma once
// Saving a spreadsheet (or any file) the server sends as Base64 into the signed-in user's file
// cache: under the server's name reduced to a safe one, written whole or not at all.
#include <QtCore/QString>
#include <QtCore/QVariant>

class PNExportFile {
public:
    // The saved file's path; empty when the name is missing, the data is missing or not
    // Base64, no user is signed in, or the write fails. A failure never leaves a partial
    // file, and an older file of that name stays as it was.
    static QString saveBase64(const QString& fileName, const QVariant& base64Text);
};
