/*
 * Builds the dialog that asks to confirm a licence. aleartWithOrgMax constructs it and shows it at
 * once; the constructor adds the title, the sentence, an optional profile of the user and the
 * buttons, in that order. The sentence comes from sentenceFor as plain text, is kept in sentence_
 * and is then coloured by licenseColoured, which finds the parts to mark by searching for them.
 * The profile's texts are also collected in profileLines_ as they are laid out.
 */
#include "AlertView_LicenseCreater.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "Logic/SelectIndustryModel.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_OrganizationUserManager.h"
#include "stores/CD_User.h"
#include "stores/CD_User_Protocol.h"
#include "uikit/PNFrameTransform.h"

namespace {

const QString kLicenseAlertTitle = QStringLiteral("授权");
constexpr double kLicenseProfileX = 44;
constexpr double kLicenseRemarkX = 31;

QFont licenseFont(QWidget* w, double size, bool bold = false) {
    QFont f = w->font();
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

// Gives back the label already sized, so that the caller can read its bottom edge and place the
// next line below it.
QLabel* licenseLine(QWidget* parent, const QString& text, double x, double y, double width) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(licenseFont(label, 13));
    label->setWordWrap(true);
    // The width is fixed before adjustSize, so the height is worked out for text wrapped to that
    // width.
    label->setFixedWidth(int(width));
    label->adjustSize();
    PNView::setPosition(label, QPointF(x, y));
    return label;
}

// Every occurrence of each marked text in the accent colour; the rest plain. The texts are
// escaped, so a name can never be read as markup.
QString licenseColoured(const QString& sentence, const QStringList& marks) {
    const QString accent = PNString::color(PNColor::c()->pn_common()).name();
    QString out;
    int at = 0;
    while (at < sentence.size()) {
        int best = -1;
        int bestLength = 0;
        for (const QString& mark : marks) {
            // An empty mark would match at the current place with length 0, and the loop would
            // never move on. A mark of spaces alone, made from an empty number or name, would
            // colour mere gaps.
            if (mark.trimmed().isEmpty()) continue;
            const int found = int(sentence.indexOf(mark, at));
            // The earliest match wins and the search resumes behind it. With the marks " 135 " and
            // "3", the padded number starts first and is taken whole, so the 3 inside it is not
            // coloured separately.
            if (found >= 0 && (best < 0 || found < best)) {
                best = found;
                bestLength = int(mark.size());
            }
        }
        if (best < 0) {
            out += sentence.mid(at).toHtmlEscaped();
            break;
        }
        out += sentence.mid(at, best - at).toHtmlEscaped();
        // The two-argument arg() fills both places in one pass, so a "%1" inside the marked text
        // stays as it is.
        out += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(accent, sentence.mid(best, bestLength).toHtmlEscaped());
        at = best + bestLength;
    }
    return out;
}

// Used for both the sentence and its marks, which keeps the two spelled alike; otherwise the
// industry would not be found and coloured.
QString scopeWordOf(const SelectIndustryModel& industry) {
    return industry.pellion ? SelectIndustryModel::kPublicName : industry.name;
}

}  // namespace

AlertView_LicenseCreater* AlertView_LicenseCreater::aleartWithOrgMax(qint64 orgMax, qint64 authMax,
                                                                     const std::shared_ptr<CD_User_Protocol>& optUser,
                                                                     const QString& number,
                                                                     const SelectIndustryModel& industry) {
    auto* alert = new AlertView_LicenseCreater(orgMax, authMax, optUser, number, industry);
    alert->setTopLevel(true);
    alert->show();
    return alert;
}

QString AlertView_LicenseCreater::sentenceFor(qint64 orgMax, qint64 authMax, const QString& number,
                                              const SelectIndustryModel& industry) {
    // An authMax of 0 drops the whole clause. With orgMax 5 and authMax 2 the sentence ends in "创建
    // 5 个组织的权力；并且能够授权 2 位组织创建员".
    const QString tail = authMax != 0 ? QStringLiteral("；并且能够授权 %1 位组织创建员").arg(authMax) : QString();
    return QStringLiteral("您即将授权 %1 为 %2 行业的创建员，TA将拥有创建 %3 个组织的权力%4")
        .arg(number, scopeWordOf(industry))
        .arg(orgMax)
        .arg(tail);
}

// Lists the names the user bears in the organizations held here, as "name(organization)", and only
// where they differ from the nickname. Organizations without a member row for the user, or whose
// row has no person, are passed over; no user gives an empty list.
QStringList AlertView_LicenseCreater::organizationRemarksWithOptUser(const std::shared_ptr<CD_User_Protocol>& optUser) {
    QStringList out;
    if (!optUser) return out;
    for (const auto& org : CD_OrganizationManager::getAllOrganizations()) {
        if (!org) continue;
        const auto member = CD_OrganizationUserManager::getOrganizationUserByUid(optUser->uid(), org->org_id());
        if (!member) continue;
        const auto person = member->user();
        if (person && member->displayName() != person->nickname())
            out << QStringLiteral("%1(%2)").arg(member->displayName(), org->org_name());
    }
    return out;
}

