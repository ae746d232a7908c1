/*
 * Completes a typed address with a scheme if it has none, then hands it as a QUrl to the shared
 * application, whose answer goes back unchanged.
 */
#include "foundation/PNApplicationExtension.h"

#include <QtCore/QUrl>

#include "foundation/PNStringExtension.h"
#include "ui/Application.h"

namespace PNApplication {

QString availableURLString(const QString& text) {
    const QString trimmed = PNString::trim(text);
    for (const char* scheme : {"http:", "https:", "ftp:"})
        if (trimmed.contains(QLatin1String(scheme), Qt::CaseInsensitive)) return trimmed;
    return QStringLiteral("http://%1").arg(trimmed);
}

bool openURLString(const QString& text) {
    return platform::Application::shared().openURL(QUrl(availableURLString(text)));
}

}  // namespace PNApplication
