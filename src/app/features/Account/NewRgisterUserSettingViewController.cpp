/*
 * Shows a newly registered user's avatar, name and phone above a two-row table for profession and
 * company, then sends or skips the changes. The edited values live in profession_ and
 * companyText_, not in the widgets, so cells can be rebuilt without losing input. The profession
 * comes back from the pushed picker through a shared state object that viewWillAppear reads.
 * Submit and Skip both end in btnSkipClicked, which hands control to the stored callback. The
 * phone must be set before the view loads, as its label is filled only then.
 */
#include "NewRgisterUserSettingViewController.h"

#include <QtWidgets/QLabel>

#include "AccountWidgets.h"
#include "foundation/Guard.h"
#include "uikit/PNFrameTransform.h"
#include "stores/CD_User.h"
#include "stores/CD_UserManager.h"
#include "client/GetData/GetData.h"
#include "client/PNFileCache/Photo.h"
#include "uikit/PNAvatarView.h"
#include "uikit/UICommonButton.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"
#include "ui/FilePicker.h"
#include "ui/TableViewCell.h"
#include "ui/LabelElision.h"

PNAvatarViewEx* NewRgisterUserSettingViewController::avaterView() const { return avaterView_; }

QLabel* NewRgisterUserSettingViewController::lbProfession() const { return lbProfession_; }

UITextFieldEx* NewRgisterUserSettingViewController::company() const { return company_; }


namespace {

// This list fixes the row count, the row titles and the table's height, while cellForRow and
// didSelectRow rely on profession being row 0.
const QStringList& profileRowTitles() {
    static const QStringList titles{QStringLiteral("职        业："), QStringLiteral("公司/单位：")};
    return titles;
}

QLabel* profileInfoLabel(QWidget* parent, const QRectF& frame, const QString& text, const char* color) {
    auto* label = new QLabel(parent);
    // Plain text keeps a nickname that contains markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(QLatin1String(color)));
    PNView::setFrame(label, frame);
    platform::elideWhenLong(label);
    return label;
}

}  // namespace

NewRgisterUserSettingViewController::NewRgisterUserSettingViewController(QObject* parent)
    : BaseTable_ViewController(platform::TableView::Style::Plain, parent) {}

NewRgisterUserSettingViewController::~NewRgisterUserSettingViewController() = default;

void NewRgisterUserSettingViewController::viewDidLoad() {
    BaseTable_ViewController::viewDidLoad();
    setTitle(kTitle);
    AccountWidgets::setBackground(view(), QColor(240, 240, 240));
    // Only Submit or Skip leave this screen.
    navigationItem()->setHidesBackButton(true);
    detachLeftBackButton();

    // The stored user may be missing. Then the avatar is built from the uid alone and both profile
    // values start empty.
    const std::shared_ptr<CD_User> myself = CD_UserManager::getUserByUid(GetData::data().myUid());
    if (myself) {
        profession_ = myself->profession();
        companyText_ = myself->company();
        avaterView_ = new PNAvatarViewEx(std::static_pointer_cast<CD_User_Protocol>(myself), view());
    } else {
        avaterView_ = new PNAvatarViewEx(QRectF(), view());
        avaterView_->setUid(GetData::data().myUid());
    }
    avaterView_->setFrame(QRectF(20, 20, 52, 52));
    // Replaces the avatar's own tap (the user details): here a tap changes the picture.
    avaterView_->addTarget(platform::ControlEventFlag::TouchUpInside,
                           [this](platform::Control*) { _handleEditAvaterAction(); });

    // The registration form stores this nickname when the server accepts the account, so it is at
    // hand even without a stored user.
    profileInfoLabel(view(), QRectF(114, 25, 100, 20), GetData::data().nickNameCopy(), "black");
    profileInfoLabel(view(), QRectF(114, 50, 100, 20), QStringLiteral("电话号码"), "gray");
    profileInfoLabel(view(), QRectF(114, 70, 200, 20), phone_, "black");

    UITableViewEx* table = tableView();
    // Exactly as tall as its rows: 2 × 48 = 96, from y 115 to 211, which puts Submit at 231.
    PNView::setFrame(table, QRectF(20, 115, viewWidth() - 40, kRowHeight * profileRowTitles().size()));
    // Named so that the border stays on the table and does not reach the cells' widgets.
    table->setObjectName(QStringLiteral("registerUserTable"));
    table->setStyleSheet(QStringLiteral(
        "#registerUserTable { border: 1px solid rgb(210, 209, 214); border-radius: 5px; }"));

    platform::Button* submit = UICommonButton::buildCommonButtonWithTitle(QStringLiteral("提交"));
    submit->setParent(view());
    PNView::setPosition_m_0(submit, QPointF(viewWidth() / 2, PNView::bottomSide(table) + 20));
    submit->onTouchUpInside([this] { btnSubmitClicked(); });
    platform::Button* skip = UICommonButton::buildWhiteButtonWithTitle(QStringLiteral("跳过"));
    skip->setParent(view());
    PNView::setPosition_m_0(skip, QPointF(viewWidth() / 2, PNView::bottomSide(submit) + 20));
    skip->onTouchUpInside([this] { btnSkipClicked(); });
    // A widget given a parent that is already visible stays hidden until it is shown explicitly.
    submit->show();
    skip->show();
    reloadData();
}

