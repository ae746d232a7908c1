// Link text from messages, announcements and scanned codes through every gate that decides
// what may be opened: the link label (its markup, then a tap), the message link check, the
// scheme-less address helper and the application's own opener. What must hold: only an http or
// https address with a host ever reaches the opener; a tap opens exactly the address the label
// understood; the label's name range lies inside the shown text, and that text is what a
// person sees (the markup gone, everything else kept).
#include "FuzzSupport.h"
#include "foundation/PNApplicationExtension.h"
#include "foundation/PNEmotionHelper.h"
#include "uikit/HyperLabel.h"
#include "ui/Application.h"

FUZZ_INIT

namespace {

bool linksIsWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QList<QUrl>& linksOpened() {
    static QList<QUrl> opened;
    return opened;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool openerSet = [] {
        platform::Application::shared().setUrlOpener([](const QUrl& url) {
            linksOpened() << url;
            return true;
        });
        return true;
    }();
    (void)openerSet;
    QList<QUrl>& opened = linksOpened();
    opened.clear();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    static HyperLabel* label = new HyperLabel();
    label->setText(text);
    const HyperLabel::Parsed parsed = HyperLabel::parse(text);
    FUZZ_CHECK(label->displayText() == parsed.display);
    FUZZ_CHECK(label->hyperLink() == parsed.link);
    if (parsed.nameStart < 0) {
        FUZZ_CHECK(parsed.display == text && parsed.link.isEmpty());
    } else {
        FUZZ_CHECK(parsed.nameLength >= 0 && parsed.nameStart + parsed.nameLength <= parsed.display.size());
        FUZZ_CHECK(parsed.display.size() < text.size());
        FUZZ_CHECK(text.startsWith(parsed.display.left(parsed.nameStart)));
    }
    label->hyperLinkClicked();
    if (parsed.link.isEmpty()) {
        FUZZ_CHECK(opened.isEmpty());
    } else {
        FUZZ_CHECK(opened == QList<QUrl>{parsed.link});
    }

    PNMarkup::Link link;
    link.linkUrl = text;
    const QUrl openable = PNMarkup::openableUrl(link);
    FUZZ_CHECK(!openable.isValid() || linksIsWebAddress(openable));

    opened.clear();
    const bool didOpen = PNApplication::openURLString(text);
    platform::Application::shared().openURL(QUrl(text));
    platform::Application::shared().openURL(QUrl(text, QUrl::StrictMode));
    FUZZ_CHECK(didOpen == (!opened.isEmpty() && opened.first() == QUrl(PNApplication::availableURLString(text))));
    for (const QUrl& url : opened) FUZZ_CHECK(linksIsWebAddress(url));
    return 0;
}
