/*
 * Implements the three message-related entities and turns a message's colour code into a QColor,
 * through one resolver shared by all messages and guarded by a mutex.
 */
#include "CD_Message.h"

#include <mutex>

#include "foundation/ShareMethodsCore.h"

PN_ENTITY_IMPL(CD_Message, CD_Message_FIELDS, "msg_id")
PN_ENTITY_IMPL(CD_MessagePageInfo, CD_MessagePageInfo_FIELDS, "msg_category,opt_id")
PN_ENTITY_IMPL(CD_ShortHands, CD_ShortHands_FIELDS, "msg_id")

namespace {
std::mutex gResolverMutex;
CD_Message::ColorResolver gResolver;
}  // namespace

void CD_Message::setColorResolver(ColorResolver resolver) {
    std::lock_guard lock(gResolverMutex);
    gResolver = std::move(resolver);
}

QColor CD_Message::description_color_color(const QColor& defaultColor) const {
    const QString code = description_color();
    if (code.isEmpty()) return defaultColor;
    // Copied under the lock but called after its release, so a slow resolver holds up nobody and
    // one that calls setColorResolver itself does not deadlock.
    ColorResolver resolver;
    {
        std::lock_guard lock(gResolverMutex);
        resolver = gResolver;
    }
    if (resolver) return resolver(code);
    return ShareMethodsCore::descriptionColorByColorString(code);
}
