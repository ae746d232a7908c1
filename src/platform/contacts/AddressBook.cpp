/*
 * Reads contact cards from a vCard file the user picks. requestAccess() shows the picker on the
 * caller's thread, reads the file in the pool and brings the result back to the main thread.
 * parse() works in two layers: its loop joins physical lines into logical ones, and each logical
 * line then opens a card, closes it or goes to CardBuilder::property(). There the header is split
 * off first, because its parameters decide how the value's bytes become text; backslash escapes
 * are undone last, on the decoded text.
 */
#include "AddressBook.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>

#include <algorithm>
#include <optional>

#include "foundation/Dispatch.h"
#include "foundation/UserDefaults.h"
#include "ui/FilePicker.h"

namespace platform {

namespace {

bool startsWithNoCase(QByteArrayView text, const char* prefix) {
    const qsizetype n = qsizetype(qstrlen(prefix));
    // A view need not end in a zero byte, so its size is checked before the bytes are compared.
    return text.size() >= n && qstrnicmp(text.constData(), prefix, n) == 0;
}

bool equalsNoCase(QByteArrayView text, const char* word) {
    return text.size() == qsizetype(qstrlen(word)) && qstrnicmp(text.constData(), word, text.size()) == 0;
}

// Where the header of a content line ends: the first ':' outside a quoted parameter value.
qsizetype headerEnd(const QByteArray& line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        // A colon inside quotes belongs to a parameter: TEL;X="a:b":123 ends its header at the
        // second colon.
        if (c == '"') quoted = !quoted;
        else if (c == ':' && !quoted) return i;
    }
    return -1;
}

// The parts of a content line's header (split at unquoted ';'), each trimmed; they point into it.
QList<QByteArrayView> splitHeader(QByteArrayView header) {
    QList<QByteArrayView> parts;
    bool quoted = false;
    qsizetype from = 0;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const char c = header.at(i);
        if (c == '"') quoted = !quoted;
        else if (c == ';' && !quoted) {
            parts << header.sliced(from, i - from).trimmed();
            from = i + 1;
        }
    }
    parts << header.sliced(from).trimmed();
    return parts;
}

// The property name without its group ("item1.TEL" is "TEL").
QByteArrayView propertyName(QByteArrayView first) {
    const qsizetype dot = first.lastIndexOf('.');
    return dot < 0 ? first : first.sliced(dot + 1);
}

struct Params {
    bool quotedPrintable = false;
    QByteArray charset;
    QByteArray serviceType;  // X-SERVICE-TYPE of an instant-message address
};

// Part 0 is the property name, so reading starts at 1. The values are copied, since the parts only
// point into the line. When a parameter is repeated, the last one counts.
Params readParams(const QList<QByteArrayView>& parts) {
    Params p;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArrayView part = parts.at(i);
        const qsizetype eq = part.indexOf('=');
        const QByteArrayView key = eq < 0 ? QByteArrayView() : part.first(eq).trimmed();
        QByteArrayView value = eq < 0 ? part : part.sliced(eq + 1).trimmed();
        // The size check keeps a lone quote, which both starts and ends with '"', from giving a
        // negative length.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.sliced(1, value.size() - 2);
        // Older cards write the encoding without a key, as in TEL;QUOTED-PRINTABLE:..., so a bare
        // word is accepted as well as ENCODING=.
        if ((key.isEmpty() || equalsNoCase(key, "ENCODING")) && equalsNoCase(value, "QUOTED-PRINTABLE"))
            p.quotedPrintable = true;
        else if (equalsNoCase(key, "CHARSET"))
            p.charset = value.toByteArray();
        else if (equalsNoCase(key, "X-SERVICE-TYPE"))
            p.serviceType = value.toByteArray();
    }
    return p;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Works on bytes, not characters, since one character may span several escapes: "=E4=BD=A0" gives
// the three UTF-8 bytes of 你.
QByteArray decodeQuotedPrintable(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 2 < in.size()) {
            const int hi = hexValue(in.at(i + 1)), lo = hexValue(in.at(i + 2));
            if (hi >= 0 && lo >= 0) {
                // For "=E4", hi is 14 and lo is 4: 14 * 16 + 4 = 228, the byte E4. The two digits
                // are skipped here and the '=' by the loop.
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        // A lone '=' (a soft break left at the end) carries nothing.
        if (i == in.size() - 1) break;
        // An '=' without two hex digits after it is kept as ordinary text.
        out += c;
    }
    return out;
}