void NewRgisterUserSettingViewController::viewWillAppear(bool animated) {
    BaseTable_ViewController::viewWillAppear(animated);
    // On the first appearance there is no picker state yet. After a return from the picker, an
    // empty choice leaves the earlier profession in place.
    if (chooseProVC_ && !chooseProVC_->professionString.isEmpty()) {
        profession_ = chooseProVC_->professionString;
        // Only the label is updated, so the company field is not rebuilt and keeps its cursor. A
        // label that does not exist yet gets the text in cellForRow.
        if (lbProfession_) lbProfession_->setText(profession_);
    }
}

int NewRgisterUserSettingViewController::numberOfRows(platform::TableView*, int) {
    return int(profileRowTitles().size());
}

qreal NewRgisterUserSettingViewController::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return kRowHeight;
}

platform::TableViewCell* NewRgisterUserSettingViewController::cellForRow(platform::TableView*,
                                                                        const platform::IndexPath& ip) {
    // Each call makes a new cell, and lbProfession_ or company_ then points to the newest widget;
    // the texts are restored from the members.
    auto* cell = new platform::TableViewCell(platform::TableViewCell::Style::Default,
                                             QStringLiteral("registerusercellid"));
    cell->textLabel()->setText(profileRowTitles().value(ip.row));
    const double w = viewWidth();
    if (ip.row == 0) {
        cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
        lbProfession_ = new QLabel(cell->contentView());
        lbProfession_->setTextFormat(Qt::PlainText);
        lbProfession_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lbProfession_->setStyleSheet(QStringLiteral("background: transparent;"));
        lbProfession_->setText(profession_);
        // The table is w - 40 wide, so this leaves 30 on the right for the disclosure arrow: with
        // w = 320 the label spans 100 to 250 of 280. The company field has no arrow and leaves
        // only 10.
        PNView::setFrame(lbProfession_, QRectF(100, 0, w - 40 - 130, 47));
        platform::elideWhenLong(lbProfession_);
    } else {
        company_ = new UITextFieldEx(cell->contentView());
        company_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        company_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
        company_->setText(companyText_);
        // Connected after the initial setText, so only later edits are copied. The copy is what
        // Submit sends, and it outlives the cell.
        connect(company_, &QLineEdit::textChanged, this, [this](const QString& t) { companyText_ = t; });
        PNView::setFrame(company_, QRectF(100, 0, w - 40 - 110, 47));
    }
    return cell;
}

void NewRgisterUserSettingViewController::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, false);
    // The company row is edited in its own text field and opens nothing.
    if (ip.row != 0) return;
    // The first opening passes a null state, and the one the picker holds is kept. Later openings
    // pass it back, so picker and screen share one object and the choice can be read after the
    // picker has closed.
    auto* picker = new ChooseProfessionViewController(chooseProVC_);
    chooseProVC_ = picker->state();
    picker->setProfessionString(profession_);
    BaseViewController::pushViewController(picker, true);
}

void NewRgisterUserSettingViewController::_handleEditAvaterAction() {
    platform::FilePicker::pickImage(view(), platform::guard(this, [this](const QString& path) {
        // An empty path means there is no picture to set, and the avatar pointer is null once its
        // view is gone; either way nothing changes.
        if (path.isEmpty() || !avaterView_) return;
        const QImage picture = Photo::readImage(path);
        if (picture.isNull()) return;
        // Set before the upload, which is handed the view rather than the image. A file that
        // cannot be read has already returned above, leaving the old picture.
        avaterView_->setAvatarImage(picture);
        GetData::data().uploadAvatarToServerByImageView(avaterView_);
    }));
}

void NewRgisterUserSettingViewController::btnSubmitClicked() {
    QVariantMap dic;
    // An empty profession is left out, while the company is always sent so that it can be cleared.
    // With neither filled in, the map holds just an empty company, turned from a null string into
    // a non-null one.
    if (!profession_.isEmpty()) dic.insert(QStringLiteral("profession"), profession_);
    dic.insert(QStringLiteral("company"), companyText_.isNull() ? QStringLiteral("") : companyText_);
    GetData::data().updateUserInfoByDic(dic, platform::guard(this, [this](const QVariant&) {
        btnSkipClicked();
    }));
}

void NewRgisterUserSettingViewController::btnSkipClicked() {
    // The login chain goes on once: a Submit answered after Skip must not run it again.
    Callback done = std::move(cb_);
    // A moved-from std::function has an unspecified value, so the member is emptied explicitly.
    // Calling the local copy also means the callback may replace cb_ or end this screen without
    // destroying the function that is running.
    cb_ = nullptr;
    if (done) done(QVariant());
}
