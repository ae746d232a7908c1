/*
 * Turns the cost of an order into a confirmation dialog, or into an immediate yes when nothing is
 * charged. alertWithData() decides between a failure alert, a dialog on screen and a posted
 * answer. For the dialog, _initWithData() builds all the content from the stored wallet and runs
 * once more after the wallet has been fetched. Whatever must outlive that rebuild, such as the
 * order, the organisation's id and the SMS text, is therefore held in members and not in the
 * labels.
 */
#include "AlertView_SMSConfirm.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Wallet/Logic/WalletLogic.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_WalletAccount.h"
#include "uikit/PNFont.h"
#include "foundation/Dispatch.h"

namespace {

// QLabel guesses the format by default; plain text keeps markup in an organisation's name or an
// SMS from being rendered.
QLabel* smsConfirmLabel(const QString& text, const QFont& font, QWidget* parent = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    return l;
}

}  // namespace

QString AlertView_SMSConfirm::messageFor(const QVariantMap& detail, quint64 type) {
    // A key missing from the order reads as 0 here and in the two lines below.
    const int users = detail.value(QStringLiteral("user_count")).toInt();
    const int count = detail.value(QStringLiteral("consumption_quantity")).toInt();
    const double price = double(detail.value(QStringLiteral("total_price")).toFloat());
    // Types 1 and 3 share kSmsFormat. All three formats must take two ints and a double in this
    // order: 20 users, 40 messages and a price of 4 fill in 20, 40 and 4.00.
    const char* format = type == kAnnouncementNotice ? kNoticeFormat : type == kActivity ? kActivityFormat : kSmsFormat;
    return QString::asprintf(format, users, count, price);
}

double AlertView_SMSConfirm::_get_wallet_balance(const std::shared_ptr<CD_WalletAccount>& wallet) {
    return wallet ? wallet->account_balance() : 0.0;
}

AlertView_SMSConfirm::AlertView_SMSConfirm(const QString& message, const QString& orgId, quint64 type)
    : AlertView_Alert(QString::fromUtf8(kTitle), message, QStringLiteral("确定"), QStringLiteral("取消")),
      orgId_(orgId),
      smsType_(type) {
    addNeverTriggerCallbackWithButtonTitle(QStringLiteral("取消"));
    setTopLevel(true);
}

AlertView_SMSConfirm* AlertView_SMSConfirm::alertWithData(const QVariantMap& data, const QString& orgId,
                                                          quint64 type) {
    const QVariant detailValue = data.value(QStringLiteral("order_detail"));
    const QVariantMap detail = detailValue.toMap();
    // The key's presence is tested apart from its value, since toBool() on a missing key gives
    // false and the order would pass as free.
    if (!detailValue.isValid() || !detail.contains(QStringLiteral("is_charge"))) {
        // Whether it costs is unknown: nothing is confirmed, so nothing is paid unasked.
        AlertView_Alert::alertWithTitle(QString::fromUtf8(kTitle), kCostUnknownText);
        return nullptr;
    }
    auto* alert = new AlertView_SMSConfirm(messageFor(detail, type), orgId, type);
    alert->charged_ = detail.value(QStringLiteral("is_charge")).toBool();
    alert->dict_ = detail;
    if (alert->charged_) {
        alert->_initWithData(detail, orgId);
        alert->askNetworkDatas();
        alert->show();
        return alert;
    }
    // Free: the answer comes as if "确定" was tapped, once the caller has set its callback.
    QPointer<AlertView_SMSConfirm> self(alert);
    // The caller has to set its handler before control returns to the event loop. The weak pointer
    // covers an alert deleted before then.
    platform::runOnMain([self] {
        if (!self) return;
        // The callback may delete the alert, so the pointer is tested again afterwards. This alert
        // was never shown and no button will close it, so it is deleted here.
        self->executeCallBackWithValue(self->sure());
        if (self) self->deleteLater();
    });
    return alert;
}

QString AlertView_SMSConfirm::balanceText() const { return balanceLabel_ ? balanceLabel_->text() : QString(); }

