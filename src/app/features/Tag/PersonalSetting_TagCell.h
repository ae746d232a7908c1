#pragma once
// The personal settings row that lists a user's tags of one type as one wrapped line of names
// under a title ("兴趣爱好" for hobbies, else the type's word), "无" when there are none. It reads
// the local table only; its height grows with the line.
#include <QtCore/QPointer>

#include "uikit/UITableViewCellEx.h"

class QLabel;

class PersonalSetting_TagCell : public UITableViewCellEx {
    Q_OBJECT
public:
    static const QString kHobbyTitle;  // "兴趣爱好"
    static const QString kNoneText;    // "无"
    static const QString kSeparator;   // "、"

    explicit PersonalSetting_TagCell(Style style = Style::Default, const QString& reuseIdentifier = {},
                                     QWidget* parent = nullptr);
    ~PersonalSetting_TagCell() override;

    qint64 tagType() const { return tagType_; }
    void setTagType(qint64 type) { tagType_ = type; }
    QLabel* titleLbl() const { return titleLbl_; }
    // The line of names.
    QLabel* tagsLbl() const { return tagsLbl_; }
    // Shows the user's entries of the type as stored now.
    void setUid(const QString& uid, qint64 tagType);

private:
    void buildTagsView(const QStringList& names);

    qint64 tagType_ = 0;
    QString userUid_;
    QLabel* titleLbl_ = nullptr;
    QWidget* view_ = nullptr;
    QPointer<QLabel> tagsLbl_;
};
