/*
 * Fills a table row with a user's tag names of one type. setUid looks the names up through the
 * type's logic object and passes them to buildTagsView, which replaces the name label, fits its
 * container to it and then fits the row to the container. The constructor makes the title and the
 * container first, because the container's width decides where the names wrap.
 */
#include "PersonalSetting_TagCell.h"

#include <QtWidgets/QLabel>

#include "foundation/PNArrayExtension.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "uikit/PNFont.h"
#include "uikit/PNLabelExtension.h"
#include "ui/Window.h"
#include "foundation/TagKind.h"

const QString PersonalSetting_TagCell::kHobbyTitle = QStringLiteral("兴趣爱好");
const QString PersonalSetting_TagCell::kNoneText = QStringLiteral("无");
const QString PersonalSetting_TagCell::kSeparator = QStringLiteral("、");

PersonalSetting_TagCell::PersonalSetting_TagCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(style, reuseIdentifier, parent) {
    const auto theme = PNColor::c();
    titleLbl_ = PNLabel::label1LineWithText(kHobbyTitle, PNFont::font().pn_middle());
    titleLbl_->setParent(contentView());
    titleLbl_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(PNString::color(theme->pn_cell_title()).name()));
    titleLbl_->move(15, 5);
    view_ = new QWidget(contentView());
    // The width comes from the screen, not from the cell: on a screen 375 wide it is 375 - 15 - 27
    // = 333. The height stays 0 until names are laid out.
    view_->setGeometry(titleLbl_->x(), titleLbl_->geometry().bottom() + 1 + 3,
                       platform::ScreenMetrics::applicationFrame().width() - titleLbl_->x() - 27, 0);
}

PersonalSetting_TagCell::~PersonalSetting_TagCell() = default;

void PersonalSetting_TagCell::setUid(const QString& uid, qint64 tagType) {
    userUid_ = uid;
    tagType_ = tagType;
    QStringList names;
    // A type without a logic object leaves the list empty, so the row shows kNoneText.
    if (HobbyAndIntrestDelegate* logic = TagManagerHandler::shared().tagLogic(tagType)) {
        for (const auto& r : logic->getTagListFromDbBy(uid)) names << r.strTagName;
    }
    buildTagsView(names);
}

void PersonalSetting_TagCell::buildTagsView(const QStringList& names) {
    const auto theme = PNColor::c();
    delete tagsLbl_.data();
    const QString word = tagType_ == tagTypeValue(TagType::Hobby) ? kHobbyTitle : TagManagerHandler::shared().tagStringWithTagType(tagType_);
    PNLabel::setText(titleLbl_, word);
    PNLabel::resize1Line(titleLbl_);
    QVariantList list;
    for (const QString& n : names) list << n;
    const QString line = names.isEmpty() ? kNoneText : PNArray::stringWithSeparator(list, kSeparator);
    tagsLbl_ = PNLabel::labelWithText(line, PNFont::font().pn_middle(), view_->width());
    tagsLbl_->setParent(view_);
    tagsLbl_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                .arg(PNString::color(theme->pn_cell_desc()).name()));
    tagsLbl_->move(0, 3);
    tagsLbl_->show();
    // QRect::bottom() is one less than the true edge, hence the + 1: a label 20 high at y 3 has
    // bottom 22, and the container becomes 22 + 1 + 5 = 28 high.
    view_->resize(view_->width(), tagsLbl_->geometry().bottom() + 1 + 5);
    resize(width(), view_->geometry().bottom() + 1);
}
