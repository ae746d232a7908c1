#pragma once
// Digest helpers kept under their historical names.
#include <QtCore/QString>

class Util {
public:
    // 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes.
    static QString md5Hash(const QString& text);
    // The same as ShareMethods::changeToSHA1.
    static QString sha1(const QString& text);
};
