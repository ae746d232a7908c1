/*
 * Specialises the shared poll composer for scores by overriding its message type, screen title and
 * pages; the constructors are inherited as they are.
 */
#pragma once
// The score composer: "文字评分" and "图片评分", kind 9.
#include "features/Vote/AnnmentPollCompose_VC.h"

class Annment_NewScore_VC : public AnnmentPollCompose_VC {
    Q_OBJECT
public:
    using AnnmentPollCompose_VC::AnnmentPollCompose_VC;
    quint64 msgType() const override { return 9; }

protected:
    QString screenTitle() const override { return QStringLiteral("编辑评分公告"); }
    QList<std::pair<QString, AnnmentPoll_New_View*>> makePages(const QRectF& frame) override;
};
