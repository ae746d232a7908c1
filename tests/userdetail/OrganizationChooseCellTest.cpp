// The organisation check row: its statuses, the final ones included, and its glyphs per style.
#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "features/Contacts/OrganizationChoose_Cell.h"
#include "ui/Button.h"

namespace {

using Cell = OrganizationChoose_Cell;

// Runs one row per status through the same checks. Statuses 0, 1 and 2 show no text on the button;
// 3 and 4 show a text in its place and lock the row.
TEST(OrganizationChooseCell, StatusesLockMarkOrEndTheRow) {
    struct Case {
        unsigned status;
        bool chosen, touches, enabled;
        QString title;
    };
    const Case cases[] = {
        {0, false, true, true, {}},
        {1, true, true, true, {}},
        {2, true, false, false, {}},
        {3, false, false, false, Cell::kSentText},
        {4, false, false, false, Cell::kIssuedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Cell cell;
        // Marked beforehand, so the cases show what the status does to an existing mark: 0, 3 and
        // 4 remove it, 1 and 2 leave it on.
        cell.setChosen(true);
        cell.setChooseStatus(c.status);
        EXPECT_EQ(cell.chosen(), c.chosen);
        EXPECT_EQ(cell.takesTouches(), c.touches);
        EXPECT_EQ(cell.radioBtn()->isEnabled(), c.enabled);
        EXPECT_EQ(cell.radioBtn()->title(platform::ControlStateFlag::Normal), c.title);
        EXPECT_EQ(cell.chooseStatus(), c.status);
    }
}

TEST(OrganizationChooseCell, FinalStatusesIgnoreEveryLaterChange) {
    for (unsigned final : {3u, 4u}) {
        Cell cell;
        cell.setChooseStatus(final);
        // Created after the final status is set, so it counts just the signals of the later calls,
        // which must be none.
        QSignalSpy changes(&cell, &Cell::chosenChanged);
        cell.setChosen(true);
        // On an open row, 1 would keep or set the mark and 0 would open it again; here both are
        // ignored.
        cell.setChooseStatus(1);
        cell.setChooseStatus(0);
        EXPECT_FALSE(cell.chosen());
        EXPECT_EQ(cell.chooseStatus(), final);
        EXPECT_EQ(cell.radioBtn()->title(platform::ControlStateFlag::Normal), final == 3 ? Cell::kSentText : Cell::kIssuedText);
        EXPECT_TRUE(cell.glyphCode().isEmpty());
        EXPECT_EQ(changes.count(), 0);
    }
}

// Status 2 marks and locks the row, but unlike 3 and 4 it can be undone: 0 removes the mark and
// the lock.
TEST(OrganizationChooseCell, LockedRowOpensAgainAtStatusZero) {
    Cell cell;
    cell.setChooseStatus(2);
    cell.setChooseStatus(0);
    EXPECT_FALSE(cell.chosen());
    EXPECT_TRUE(cell.takesTouches());
    EXPECT_TRUE(cell.radioBtn()->isEnabled());
    cell.setChooseStatus(7);  // an unknown status is stored and changes nothing
    EXPECT_EQ(cell.chooseStatus(), 7u);
    EXPECT_TRUE(cell.takesTouches());
}

TEST(OrganizationChooseCell, GlyphsPerStyle) {
    const auto theme = PNColor::c();
    struct Case {
        bool check;
        unsigned status;
        bool chosen;
        QString code, color;
    };
    // In check style a locked mark keeps glyph E853 and differs by colour alone; in the other
    // style the glyph changes too, from E849 to E851.
    const Case cases[] = {
        {false, 0, true, PNIconCodes::E849, theme->pn_common()},
        {false, 0, false, PNIconCodes::E854, theme->pn_btngray_n()},
        {false, 2, true, PNIconCodes::E851, theme->pn_btngray_n()},
        {true, 0, true, PNIconCodes::E853, theme->pn_common()},
        {true, 0, false, PNIconCodes::E83F, theme->pn_btngray_n()},
        {true, 2, true, PNIconCodes::E853, theme->pn_btngray_n()},
    };
    for (const Case& c : cases) {
        Cell cell;
        cell.setIsCheckStyle(c.check);
        cell.setChooseStatus(c.status);
        // Status 2 sets the mark by itself, so setChosen() is needed for status 0 alone.
        if (c.status == 0) cell.setChosen(c.chosen);
        EXPECT_EQ(cell.glyphCode(), c.code) << c.check << c.status << c.chosen;
        EXPECT_EQ(cell.glyphColor(), c.color) << c.check << c.status << c.chosen;
    }
}

}  // namespace
