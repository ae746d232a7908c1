/*
 * Turns a tab's type, a few counts and a distance into the names, texts and sizes the tag map
 * shows. The functions keep no state and can be called in any order. markImageName builds on
 * kindWord, and its names have to agree with the images TagMapMarks registers.
 */
#include "TagMapRules.h"

#include <cmath>
#include <limits>

#include "Logic/TagManagerHandler.h"
#include "foundation/TagKind.h"

namespace TagMapRules {

qint64 searchedKind(qint64 tabType) {
    if (!TagKind::isValid(tabType)) return 0;
    return TagManagerHandler::oppositeTagTypeWithTagType(tabType);
}

bool passesShownUids(qint64 tabType) {
    return tabType == tagTypeValue(TagType::Hobby) || tabType == tagTypeValue(TagType::Industry);
}

// The word names the kind being searched for, not the tab's own: a need tab looks for adept
// people, so it yields "adept".
QString kindWord(qint64 tabType) {
    switch (TagType(tabType)) {
    case TagType::Hobby:
    case TagType::Industry:
        return QStringLiteral("hobby");
    case TagType::Need:
    case TagType::TutorDemand:
        return QStringLiteral("adept");
    case TagType::Adept:
    case TagType::TutorSupply:
    case TagType::ZeltaAnswer:
        return QStringLiteral("need");
    case TagType::ZeltaProblem:
        return QStringLiteral("answer");
    default:
        return {};
    }
}

QString markImageName(qint64 count, bool leaderIsVolunteer, bool volunteerMode, qint64 tabType) {
    const QString word = kindWord(tabType);
    // Group size goes before the volunteer and asker pins. A hobby group of 14 is held at 10 and
    // gives icon_map_hobby_10.png.
    if (count >= 2) return QStringLiteral("icon_map_%1_%2.png").arg(word).arg(qMin<qint64>(count, kMostNumberedMark));
    if (leaderIsVolunteer && volunteerMode) return QStringLiteral("icon_map_volunteer.png");
    if (tabType == tagTypeValue(TagType::ZeltaAnswer)) return QStringLiteral("icon_map_problem.png");
    return QStringLiteral("icon_map_%1.png").arg(word);
}

QString resultLine(qint64 tabType, qint64 chosen, qint64 found, const QString& current) {
    struct Texts {
        const char* none;
        const char* nobody;
        const char* some;
    };
    Texts t{};
    if (tabType == tagTypeValue(TagType::Hobby) || tabType == tagTypeValue(TagType::Industry)) {
        t = {"没有选择标签,推荐%1人", "附近没有找到有共同兴趣爱好的人", "找到共同兴趣爱好的%1人"};
    } else if (TagManagerHandler::isAdeptWithTagType(tabType)) {
        t = {"没有选择标签,推荐有需求的%1人", "附近没有找到有需求的人", "找到有需求的%1人"};
    } else if (TagManagerHandler::isNeedWithTagType(tabType)) {
        t = {"没有选择标签,推荐能为您提供帮助的%1人", "附近没有找到能为您提供帮助的人", "找到能为您提供帮助的%1人"};
    } else if (tabType == tagTypeValue(TagType::ZeltaProblem)) {
        t = {"没有选择标签,推荐能为您提供解答的%1人", "附近没有找到能为您提供解答的人", "找到能为您提供解答的%1人"};
    } else if (tabType == tagTypeValue(TagType::ZeltaAnswer)) {
        t = {"没有选择标签,推荐有提问的%1人", "附近没有找到有提问的人", "找到有提问的%1人"};
    } else {
        return current;
    }
    // No chosen chip is tested first, so an empty result without chips still reads as a
    // recommendation, of 0 people. The "nobody" text has no %1 and is returned without arg.
    if (chosen == 0) return QString::fromUtf8(t.none).arg(found);
    if (found == 0) return QString::fromUtf8(t.nobody);
    return QString::fromUtf8(t.some).arg(found);
}

QString distanceText(double metres) {
    if (!std::isfinite(metres) || metres < 0) metres = 0;
    // The cast cuts off the fraction, so 999.9 gives "999m" and not "1000m".
    if (metres < 1000) return QStringLiteral("%1m").arg(qint64(metres));
    // Beyond any city's reach the figure is only held, not grown.
    const double held = std::min(metres, double(std::numeric_limits<qint32>::max()));
    const qint64 m = qint64(held);
    // A decimal appears from 100 m past the full kilometre: 1099 gives "1km" and 1100 "1.1km". The
    // printed figure is rounded, so 1960 gives "2.0km".
    if (m % 1000 >= 100) return QString::asprintf("%0.1fkm", held / 1000);
    return QStringLiteral("%1km").arg(m / 1000);
}

QString likeCountText(qint64 likes) { return likes < 1000 ? QString::number(likes) : QStringLiteral("999+"); }

// Three people give 168, five or more 280, and a negative count 0.
double popupHeight(qint64 count) {
    return count <= kPopupMostRows ? kPersonRowHeight * double(qMax<qint64>(count, 0)) : kPersonRowHeight * kPopupMostRows;
}

}  // namespace TagMapRules
