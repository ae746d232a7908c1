// Message text from peers through the markup parser (faces, links, mentions, bare addresses),
// the link label's markup and the chat text conversion. What must hold: every range and face
// position lies inside the shown text, only http and https addresses are ever openable, and
// plain text comes back from the chat conversion as it went in.
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>

#include "FuzzSupport.h"
#include "foundation/PNEmotionHelper.h"
#include "uikit/PNEmotionText.h"
#include "uikit/HyperLabel.h"

FUZZ_INIT

namespace {

bool inside(const PNRange& r, qsizetype size) {
    return r.location >= 0 && r.length >= 0 && r.end() <= size;
}

bool isWebAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    PNMarkup::Options options;
    options.mentions = data[0] & 1;
    options.bareLinks = data[0] & 2;

    const PNMarkup::Result r = PNMarkup::parse(text, options);
    FUZZ_CHECK(r.faceIndex.size() == r.shown.size());
    for (const PNMarkup::Face& f : r.faces) {
        FUZZ_CHECK(f.position >= 0 && f.position < r.shown.size());
        FUZZ_CHECK(r.shown.at(f.position) == QChar(PNMarkup::kObjectChar));
        FUZZ_CHECK(r.faceIndex.at(f.position) >= 0);
    }
    for (const PNMarkup::Link& l : r.links) {
        FUZZ_CHECK(inside(l.range, r.shown.size()));
        const QUrl url = PNMarkup::openableUrl(l);
        FUZZ_CHECK(!url.isValid() || isWebAddress(url));
    }
    for (const PNMarkup::Mention& m : r.mentions) FUZZ_CHECK(inside(m.range, r.shown.size()));

    const HyperLabel::Parsed h = HyperLabel::parse(text);
    FUZZ_CHECK(h.nameStart == -1 || (h.nameStart >= 0 && h.nameLength >= 0 &&
                                     h.nameStart + h.nameLength <= h.display.size()));
    FUZZ_CHECK(h.link.isEmpty() || isWebAddress(h.link));

    // Text without line or object characters survives the chat conversion unchanged.
    bool plain = true;
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph || c == QChar(PNMarkup::kObjectChar) ||
            c.isSurrogate()) {
            plain = false;
            break;
        }
    }
    if (plain) {
        QTextDocument doc;
        QTextCursor(&doc).insertText(text);
        FUZZ_CHECK(PNChatText::textForChat(&doc) == text);
    }
    return 0;
}