QString decodeText(QByteArrayView raw, const Params& p) {
    // Held in a local because the view below points into it.
    const QByteArray decoded = p.quotedPrintable ? decodeQuotedPrintable(raw.toByteArray()) : QByteArray();
    const QByteArrayView bytes = p.quotedPrintable ? QByteArrayView(decoded) : raw;
    if (!p.charset.isEmpty() && !equalsNoCase(p.charset, "UTF-8") && !equalsNoCase(p.charset, "UTF8")) {
        QStringDecoder decoder(p.charset.constData());
        // A charset the decoder does not know falls through to UTF-8.
        if (decoder.isValid()) return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// The components of a structured value (split at unescaped ';'), each unescaped.
QStringList components(const QString& value, bool split) {
    // The result has at least one entry, even for an empty value. "Li;Wei\;X;" split gives "Li",
    // "Wei;X" and "". A backslash at the very end has nothing to escape and stays.
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar n = value.at(++i);
            current += (n == u'n' || n == u'N') ? QChar(u'\n') : n;
        } else if (c == u';' && split) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

// A value that is not structured, unescaped (most have nothing to unescape).
QString unescaped(const QString& value) {
    return value.contains(u'\\') ? components(value, false).value(0) : value;
}

// Gathers one card. parse() replaces the whole builder at each BEGIN and END, so nothing carries
// over from one card to the next. A repeated FN or N overwrites the earlier one, while phones and
// SIP addresses add up.
struct CardBuilder {
    AddressCard card;
    bool open = false;

    void property(const QByteArray& line) {
        const qsizetype colon = headerEnd(line);
        if (colon <= 0) return;  // not a content line: junk inside a card is passed over
        const QByteArrayView header = QByteArrayView(line).first(colon);
        const qsizetype cut = header.indexOf(';');
        const QByteArrayView name = propertyName(header.first(cut < 0 ? header.size() : cut).trimmed());
        const bool fn = equalsNoCase(name, "FN"), n = equalsNoCase(name, "N"), tel = equalsNoCase(name, "TEL");
        const bool impp = equalsNoCase(name, "IMPP"), xsip = equalsNoCase(name, "X-SIP");
        // Leaves before any decoding, so long values that are not used, such as embedded photos,
        // cost little.
        if (!fn && !n && !tel && !impp && !xsip) return;
        const Params params = cut < 0 ? Params{} : readParams(splitHeader(header));
        const QString value = decodeText(QByteArrayView(line).sliced(colon + 1), params);
        if (fn) {
            card.formattedName = unescaped(value).trimmed();
        } else if (n) {
            const QStringList parts = components(value, true);
            // value() gives an empty string for a missing component, so an N with only a family
            // name is fine.
            card.familyName = parts.value(0).trimmed();
            card.givenName = parts.value(1).trimmed();
        } else if (impp || xsip) {
            const QString address = unescaped(value).trimmed();
            if (address.isEmpty()) return;
            // The service is the one the entry names, else its address's scheme ("sip:",
            // "xmpp:"); an address of no service at all is taken as a SIP one.
            QString service = xsip ? QStringLiteral("SIP") : QString::fromUtf8(params.serviceType);
            if (service.isEmpty()) {
                const qsizetype scheme = address.indexOf(QLatin1Char(':'));
                // "sip:bob@example" yields "sip" and is kept, scheme included; "xmpp:bob@example"
                // yields "xmpp" and is left out.
                if (scheme > 0) service = address.left(scheme);
            }
            if (service.isEmpty() || service.compare(QLatin1String("SIP"), Qt::CaseInsensitive) == 0)
                card.sipAddresses << address;
        } else {
            QString number = unescaped(value).trimmed();
            // A 4.0 number may be a "tel:" address.
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) number = number.mid(4).trimmed();
            if (!number.isEmpty()) card.phones << number;
        }
    }
};

// Whether a content line asks for quoted-printable decoding (its header names it).
bool isQuotedPrintable(const QByteArray& line) {
    const qsizetype colon = headerEnd(line);
    if (colon < 0) return false;
    // Only the header is searched, so a value that merely mentions the encoding does not count.
    return line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

}  // namespace

QList<AddressCard> AddressBook::parse(const QByteArray& data) {
    QList<AddressCard> cards;
    CardBuilder builder;

    auto logical = [&](const QByteArray& line) {
        if (line.isEmpty()) return;
        const QByteArrayView whole(line);
        const QByteArrayView head = whole.first(std::min<qsizetype>(whole.size(), 16)).trimmed();
        // The match on head proves that the line has at least 6 bytes, so sliced(6) stays in
        // range; the same holds for the 4 of END.
        if (startsWithNoCase(head, "BEGIN:") && equalsNoCase(whole.sliced(6).trimmed(), "VCARD")) {
            // A card that never ended is junk: it is dropped for the new one.
            builder = CardBuilder{};
            builder.open = true;
            return;
        }
        if (!builder.open) return;
        if (startsWithNoCase(head, "END:") && equalsNoCase(whole.sliced(4).trimmed(), "VCARD")) {
            AddressCard& c = builder.card;
            // A card is kept only if it has some name or a phone number. One still open when the
            // data ends is not added.
            if (!c.formattedName.isEmpty() || !c.givenName.isEmpty() || !c.familyName.isEmpty() || !c.phones.isEmpty())
                cards << std::move(c);
            builder = CardBuilder{};
            return;
        }
        builder.property(line);
    };

    QByteArray current;
    qsizetype pos = 0;
    const qsizetype size = data.size();
    while (pos < size) {
        qsizetype end = data.indexOf('\n', pos);
        if (end < 0) end = size;
        qsizetype stop = end;
        if (stop > pos && data.at(stop - 1) == '\r') --stop;
        // Points into data without copying, which holds because data outlives the loop and the
        // cards store decoded strings of their own.
        const QByteArray physical = QByteArray::fromRawData(data.constData() + pos, stop - pos);
        pos = end + 1;
        // Exactly one leading blank is dropped: "NOTE:ab" followed by " cd" becomes "NOTE:abcd".
        if (!physical.isEmpty() && (physical.at(0) == ' ' || physical.at(0) == '\t') && !current.isEmpty()) {
            current.append(physical.constData() + 1, physical.size() - 1);  // a folded line goes on
            continue;
        }
        // Base64 text may end in '=' as well, so the header has to confirm the encoding before the
        // next line is joined on.
        if (current.endsWith('=') && isQuotedPrintable(current)) {
            current.chop(1);  // a soft line break of quoted-printable text
            current.append(physical.constData(), physical.size());
            continue;
        }
        // A logical line is complete only once the next physical line proves not to continue it.
        // On the first pass current is empty and nothing happens.
        logical(current);
        // Not copied: a continuation appended to it makes it a copy of its own.
        current = physical;
    }
    // The last line has no successor to push it out.
    logical(current);
    return cards;
}

// Uses nothing but its argument, so it can run on a pool thread.
AddressBook::Result AddressBook::readFile(const QString& path) {
    Result result;
    result.path = path;
    const QFileInfo info(path);
    if (!info.isFile()) {
        result.access = Access::Unreadable;
        return result;
    }
    if (info.size() > kMaxFileBytes) {
        result.access = Access::TooLarge;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.access = Access::Unreadable;
        return result;
    }
    // The size may have changed since it was looked at: never more than the cap is read.
    const QByteArray data = file.read(kMaxFileBytes + 1);
    // The one byte asked for beyond the cap tells a file of exactly kMaxFileBytes, which is
    // accepted, from a larger one.
    if (data.size() > kMaxFileBytes) {
        result.access = Access::TooLarge;
        return result;
    }
    result.access = Access::Granted;
    result.cards = parse(data);
    return result;
}

QString AddressBook::lastFile() { return UserDefaults::standard().stringForKey(kLastFileKey).value_or(QString()); }

void AddressBook::requestAccess(QWidget* parent, Callback done) {
    FilePicker::pickDocument(parent, QStringLiteral("*.vcf *.vcard"), lastFile(), [done](const QString& path) {
        // An empty path means nothing was picked: done gets a default Result and the remembered
        // file stays as it was.
        if (path.isEmpty()) {
            if (done) done(Result{});
            return;
        }
        // Stored before the file is read, so a file that turns out unreadable or too large is
        // still where the next picker starts.
        UserDefaults::standard().setObject(path, kLastFileKey);
        // The path and callback are captured by value, since this function has returned by the
        // time the work runs.
        runInPool([path, done] {
            Result result = readFile(path);
            runOnMain([result = std::move(result), done] {
                if (done) done(result);
            });
        });
    });
}

}  // namespace platform
