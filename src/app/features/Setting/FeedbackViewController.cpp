/*
 * Builds a feedback form, a plain text field above a submit button, and passes the text to the
 * session. The button is placed first because the field's height is measured from its top edge.
 */
#include "FeedbackViewController.h"

#include <QtWidgets/QTextEdit>

#include "client/GetData/GetData.h"
#include "client/GetData/ShareMethodsClient.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "uikit/UICommonButton.h"
#include "ui/Button.h"
#include "ui/Window.h"

namespace {
constexpr double kFeedbackMargin = 10;
}

FeedbackViewController::FeedbackViewController(QObject* parent) : BaseViewController(parent) {}

void FeedbackViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    PNView::setBackgroundColor(view(), QColor(240, 240, 240));

    commitButton_ = UICommonButton::buildCommonButtonWithTitle(kCommitTitle);
    commitButton_->setParent(view());
    const double windowHeight = platform::ScreenMetrics::kDefaultHeight;
    // Measured from the fixed default screen height, not from the view: with a height of 568 the y
    // would be 568 - 364 = 204.
    PNView::setPosition_m_0(commitButton_, QPointF(viewWidth() / 2, windowHeight - kButtonFromBottom));
    commitButton_->onTouchUpInside([this] { commitFeedback(); });
    commitButton_->show();

    // A multi-line text above the button.
    feedbackText_ = new QTextEdit(view());
    feedbackText_->setAcceptRichText(false);
    feedbackText_->setStyleSheet(QStringLiteral("QTextEdit { border: none; border-radius: %1px; background: white; }")
                                     .arg(kCornerRadius));
    // Two margins come off the height, one above the field and one between it and the button: with
    // the button's top at 204 the field runs from 10 to 194.
    PNView::setFrame(feedbackText_, QRectF(kFeedbackMargin, kFeedbackMargin, viewWidth() - 2 * kFeedbackMargin,
                                           PNView::topSide(commitButton_) - 2 * kFeedbackMargin));
    feedbackText_->show();
    feedbackText_->setFocus();
    PNView::addHideKeyboardWhenTouchIn(view(), feedbackText_);
}

// Text made only of spaces counts as text and is sent. The field keeps its content here, whatever
// the outcome of the request.
void FeedbackViewController::commitFeedback() {
    if (!feedbackText_) return;
    const QString text = feedbackText_->toPlainText();
    if (text.isEmpty()) return ShareMethodsClient::showAlertBy(kEmptyText);
    feedbackText_->clearFocus();
    GetData::data().commitFeedbackToServerByText(text);
}
