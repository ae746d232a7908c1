#pragma once
// Saves and finds the comments of announcements, each with its message record and links.
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_Org_Ann_Comment;

class CD_Org_Ann_CommentManager : public CoreDataModelManagerBase {
public:
    using CommentPtr = std::shared_ptr<CD_Org_Ann_Comment>;

    // Saves the comment of the record's "_id" (kept as msg_id; a new one when missing) with
    // its content as a message record, links it to the author's and addressee's stored
    // organisation, person and membership (nothing where none is stored), keeps the first
    // reply's id in `reserve`, and then saves every entry of "org_notice_comment_replys" the
    // same way. Returns the comment; nullptr for an empty record or when no store is open.
    static CommentPtr saveWithDictionary(const QVariantMap& dic);
    // Saves the records of one page as above, in order, looking each organisation, person and
    // membership they name up once: a page of comments and their replies names a few hundred
    // over thousands of records. Answers the comments saved, in order.
    static QList<CommentPtr> saveWithDictionaries(const QList<QVariantMap>& dics);
    static CommentPtr getModelByMsgId(const QString& msgId);
};
