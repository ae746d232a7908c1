/*
 * Fits the shared poll composer to votes by overriding just the message type, the screen title and
 * the list of pages.
 */
#pragma once
// The vote composer: "文字投票" and "图片投票", kind 7.
#include "AnnmentPollCompose_VC.h"

class Annment_NewVote_VC : public AnnmentPollCompose_VC {
    Q_OBJECT
public:
    using AnnmentPollCompose_VC::AnnmentPollCompose_VC;
    quint64 msgType() const override { return 7; }

protected:
    QString screenTitle() const override { return QStringLiteral("编辑投票公告"); }
    QList<std::pair<QString, AnnmentPoll_New_View*>> makePages(const QRectF& frame) override;
};
