/*
 * Shows the self-assessment of one tag entry, editable for its owner and as scrolling text for
 * others. viewDidLoad picks the layout by comparing the entry's uid with the signed-in one. The
 * done button leads to _onSubmitButtonClickEvent, which sends changed text through tagLogic_; the
 * answer puts a new entry into tagModel_ and goes back. The entry must be set before the view
 * loads, and the logic before saving.
 */
#include "TagReviewModify_ViewController.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "client/GetData/FieldLimits.h"
#include "client/GetData/GetData.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UINotify.h"
#include "uikit/UITextViewEx.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"

TagReviewModify_ViewController::TagReviewModify_ViewController(QObject* parent) : BaseViewController(parent) {}

void TagReviewModify_ViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setAutoFillBackground(true);
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240));
    view()->setPalette(pal);
    // Without a model an empty entry stands in, so the title can still be built and the reading
    // layout opens blank.
    const HobbyAndInterestModelBase entry = tagModel_ ? *tagModel_ : HobbyAndInterestModelBase();
    setTitle(QStringLiteral("%1:%2").arg(TagManagerHandler::shared().tagStringWithTagType(entry.tagType),
                                         entry.strTagName));
    attachLeftBackButton();
    // The tagModel_ test is needed besides the uid: _initMyReview dereferences the model without a
    // check of its own.
    if (tagModel_ && entry.strUid == GetData::data().myUid()) _initMyReview();
    else _initOptReview();
}

void TagReviewModify_ViewController::_initOptReview() {
    auto* scroll = new platform::ScrollView(view());
    scroll->setGeometry(QRect(10, 10, int(viewWidth() - 20), int(viewHeight() - 20)));
    QFont font;
    font.setPointSizeF(17);
    readingLbl_ = PNLabel::labelWithText(tagModel_ ? tagModel_->strMyEvaluate : QString(), font, viewWidth() - 20);
    // Plain text, so that angle brackets in what a user typed are shown and not read as markup.
    readingLbl_->setTextFormat(Qt::PlainText);
    readingLbl_->setParent(scroll->contentView());
    readingLbl_->move(0, 0);
    readingLbl_->show();
    // The label is already wrapped to the view's width, so its full height becomes the scroll
    // range.
    scroll->setContentSize(readingLbl_->size());
    scroll->show();
}

void TagReviewModify_ViewController::_initMyReview() {
    auto* header = new QWidget(view());
    header->setGeometry(QRect(0, 0, int(viewWidth()), 30));
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_header_bg()));
    header->setPalette(hp);
    auto* label = new QLabel(QStringLiteral("自我评价"), header);
    label->setGeometry(QRect(10, 0, 100, 30));
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, Qt::gray);
    label->setPalette(lp);
    header->show();

    textView_ = new UITextViewEx(view());
    textView_->setGeometry(QRect(10, 40, int(viewWidth() - 20), 100));
    textView_->setStyleSheet(QStringLiteral("UITextViewEx { border: 1px solid rgb(240, 240, 240); border-radius: 5px; }"));
    QFont font;
    font.setPointSizeF(17);
    textView_->setFont(font);
    textView_->setAcceptRichText(false);
    textView_->setText(tagModel_->strMyEvaluate);
    textView_->limitInputLenght(FieldLimits::kSelfAssessment, false);
    textView_->show();
    doneBtn_ = attachRightDoneButtonWithTarget(platform::guard(this, [this] {
        _onSubmitButtonClickEvent();
    }));
}

// Over-long text is refused with a notice and stays in the field for shortening. Unchanged text
// closes the screen without a request; that test comes before the one for tagLogic_, so it works
// without a logic too.
void TagReviewModify_ViewController::_onSubmitButtonClickEvent() {
    if (!textView_ || !tagModel_) return;
    if (textView_->isOverLimit()) {
        UINotify::notifyBottomWithText(kOverLimitText);
        return;
    }
    const QString text = textView_->text();
    if (text == tagModel_->strMyEvaluate) {
        back();
        return;
    }
    if (!tagLogic_) return;
    const ModelPtr before = tagModel_;
    tagLogic_->updateMyEvaluateByOwnerTagId(tagModel_->strOwnerTagId, text,
                                            platform::guard(this, [this, before, text](const std::optional<HobbyAndInterestModelBase>& entry) {
                                                // An entry not stored here: the shown one with the new text.
                                                auto next = std::make_shared<HobbyAndInterestModelBase>(entry ? *entry : *before);
                                                // Written into a fresh copy, so holders of the old
                                                // entry do not see it change; the sent text wins
                                                // over what the answered entry carries.
                                                next->strMyEvaluate = text;
                                                _updateMyReviewSussessWithTagModel(next);
                                            }));
}

// Stores first and goes back second, so the entry is in place for whoever reads it on return.
void TagReviewModify_ViewController::_updateMyReviewSussessWithTagModel(const ModelPtr& model) {
    tagModel_ = model;
    back();
}
