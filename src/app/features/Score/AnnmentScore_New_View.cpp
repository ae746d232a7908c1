/*
 * Supplies the texts and settings that turn the shared poll page into a score page, returned by
 * value as a single Kind.
 */
#include "AnnmentScore_New_View.h"

AnnmentPoll_New_View::Kind AnnmentScore_New_View::scoreKind() {
    return {QStringLiteral("score"),
            1,
            QStringLiteral("请输入评分说明"),
            QStringLiteral("请输入评分说明"),
            QStringLiteral("评分说明文字超出限制"),
            QStringLiteral("选项不足一项"),
            QStringLiteral("默认可匿名，评分%1%2， 评分结果始终可见"),
            QStringLiteral("评分结果显示"),
            {QStringLiteral("结果不可见"), QStringLiteral("评分后可见"), QStringLiteral("始终可见")}};
}
