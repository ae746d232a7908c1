/*
 * Looks up the user's text for a server error code in a table built once, on the first call.
 */
#include <QtCore/QHash>

#include "foundation/ShareMethodsCore.h"

QString ShareMethodsCore::getErrDescByCode(qint64 code) {
    static const QHash<qint64, QString> kTexts = {
        {556, QStringLiteral("您的权限不够")},
        {679, QStringLiteral("组织名称已存在，不能创建同名组织")},
        {683, QStringLiteral("该用户不是组织用户")},
        {6879, QStringLiteral("同名组织不能申请上下级关系")},
        {66701, QStringLiteral("ZeltaVoice用户认证失败")},
        {66702, QStringLiteral("您不是ZeltaVoice管理员，不能添加自定义标签")},
        {73102, QStringLiteral("账户余额不足")},
        {80903, QStringLiteral("您已添加的标签数量已达到上限")},
        {80905, QStringLiteral("该标签已经关闭评论")},
        {80907, QStringLiteral("操作过于频繁，请稍后再试")},
        {80908, QStringLiteral("对方近期没有和您交流过，不能点赞")},
    };
    // An unknown code gets value()'s default, a null QString, which a caller can tell from a real
    // text with isNull().
    return kTexts.value(code);
}
