/*
 * Pairs each vote page with its title, text first; the pages are made without a parent.
 */
#include "Annment_NewVote_VC.h"

#include "AnnmentVote_New_view.h"

QList<std::pair<QString, AnnmentPoll_New_View*>> Annment_NewVote_VC::makePages(const QRectF& frame) {
    return {{QStringLiteral("文字投票"), new AnnmentVote_NewText_View(frame)},
            {QStringLiteral("图片投票"), new AnnmentVote_NewImage_View(frame)}};
}
