#pragma once
// The confirmation of a creator authorisation: one sentence saying whom the authoriser is about
// to authorise, in which scope, for how many organisations and (when granted) how many onward
// authorisations; for a known person also his profile and the remark names he carries in the
// authoriser's organisations, so that the authoriser can check he has the right person. Only
// "确定" reaches the callback.
#include <QtCore/QStringList>

#include <memory>

#include "uikit/AlertView_Base.h"

class CD_User_Protocol;
class QScrollArea;
struct SelectIndustryModel;

class AlertView_LicenseCreater : public AlertView_Base {
    Q_OBJECT
public:
    static inline const QString kSure = QStringLiteral("确定");
    static inline const QString kCancel = QStringLiteral("取消");
    static constexpr double kProfileMaxHeight = 169;

    // Makes, raises above the keyboard and shows the alert; the caller sets the callback.
    static AlertView_LicenseCreater* aleartWithOrgMax(qint64 orgMax, qint64 authMax,
                                                      const std::shared_ptr<CD_User_Protocol>& optUser,
                                                      const QString& number, const SelectIndustryModel& industry);

    AlertView_LicenseCreater(qint64 orgMax, qint64 authMax, const std::shared_ptr<CD_User_Protocol>& optUser,
                             const QString& number, const SelectIndustryModel& industry, QWidget* parent = nullptr);

    // The sentence as read.
    static QString sentenceFor(qint64 orgMax, qint64 authMax, const QString& number, const SelectIndustryModel& industry);
    QString sentence() const { return sentence_; }
    // The profile lines as read, top to bottom ("昵称：…", "性别：…", …, remark lines).
    QStringList profileLines() const { return profileLines_; }
    QScrollArea* profileView() const { return profileView_; }
    // The person's remark names in the signed-in user's organisations: "<name>(<org name>)".
    static QStringList organizationRemarksWithOptUser(const std::shared_ptr<CD_User_Protocol>& optUser);

private:
    QString sentence_;
    QStringList profileLines_;
    QScrollArea* profileView_ = nullptr;
};
