#pragma once
// The face table and the message text markup.
//
// Message texts travel as plain text with three kinds of markup: face words ("/" and a short
// word, drawn as one picture), links "[#name::address#]" (shown as the name) and mentions
// "[@name@]" (shown as "@name"); some displays also turn bare web addresses into links.
// PNMarkup::parse interprets a text in the one order every display uses: faces (by table
// order, until none is left), then links, then mentions, then bare addresses outside links.
// All positions are UTF-16 units of the text as left by the last step.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <optional>
#include <vector>

#include "foundation/PNRange.h"

struct PNEmotionPair {
    QString emotion;
    PNRange range;
};

class PNEmotionHelper {
public:
    // The word that is drawn with another word's picture and is no key of the face keyboard.
    static constexpr const char* kExtraWord = "/抱拳";
    static constexpr const char* kExtraWordPicture = "/恭维";

    // The one table, read on first use (any thread).
    static PNEmotionHelper& shared();
    // The face keyboard's words, as stored (without the extra word).
    static QStringList faceWords();
    // The picture resource name of the table entry at zero-based position i.
    static QString imageNameForIndex(int i);
    // Registers the drawn face pictures under their resource names; later calls do nothing.
    static void registerPictures();
    // The drawn picture of entry i at the given size in pixels.
    static QImage drawFace(int i, int pixels);

    // The stored words followed by the extra word.
    const QStringList& emotionNames() const { return names_; }
    // The first table word, in table order, that occurs in the text, with its first occurrence.
    std::optional<PNEmotionPair> emotionForText(const QString& text) const;
    // Table position of a word (the extra word counts as its picture's word); -1 when unknown.
    int pictureIndexForKey(const QString& word) const;
    // The picture of a word; null for a word not in the table.
    QImage emotionImageForKey(const QString& word) const;
    // Table positions of the words that may start at `at` of the text (its first one or two
    // units match), in table order; every one still has to be compared in full.
    QList<int> candidatesAt(QStringView text, qsizetype at) const;
    // pictureIndexForKey of the table word at position n.
    int pictureIndexOfEntry(int n) const { return pictures_.value(n, -1); }

private:
    PNEmotionHelper();
    QStringList names_;
    QList<int> pictures_;
    // Table positions by the first unit (words of one unit) and by the first two units.
    QHash<char16_t, QList<int>> byFirstUnit_;
    QHash<quint32, QList<int>> byFirstTwoUnits_;
    // Whether some word starts with a unit: most units of a text start none.
    std::vector<bool> startsWord_ = std::vector<bool>(0x10000, false);
};

namespace PNMarkup {

// U+FFFC stands for one face picture in a parsed text.
inline constexpr char16_t kObjectChar = 0xFFFC;

struct Link {
    QString linkName;
    QString linkUrl;
    PNRange range;  // of the shown name
    bool isOtherLink = false;  // a bare address rather than "[#..#]"
};

struct Mention {
    QString text;  // "@" + name
    PNRange range;
};

struct Face {
    int position = 0;  // of its U+FFFC in `shown`
    QString word;
};

struct Result {
    QString shown;         // faces as U+FFFC, markup replaced by what it shows
    QList<Face> faces;     // in text order
    QList<Link> links;     // "[#..#]" links in text order, then bare addresses in text order
    QList<Mention> mentions;
    // Face picture index at a position of `shown`, -1 for a plain character (a U+FFFC that
    // came with the text itself stays plain).
    QList<int> faceIndex;
};

struct Options {
    bool mentions = false;   // "[@name@]" becomes "@name"; otherwise it stays as written
    bool bareLinks = false;  // bare web addresses outside links become links
};

Result parse(const QString& text, const Options& options);

// One complete link at or after `from`: its range and the name and address, or nothing when
// the first "[#" at or after `from` has no "::" and "#]" after it.
struct LinkMatch {
    int start = 0, end = 0;  // "[#" .. "#]" inclusive: [start, end)
    int nameStart = 0, nameEnd = 0, urlStart = 0, urlEnd = 0;
};
std::optional<LinkMatch> findLink(const QString& text, int from);

// The address a link opens: a web address (http or https with a host), or an invalid address
// when it may not be opened.
QUrl openableUrl(const Link& link);

}  // namespace PNMarkup
