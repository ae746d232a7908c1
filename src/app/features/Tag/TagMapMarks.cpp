/*
 * Registers under fixed names the images that the map's marks and rows later ask for by name. Pins
 * go through FriendMapMarks with a colour and a short text; the like mark and the hot-chat button
 * are painted by functions given here. Registration has to come before the first lookup, which is
 * why a person row calls installImages() before it builds its content.
 */
#include "TagMapMarks.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "features/FriendMap/FriendMapMarks.h"
#include "TagMapRules.h"
#include "ui/Images.h"

namespace TagMapMarks {

void installImages() {
    // The initialiser of a function-local static runs once, so each row may call this at no
    // further cost.
    static const bool installed = [] {
        struct Kind {
            const char* word;
            QColor color;
            const char* text;
        };
        // The words must match those TagMapRules::kindWord returns, since markImageName builds the
        // same file names from them.
        const Kind kinds[] = {{"hobby", QColor(0xF5, 0x8A, 0x1F), "趣"},
                              {"adept", QColor(0x19, 0xBE, 0x6B), "长"},
                              {"need", QColor(0x2D, 0x8C, 0xF0), "需"},
                              {"answer", QColor(0x9B, 0x59, 0xB6), "答"}};
        for (const Kind& k : kinds) {
            const QString word = QString::fromLatin1(k.word);
            FriendMapMarks::registerPinImage(QStringLiteral("icon_map_%1.png").arg(word), k.color, QString::fromUtf8(k.text));
            // Numbering starts at 2 because a single person gets the plain pin. For "hobby", n = 3
            // gives icon_map_hobby_3.png showing "3", and n = 10 shows "10+", as that pin also
            // serves larger groups.
            for (int n = 2; n <= TagMapRules::kMostNumberedMark; ++n)
                FriendMapMarks::registerPinImage(QStringLiteral("icon_map_%1_%2.png").arg(word).arg(n), k.color,
                                                 n == TagMapRules::kMostNumberedMark ? QStringLiteral("10+")
                                                                                     : QString::number(n));
        }
        FriendMapMarks::registerPinImage(QStringLiteral("icon_map_volunteer.png"), QColor(0x4D, 0xBE, 0x1E),
                                         QStringLiteral("志"));
        FriendMapMarks::registerPinImage(QStringLiteral("icon_map_problem.png"), QColor(0xE0, 0x3C, 0x31),
                                         QStringLiteral("问"));
        platform::Images::registerPainted(QStringLiteral("icon_good_small.png"), QSizeF(12, 12), [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1, 5, 3, 6));
            QPainterPath thumb;
            thumb.moveTo(5, 5);
            thumb.lineTo(7, 1);
            thumb.lineTo(8.5, 2);
            thumb.lineTo(8, 5);
            thumb.lineTo(11, 5);
            thumb.lineTo(10, 11);
            thumb.lineTo(5, 11);
            thumb.closeSubpath();
            p.drawPath(thumb);
        });
        platform::Images::registerPainted(QStringLiteral("icon_map_discuss"), QSizeF(56, 30), [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xE0, 0x3C, 0x31));
            // A radius of 15 is half the height of 30, which makes the ends full half circles.
            p.drawRoundedRect(QRectF(0, 0, 56, 30), 15, 15);
            p.setPen(Qt::white);
            QFont f = p.font();
            f.setPixelSize(14);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(0, 0, 56, 30), Qt::AlignCenter, QStringLiteral("热聊"));
        });
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace TagMapMarks
