/*
 * Builds an alert from a heading, a wrapped and centred block of tag chips read from the local
 * table, and a cancel button. All of it is laid out once, in the constructor, so tags stored later
 * do not appear in an open alert. A tap on a chip runs through _onTagButtonClickEvent, which
 * passes the chip's model to the block set with setChosen and then hides the alert if auto-hide is
 * on.
 */
#include "AlertView_ChooseZeltaTag.h"

#include <QtWidgets/QLabel>

#include <algorithm>

#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagButton.h"
#include "uikit/PNLabelExtension.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"
#include "foundation/TagKind.h"

AlertView_ChooseZeltaTag::AlertView_ChooseZeltaTag(const QString& uid, QWidget* parent) : AlertView_Base(parent) {
    _initViewWithUid(uid);
    setTopLevel(true);
}

// The alert is already visible when it is returned; the caller sets the chosen block afterwards,
// and a tap before that reports nothing.
AlertView_ChooseZeltaTag* AlertView_ChooseZeltaTag::alertWithUid(const QString& uid) {
    auto* alert = new AlertView_ChooseZeltaTag(uid);
    alert->show();
    return alert;
}

void AlertView_ChooseZeltaTag::_initViewWithUid(const QString& uid) {
    const double W = itemSize().width();
    QFont bold;
    bold.setPointSizeF(18);
    bold.setBold(true);
    QLabel* heading = PNLabel::labelWithText(kHeading, bold, W - 24);
    heading->setAlignment(Qt::AlignCenter);
    auto* top = new QWidget;
    top->resize(int(W), heading->height() + 25);
    heading->setParent(top);
    heading->move(int((W - heading->width()) / 2), 10);
    addItemView(top);

    scroll_ = new platform::ScrollView;
    scroll_->resize(int(W), 0);
    TagManagerHandler& tags = TagManagerHandler::shared();
    QList<HobbyAndInterestModelBase> entries;
    // Without a logic object for this tag type the entries stay empty, and the alert shows just
    // its heading and cancel button.
    if (HobbyAndIntrestDelegate* logic = tags.tagLogic(tagTypeValue(TagType::ZeltaAnswer))) entries = logic->getTagListFromDbBy(uid);
    auto* container = new QWidget(scroll_->contentView());
    double x = 0, y = 0, right = 0, bottom = 0;
    for (const HobbyAndInterestModelBase& entry : entries) {
        auto* chip = new TagButton(container);
        chip->setButtonMinWidth(55);
        chip->setButtonHeight(float(kChipHeight));
        chip->setNormalColor(tags.tagColorWithTagType(entry.tagType, true));
        chip->setActiveColor(tags.tagColorWithTagType(entry.tagType, false));
        chip->setModel(std::make_shared<HobbyAndInterestModelBase>(entry));
        // The handler holds the chip weakly, so a chip already destroyed is skipped and not
        // dereferenced.
        QPointer<TagButton> weak(chip);
        chip->onTouchUpInside([this, weak] {
            if (weak) _onTagButtonClickEvent(weak);
        });
        // A chip that would pass the row width starts a new row, 43 lower (35 + 8). The x > 0 test
        // keeps a chip wider than a whole row from leaving an empty row above it.
        if (x + chip->width() > W - 20 && x > 0) {
            y += kChipHeight + kChipSpace;
            x = 0;
        }
        chip->move(int(x), int(y));
        // The widest row's right edge becomes the container's width, which is what centres the
        // block as a whole while its rows stay left-aligned.
        right = std::max(right, x + chip->width());
        bottom = y + chip->height();
        x += chip->width() + kChipSpace;
        chips_ << chip;
    }
    const double height = entries.isEmpty() ? 0 : bottom + kChipSpace;
    container->resize(int(right), int(height));
    container->move(int((W - right) / 2), 0);
    // The content keeps its full height while the visible part stops at the cap, so the chips
    // scroll once they pass it.
    const double cap = platform::ScreenMetrics::applicationFrame().height() - 250;
    scroll_->setContentSize(QSizeF(W, height));
    scroll_->resize(int(W), int(std::min(height, cap)));
    addItemView(scroll_);

    addItemView(buildButtonWithTitles({kCancelTitle}), 10);
    addNeverTriggerCallbackWithButtonTitle(kCancelTitle);
}

void AlertView_ChooseZeltaTag::_onTagButtonClickEvent(TagButton* chip) {
    if (!chip) return;
    const ModelPtr model = chip->model();
    // The block runs before the alert hides, so the alert still exists while the choice is
    // handled.
    if (chosen_) chosen_(model);
    if (autoHide()) executeAutoHide();
}
