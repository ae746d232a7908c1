/*
 * Builds a fixed text page as one column inside a scroll view. viewDidLoad walks a constant table
 * and hands its entries to a title or paragraph builder; the builders pass their widget to append,
 * which treats the scroll view's content height as the running bottom of the column. A configured
 * address that passes the scheme check follows as a link button and is kept in policyUrl_ for the
 * tap. The scroll view must exist with content height 0 before the first append, and the bottom
 * margin goes on after the last one.
 */
#include "PrivacyStatement_VC.h"

#include <QtCore/QUrl>
#include <QtWidgets/QLabel>

#include "foundation/PNApplicationExtension.h"
#include "foundation/PNColor.h"
#include "foundation/PNResourceConfig.h"
#include "SettingCells.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "ui/Button.h"
#include "ui/ScrollView.h"

namespace {

constexpr double kPrivacyParagraphFontSize = 16;

// gap is the space above the element, measured from the bottom of the one before it; text is UTF-8
// and is decoded when its label is built.
struct PrivacyElement {
    bool title;
    double gap;
    const char* text;
};

// Table order is screen order. The last heading introduces the link button, so an entry added
// after it would come between the two.
constexpr PrivacyElement kPrivacyElements[] = {
    {true, 10, "Pellion服务"},
    {false, 13,
     "Pellion服务是指向用户提供的跨平台的通讯工具，支持单人、多人参与，在发送语音短信、视频、图片和文字等即时通讯服务的基础上，同时为用户提供组织关系链拓展、地图关注等功能。"},
    {true, 20, "Pellion涉及的行为描述"},
    {true, 13, "1) 访问联系人通讯录信息"},
    {false, 8,
     "本软件为方便用户使用添加好友等功能，会在相应的操作时访问手机联系人通讯录信息。Pellion只会在使用电话号码方式添加好友时使用该联系人号码，不会上传您的整个通讯录。Pellion不会将电话号码对外公开或向第三方提供。"},
    {true, 13, "2) 编写短信 "},
    {false, 8,
     "当您添加非Pellion用户为好友时，Pellion可以帮您编写邀请短信（但不会自动发送）。您可以选择发送该邀请短信，产生的短信资费由您的运营商收取（基于您使用的运营商资费套餐），Pellion不收取任何费用。Pellion不会收集和使用您的短信相关信息。"},
    {true, 13, "3) GPS定位"},
    {false, 8,
     "当您使用朋友地图或是开启地图关注等功能时，Pellion会要求访问您的地理位置信息。通过使用收集的信息，Pellion会得以向您提供个性化的位置服务。除非事先获得您的授权，Pellion不会将这些信息对外公开或向第三方提供。"},
    {true, 20, "隐私政策"},
};
constexpr double kPrivacyLinkGap = 8;

// Only an http or https address the configuration names is offered.
QString privacyPolicyAddress(const QString& configured) {
    // Strict parsing turns a malformed address into an invalid URL instead of repairing it.
    // Trimming first keeps stray blanks around the configured value from failing it.
    const QUrl url(configured.trimmed(), QUrl::StrictMode);
    // An empty setting ends here as an invalid URL; a bare path such as "/policy" parses but has
    // no host, so it is refused too.
    if (!url.isValid() || url.host().isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ? configured.trimmed() : QString();
}

}  // namespace

PrivacyStatement_VC::PrivacyStatement_VC(QObject* parent) : BaseViewController(parent) {}

void PrivacyStatement_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(kTitle);
    scrollView_ = new platform::ScrollView(view());
    PNView::setBackgroundColor(scrollView_, Qt::white);
    PNView::setFrame(scrollView_, viewFrame());
    // Height 0 is the starting point of the column: append adds every element below the current
    // content height.
    scrollView_->setContentSize(QSizeF(viewWidth(), 0));
    scrollView_->show();
    for (const PrivacyElement& e : kPrivacyElements) {
        if (e.title) _buildTitle(QString::fromUtf8(e.text), e.gap);
        else _buildContent(QString::fromUtf8(e.text), e.gap);
    }
    // Read after the table is laid out, so the button lands below the last heading. An empty
    // result means no button is built and linkButton_ stays null.
    policyUrl_ = privacyPolicyAddress(PNResourceConfig::stringValue(kServicesFile, kPolicyUrlKey));
    if (!policyUrl_.isEmpty()) _buildLinkButton(policyUrl_, kPrivacyLinkGap);
    scrollView_->setContentSize(QSizeF(viewWidth(), scrollView_->contentSize().height() + kBottomSpace));
}

// With a content height of 100 and a topSide of 13, the element goes to y 113; if it is 20 high,
// the content height becomes 133, where the next gap starts. The element needs its final size
// before this call. setParent hides a widget, hence the explicit show.
void PrivacyStatement_VC::append(QWidget* element, double topSide) {
    element->setParent(scrollView_->contentView());
    PNView::setPosition(element, QPointF(kLeft, scrollView_->contentSize().height() + topSide));
    element->show();
    scrollView_->setContentSize(QSizeF(viewWidth(), PNView::bottomSide(element)));
}

void PrivacyStatement_VC::_buildTitle(const QString& text, double topSide) {
    // The margin kLeft is taken off both sides: a 360-wide view gives the text 330.
    QLabel* label = PNLabel::labelWithText(text, PNFont::font().pn_middle(), viewWidth() - 2 * kLeft);
    label->setStyleSheet(SettingCells::colorRule(PNColor::c()->pn_text_black()));
    labels_ << label;
    append(label, topSide);
}

void PrivacyStatement_VC::_buildContent(const QString& text, double topSide) {
    QFont font = PNFont::font().pn_middle();
    font.setPointSizeF(kPrivacyParagraphFontSize);
    QLabel* label = PNLabel::labelWithText(text, font, viewWidth() - 2 * kLeft);
    label->setStyleSheet(SettingCells::colorRule(PNColor::c()->pn_text_gray1()));
    labels_ << label;
    append(label, topSide);
}

void PrivacyStatement_VC::_buildLinkButton(const QString& text, double topSide) {
    linkButton_ = new platform::Button(platform::Button::Type::System);
    // Sized before append, which takes the new content height from the button's bottom edge.
    linkButton_->resize(int(viewWidth() - 2 * kLeft), int(kLinkHeight));
    linkButton_->setTitle(text);
    linkButton_->setTitleColor(Qt::blue);
    QFont font = PNFont::font().pn_middle();
    font.setPointSizeF(kPrivacyParagraphFontSize);
    font.setUnderline(true);
    linkButton_->setTitleFont(font);
    linkButton_->setContentHorizontalAlignment(Qt::AlignLeft);
    linkButton_->onTouchUpInside([this] { _onLinkButtonClick(); });
    append(linkButton_, topSide);
}

void PrivacyStatement_VC::_onLinkButtonClick() {
    if (!policyUrl_.isEmpty()) PNApplication::openURLString(policyUrl_);
}

QStringList PrivacyStatement_VC::texts() const {
    QStringList out;
    // The entries are QPointers, which turn null when a label is destroyed, so a dead label is
    // skipped.
    for (const auto& l : labels_)
        if (l) out << l->text();
    if (linkButton_) out << policyUrl_;
    return out;
}
