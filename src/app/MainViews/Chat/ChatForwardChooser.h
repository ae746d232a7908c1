#pragma once
// Where a forwarded chat message goes: until the people pickers exist, the user picks one of
// his own conversations (one-to-one, organisation and qun rows of the conversation list,
// newest first) from a choice list; the pick forwards a copy of the message there.
#include <QtCore/QList>
#include <QtCore/QString>

#include "Storage/Message.h"

class AlertView_Choose;

class ChatForwardChooser {
public:
    static inline const QString kTitle = QStringLiteral("选择转发对象");
    static inline const QString kNoTarget = QStringLiteral("没有可转发的会话");

    struct Target {
        QString id;
        int communicateType = 0;
        QString title;
    };
    // The conversations a message can be forwarded to, in the list's order.
    static QList<Target> targets();
    // Shows the choice list for the message (a toast when there is no conversation); answers the
    // list, or null.
    static AlertView_Choose* show(const MessagePtr& message);
};