AlertView_LicenseCreater::AlertView_LicenseCreater(qint64 orgMax, qint64 authMax,
                                                   const std::shared_ptr<CD_User_Protocol>& optUser,
                                                   const QString& number, const SelectIndustryModel& industry,
                                                   QWidget* parent)
    : AlertView_Base(parent) {
    const QSizeF item = itemSize();
    addItemView(makeTitleLabel(kLicenseAlertTitle, licenseFont(this, 18, true)));

    sentence_ = sentenceFor(orgMax, authMax, number, industry);
    auto* text = new QLabel;
    text->setTextFormat(Qt::RichText);
    // The marks must match the sentence's wording exactly. Number and industry carry the spaces
    // that surround them in sentenceFor, so a short name is not coloured inside another word;
    // changing the spacing there means changing it here.
    QStringList marks{QStringLiteral(" %1 ").arg(number), QStringLiteral(" %1 ").arg(scopeWordOf(industry)),
                      QString::number(orgMax)};
    if (authMax != 0) marks << QString::number(authMax);
    text->setText(licenseColoured(sentence_, marks));
    text->setFont(licenseFont(text, 14));
    text->setWordWrap(true);
    // Leaves 10 on either side, matching the x of 10 below.
    text->setFixedWidth(int(item.width() - 20));
    text->adjustSize();
    PNView::setPosition(text, QPointF(10, 0));
    addItemView(text);

    if (optUser) {
        auto* line = new QWidget;
        line->setStyleSheet(QStringLiteral("background: %1;").arg(PNString::color(PNColor::c()->pn_cell_line()).name()));
        PNView::setFrame(line, QRectF(0, 0, item.width(), 0.5));
        addItemView(line, 15);

        auto* content = new QWidget;
        // May be null; the lines below that read from it check first, while the display name comes
        // from optUser itself.
        const std::shared_ptr<CD_User> person = optUser->user();
        const double width = item.width() - kLicenseProfileX - 10;
        double y = 8;
        // Captures by reference: each call places a line at y and moves y to 10 below it, so the
        // order of the calls is the order on screen. Empty profession and company take no room.
        const auto addLine = [&](const QString& line) {
            QLabel* l = licenseLine(content, line, kLicenseProfileX, y, width);
            profileLines_ << line;
            y = PNView::bottomSide(l) + 10;
        };
        addLine(QStringLiteral("昵称：%1").arg(optUser->displayName()));
        addLine(QStringLiteral("性别：%1").arg(person && person->sex() == 1 ? QStringLiteral("男") : QStringLiteral("女")));
        if (person && !person->profession().isEmpty()) addLine(QStringLiteral("职业：%1").arg(person->profession()));
        if (person && !person->company().isEmpty()) addLine(QStringLiteral("单位：%1").arg(person->company()));
        const QStringList remarks = organizationRemarksWithOptUser(optUser);
        if (!remarks.isEmpty()) {
            // y is not advanced after the heading, so the first remark stands on the same row,
            // with the others under it.
            QLabel* head = licenseLine(content, QStringLiteral("备注名："), kLicenseRemarkX, y, 80);
            // Shrinks the heading from 80 to its natural width, so that the remarks start right
            // behind it.
            head->setFixedWidth(head->sizeHint().width());
            head->adjustSize();
            const double remarkX = PNView::rightSide(head);
            const double remarkWidth = item.width() - remarkX - 10;
            for (const QString& remark : remarks) {
                QLabel* l = licenseLine(content, remark, remarkX, y, remarkWidth);
                // The heading is shown once, but each recorded line carries it.
                profileLines_ << QStringLiteral("备注名：") + remark;
                y = PNView::bottomSide(l) + 2;
            }
        }
        // A scroll area keeps its widget at the widget's own size unless told to resize it, so the
        // content needs its full height here; y is by now the bottom of the last line plus its
        // gap.
        content->setFixedSize(int(item.width()), int(y));
        profileView_ = new QScrollArea;
        profileView_->setFrameShape(QFrame::NoFrame);
        profileView_->setWidget(content);
        profileView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A short profile gets just the height it needs; one taller than kProfileMaxHeight is cut
        // to that and scrolls.
        PNView::setFrame(profileView_, QRectF(0, 0, item.width(), std::min(y, kProfileMaxHeight)));
        addItemView(profileView_);
    }
    addItemView(buildButtonWithTitles({kSure, kCancel}), 15);
    addNeverTriggerCallbackWithButtonTitle(kCancel);
}