void AlertView_SMSConfirm::_initWithData(const QVariantMap& detail, const QString& orgId) {
    orgId_ = orgId;
    dict_ = detail;
    // Drops the former content, which lets the same method serve the first build and the rebuild.
    resetItemView();
    addItemTitle(QString::fromUtf8(kTitle));
    const QSizeF item = itemSize();
    auto* text = smsConfirmLabel(messageFor(detail, smsType_), PNFontExtension::sd_sub1(PNFont::font().pn_middle()));
    text->setObjectName(QStringLiteral("smsConfirmText"));
    text->setWordWrap(true);
    const int textWidth = int(item.width() - 30);
    text->setFixedWidth(textWidth);
    // The width is fixed first so that the height is worked out from the wrapped text. An item 300
    // wide leaves 270 for the text, with 15 free on either side.
    text->adjustSize();
    text->move(15, text->y());
    addItemView(text);
    if (smsType_ == kAnnouncementNotice) {
        // Empty on the first build, because the caller can't set the text until alertWithData()
        // has returned; setSms_content() then fills the box. On a rebuild the text comes from the
        // member.
        auto* box = smsConfirmLabel(smsContent_, PNFont::font().pn_middle());
        box->setObjectName(QStringLiteral("smsContent"));
        box->setWordWrap(true);
        box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        box->setTextInteractionFlags(Qt::NoTextInteraction);
        box->setStyleSheet(QStringLiteral("border: 0.5px solid rgba(191,191,191,204); border-radius: 5px; background: #%1;")
                               .arg(PNColor::c()->pn_page_dark_bg()));
        box->setGeometry(15, 0, textWidth, 120);
        textView_ = box;
        addItemView(box, 10);
    }
    // Reads the stored wallet on both builds; without one the row shows 0.00元.
    addItemView(_buildCellView(_get_wallet_balance(WalletLogic::getOrgWalletAccountInfoFromLocal(orgId_))), 10);
    if (QWidget* buttons = buildButtonWithTitles({QStringLiteral("确定"), QStringLiteral("取消")}))
        addItemView(buttons, 15);
}

QWidget* AlertView_SMSConfirm::_buildCellView(double balance) {
    const QSizeF item = itemSize();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("smsConfirmOrgRow"));
    row->resize(int(item.width()), int(item.height()));
    QFont font;
    font.setPixelSize(16);
    auto* money = smsConfirmLabel(QString::asprintf("%.2f元", balance), font, row);
    money->setObjectName(QStringLiteral("smsConfirmBalance"));
    // The balance is measured first, as its place at the right edge and the width left for the
    // name both depend on it.
    money->adjustSize();
    money->move(row->width() - 15 - money->width(), (row->height() - money->height()) / 2);
    balanceLabel_ = money;
    const auto org = CD_OrganizationManager::getOrganizationByOrgId(orgId_);
    auto* name = smsConfirmLabel(org ? org->org_name() : QString(), font, row);
    name->setObjectName(QStringLiteral("smsConfirmOrgName"));
    // max() keeps the width from going below 0 when the balance text fills the row.
    const int nameWidth = std::max(0, row->width() - money->width() - 20);
    name->setText(name->fontMetrics().elidedText(name->text(), Qt::ElideRight, nameWidth));
    name->setGeometry(15, money->y(), nameWidth, money->height());
    return row;
}

void AlertView_SMSConfirm::askNetworkDatas() {
    WalletLogic::getOrgWalletAccountInfoFromServer(orgId_, platform::guard(this, [this](const WalletLogic::AccountPtr& wallet) {
        // A failed fetch leaves the first content in place.
        if (!wallet) return;
        // The fetched wallet serves only as the sign of success; the rebuild reads the balance
        // from the local store again.
        _initWithData(dict_, orgId_);
    }));
}

void AlertView_SMSConfirm::setSms_content(const QString& text) {
    smsContent_ = text;
    // Only type 0 has a text box. For the others the text is just kept.
    if (textView_) textView_->setText(text);
}
