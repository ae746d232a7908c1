#pragma once
// What a person sees of the alerts on screen, for tests of screens that raise them.
#include <QtCore/QStringList>
#include <QtWidgets/QLabel>

#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Manager.h"

namespace testsupport {

// The messages of the message alerts on screen, oldest first.
inline QStringList shownAlertMessages() {
    QStringList out;
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews())
        if (auto* alert = qobject_cast<AlertView_Alert*>(a)) out << alert->message();
    return out;
}

// The newest alert of that kind on screen, or null.
template <typename T>
T* lastAlertOf() {
    const auto all = AlertView_Manager::shared().alertViews();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (auto* a = qobject_cast<T*>(*it)) return a;
    return nullptr;
}

// The alert on screen (not fading out) that shows a label reading exactly that text, or null:
// found by what it shows, whatever kind of alert draws it.
inline AlertView_Base* shownAlertReading(const QString& text) {
    for (AlertView_Base* a : AlertView_Manager::shared().alertViews()) {
        if (a->isHiding()) continue;
        for (QLabel* label : a->findChildren<QLabel*>())
            if (label->isVisibleTo(a) && label->text() == text) return a;
    }
    return nullptr;
}

}  // namespace testsupport
