#pragma once
// The phone's address book on a desktop: the user's contacts come from a vCard file
// (versions 2.1, 3.0 and 4.0) that he chooses. Asking for access opens the file dialog (on
// the file chosen last time); cancelling it is a refusal. The file is read and parsed on the
// pool and the answer arrives on the main thread; nothing of it is kept or written anywhere.
//
// The reader unfolds continued lines, decodes quoted-printable values (with soft line breaks)
// and backslash escapes, reads UTF-8, and keeps per card the formatted name (FN), the given
// and family names (N) and every TEL value in file order. A card without a name and without a
// number is junk and skipped, as is anything outside BEGIN:VCARD ... END:VCARD.
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QWidget;

namespace platform {

struct AddressCard {
    QString formattedName;  // FN
    QString givenName;      // N, second component
    QString familyName;     // N, first component
    QStringList phones;     // every TEL, in file order
    // Every instant-message address of the SIP service or of no named service (IMPP, X-SIP),
    // in file order, as written ("sip:ann@example.org" or "ann@example.org").
    QStringList sipAddresses;
};

}  // namespace platform

// Its members are Qt's implicitly shared texts and lists: a list of cards grows by moving its
// bytes, not card by card.
Q_DECLARE_TYPEINFO(platform::AddressCard, Q_RELOCATABLE_TYPE);

namespace platform {

class AddressBook {
public:
    // Files above this size are not read at all.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    enum class Access {
        Granted,     // the file was read; the cards may still be none
        Refused,     // the user cancelled the choice
        TooLarge,    // above kMaxFileBytes
        Unreadable,  // missing or unreadable file
    };
    struct Result {
        Access access = Access::Refused;
        QString path;
        QList<AddressCard> cards;
    };
    using Callback = std::function<void(const Result&)>;

    // The vCard cards of the text, in order.
    static QList<AddressCard> parse(const QByteArray& data);
    // Reads and parses one file, on the calling thread.
    static Result readFile(const QString& path);
    // Lets the user choose the file (the last chosen one offered first), reads it on the pool
    // and answers on the main thread, exactly once.
    static void requestAccess(QWidget* parent, Callback done);

    // The file chosen last (kept between runs); empty when none.
    static QString lastFile();
    static inline const QString kLastFileKey = QStringLiteral("platform/addressBookLastFile");
};

}  // namespace platform
