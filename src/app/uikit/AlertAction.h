#pragma once
// One choice that an alert or a menu offers: the text on its button and what choosing it does.
// A menu or a confirmation is made from a list of them in the order shown, each entry added
// where its condition is tested, so the handler travels with its entry and nothing is decided
// afterwards by comparing the chosen text.
//
//   AlertActions items;
//   items.append({"删除", [this] { remove(); }});
//   if (canShare) items.append({"分享", [this] { share(); }});
//   AlertView_Choose::alertWithTitle("操作", items, this);   // nothing runs once this is gone
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

#include "foundation/Guard.h"

struct AlertAction {
    QString text;
    // Empty: choosing the entry only closes the alert.
    std::function<void()> handler;
};

using AlertActions = QList<AlertAction>;

// The button titles of the entries, in order.
inline QStringList alertActionTexts(const AlertActions& actions) {
    QStringList texts;
    texts.reserve(actions.size());
    for (const AlertAction& a : actions) texts << a.text;
    return texts;
}

// The handler tied to `owner`'s life: it runs nothing once owner is gone (unguarded without
// an owner; an empty handler stays empty).
inline std::function<void()> alertHandlerFor(const QObject* owner, std::function<void()> handler) {
    if (!handler || !owner) return handler;
    return platform::guard(owner, std::move(handler));
}
