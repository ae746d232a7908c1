/*
 * Creates the composer's two pages, text first and picture second, each paired with its title.
 */
#include "Annment_NewScore_VC.h"

#include "AnnmentScore_New_View.h"

QList<std::pair<QString, AnnmentPoll_New_View*>> Annment_NewScore_VC::makePages(const QRectF& frame) {
    return {{QStringLiteral("文字评分"), new AnnmentScore_NewText_View(frame)},
            {QStringLiteral("图片评分"), new AnnmentScore_NewImage_View(frame)}};
}
