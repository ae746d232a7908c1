/*
 * Shows poll results on two levels: a summary with one row per option, and behind each row the
 * people who answered, grouped by organisation. Both screens are generic and draw only what their
 * config holds; the four factory functions at the end fill that config from a vote or a score,
 * including the callbacks that load answers and push the next screen. The summary builds its table
 * once, while the answers page rebuilds its whole table from the loaded answers and the open flags
 * whenever either changes.
 */
#include "PollResultScreens.h"

#include <QtCore/QPointer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/Announcement/AnnmentCommentExport_VC.h"
#include "features/Contacts/ContactCells.h"
#include "features/Score/Logic/ScoreLogic.h"
#include "features/Score/Logic/ScoreUserModel.h"
#include "features/Vote/Logic/VoteLogic.h"
#include "features/Vote/Logic/VotedUserModel.h"
#include "PollBlockParts.h"
#include "PollExports.h"
#include "stores/CD_Score.h"
#include "stores/CD_Score_Item.h"
#include "stores/CD_Vote.h"
#include "stores/CD_Vote_Item.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/TableViewCell.h"

namespace pollresult {

namespace {

// Used for the summary's rows and for the option header of the answers page; layOutOption scales
// the picture from it.
constexpr int kOptionRowHeight = 70;
constexpr int kGroupHeight = 48;
constexpr int kPieCellHeight = 300;

// The strip has no parent when returned, so the caller has to hand it on, as the static headers
// here do. Without the auto-fill flag the palette colour set below would not be painted.
QWidget* strip(double width, int height, const QString& backgroundHex) {
    auto* w = new QWidget;
    w->resize(int(width), height);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, PNString::color(backgroundHex));
    w->setPalette(pal);
    return w;
}

QWidget* countStrip(double width, const QString& text) {
    QWidget* s = strip(width, 30, PNColor::c()->pn_header_bg());
    QLabel* l = pollblock::themedLabel(s, text, PNFont::font().pn_small(), PNColor::c()->pn_header_text());
    l->move(15, (30 - l->height()) / 2);
    return s;
}

// The option's picture (or nothing, 0 wide), its title and count line, the pair centred.
void layOutOption(QWidget* host, double width, int height, const OptionSummary& o, double rightInset) {
    // An option without a picture URL takes no picture width, which is how text polls share this
    // layout. At height 70 a picture is 52.5 wide and 56 high, so the labels start at 77.5 with
    // one and at 25 without.
    const double avatarW = o.pictureUrl.isEmpty() ? 0 : height * 0.75;
    const double avatarH = height * 0.8;
    if (avatarW > 0) {
        pollblock::addOptionPicture(host, QRectF(15, (height - avatarH) / 2, avatarW, avatarH), o.pictureUrl, o.pictureFullUrl);
    }
    const double left = 15 + avatarW + 10;
    // At width 375 with a picture and an inset of 38 this leaves 269.5 for the text. The floor of
    // 20 keeps the width positive on a very narrow host; a width of 0 would turn wrapping off in
    // themedLabel.
    const double maxWidth = std::max(20.0, width - (15 + avatarW) - rightInset);
    QLabel* title = pollblock::themedLabel(host, o.title, PNFont::font().pn_middle(), PNColor::c()->pn_cell_title(), maxWidth);
    // Caps a long wrapped title at two lines plus 4 points of slack, so that the count line still
    // has room in the fixed row height. It has to happen before the heights are added up below.
    if (title->height() > 2 * title->fontMetrics().lineSpacing() + 4)
        title->resize(title->width(), 2 * title->fontMetrics().lineSpacing() + 4);
    QLabel* count = pollblock::themedLabel(host, o.countLine, PNFont::font().pn_small(), PNColor::c()->pn_cell_desc());
    // The count line is built without a maximum width and so never wraps; it is cut at the text
    // width instead.
    if (count->width() > maxWidth) count->resize(int(maxWidth), count->height());
    // Centres title, gap of 5 and count line as one block: heights of 20 and 16 in a row of 70
    // give a top of 14. A pair too tall for the row starts at 0 rather than above it.
    const int top = (height - title->height() - count->height() - 5) / 2;
    title->move(int(left), std::max(0, top));
    // QRect::bottom() is the last row inside the title, one less than its top plus height, hence
    // the 1 before the gap of 5.
    count->move(int(left), title->geometry().bottom() + 1 + 5);
    // Lets taps on the text through to the row beneath. The picture is left out because it has a
    // tap of its own, opening the full image.
    for (QLabel* l : {title, count}) pollblock::closeToTouches(l);
}

}  // namespace

// The slices are copied and no setter follows, so the view paints the same set for its whole life.
PollPieView::PollPieView(const QList<PieSlice>& slices, QWidget* parent) : QWidget(parent), slices_(slices) {}

void PollPieView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(PNFont::font().pn_small());
    const QFontMetricsF fm(p.font());
    // The share is a fraction and is shown as a percentage with one decimal: 0.256 reads 25.6%.
    // Measuring and drawing both go through this lambda, so the space reserved matches the text
    // drawn.
    const auto labelOf = [](const PieSlice& s) { return QStringLiteral("%1 %2%").arg(s.title).arg(s.value * 100.0, 0, 'f', 1); };
    double widest = 0;
    for (const PieSlice& s : slices_) widest = std::max(widest, fm.horizontalAdvance(labelOf(s)));
    // The pie leaves room around it for the labels, which stand wholly outside it.
    constexpr double kGap = 6;
    // The smallest of three limits wins: 7/12 of the width, the width less the widest label on
    // both sides, and the height less a label line above and below. In 375 by 300 with a widest
    // label of 80 and a line height of 16 these are 218.75, 199 and 252, so the pie is 199 across.
    // It never goes below 40, even where the labels then lack room.
    const double diameter = std::max(40.0, std::floor(std::min({width() * 7.0 / 12.0, width() - 2 * (widest + kGap) - 4,
                                                                 height() - 2 * (fm.height() + kGap) - 4})));
    const QRectF circle((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter);
    double start = 90.0;  // from the top, clockwise
    for (const PieSlice& s : slices_) {
        // Qt counts positive angles anticlockwise, so the minus sign makes the slices run
        // clockwise. A share of 0.25 spans -90 degrees.
        const double span = -360.0 * s.value;
        p.setPen(Qt::white);
        p.setBrush(PNString::color(s.colour));
        // drawPie takes sixteenths of a degree: a start of 90 becomes 1440.
        p.drawPie(circle, int(start * 16), int(span * 16));
        // The label beyond the slice's middle: its box starts kGap outside the circle in that
        // direction (the box's extent towards the centre is half its width times |cos| plus half
        // its height times |sin|).
        const QString text = labelOf(s);
        // The middle of the slice in radians, as the cosine and sine need it. A first slice of
        // 0.25 runs from 90 to 0 degrees, so its middle is at 45 and its label stands to the upper
        // right.
        const double mid = (start + span / 2) * M_PI / 180.0;
        const double c = std::cos(mid), sn = std::sin(mid);
        const QSizeF size(fm.horizontalAdvance(text) + 2, fm.height());
        // For a label box of 60 by 16 at 45 degrees beside a pie 199 across, this is 99.5 + 6 +
        // 21.2 + 5.7, about 132.4 from the centre.
        const double r = diameter / 2 + kGap + std::abs(c) * size.width() / 2 + std::abs(sn) * size.height() / 2;
        // The sine is subtracted because widget y grows downwards while the angle is measured
        // upwards.
        const QPointF at(circle.center().x() + r * c, circle.center().y() - r * sn);
        p.setPen(PNString::color(PNColor::c()->pn_text_gray1()));
        p.drawText(QRectF(at - QPointF(size.width() / 2, size.height() / 2), size), Qt::AlignCenter, text);
        // Advanced by the exact span, not the truncated sixteenths, so rounding doesn't build up
        // from slice to slice.
        start += span;
    }
}

PollSummary_VC::PollSummary_VC(Config config, QObject* parent)
    : BaseStaticTable_VC(platform::TableView::Style::Plain, parent), config_(std::move(config)) {}

// Builds the whole table once from the config: the pie cell if asked for, the count strip, then a
// row per option. The rows are only collected on the way; reloadData comes last so that the table
// sees the full set.
void PollSummary_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    setTitle(config_.title);
    attachLeftBackButton();
    const QString exportIcon(QChar(0xE813));
    attachRightButtonWithNormalImage(PNIcon::imageWithCodeHexColor(exportIcon, PNColor::c()->pn_navbar_icon_n(), 25),
                                     PNIcon::imageWithCodeHexColor(exportIcon, PNColor::c()->pn_navbar_icon_p(), 25), platform::guard(this, [this] {
        handleExportAction();
    }));
    const double w = viewWidth();
    if (config_.pie) {
        auto* cell = new platform::TableViewCell;
        cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::None);
        // A pie was asked for but there is nothing to draw, which is what votedDetail leaves when
        // no vote has been cast. A low cell with a notice takes the place of the chart.
        if (config_.slices.isEmpty()) {
            cell->resize(int(w), 56);
            QLabel* none = pollblock::themedLabel(cell->contentView(), QStringLiteral("暂无投票"), PNFont::font().pn_middle(),
                                                  PNColor::c()->pn_text_gray1());
            none->move(15, (56 - none->height()) / 2);
        } else {
            cell->resize(int(w), kPieCellHeight);
            auto* pie = new PollPieView(config_.slices, cell->contentView());
            pie->setGeometry(0, 0, int(w), kPieCellHeight);
        }
        addStaticCell(cell, nullptr);
    }
    addStaticHeader(countStrip(w, config_.header), nullptr);
    for (int i = 0; i < config_.rows.size(); ++i) {
        auto* cell = new platform::TableViewCell;
        cell->resize(int(w), kOptionRowHeight);
        cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
        layOutOption(cell->contentView(), w, kOptionRowHeight, config_.rows[i], 38);
        // The index is captured by value and is all that openRow receives, so config_.rows must
        // stand in the same order as the list the callback looks it up in.
        addStaticCell(cell, platform::guard(this, [this, i](StaticCellOBJ*, QObject*) {
            if (config_.openRow) config_.openRow(i);
        }));
    }
    reloadData();
}

// Nothing is exported from here directly: the reader confirms first, and the config's action then
// pushes the export screen. If no alert comes back, the tap does nothing.
void PollSummary_VC::handleExportAction() {
    AlertView_Alert* ask = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"), config_.exportQuestion);
    if (!ask) return;
    ask->setConfirmHandler(
        [this] {
            if (config_.exportAction) config_.exportAction();
        },
        this);
}

PollAnswers_VC::PollAnswers_VC(Config config, QObject* parent)
    : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent), config_(std::move(config)) {}

void PollAnswers_VC::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    setTitle(QStringLiteral("选项详情"));
    attachLeftBackButton();
    QPalette pal = view()->palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_page_light_bg()));
    view()->setPalette(pal);
    // Without a loader the page stays empty. With one, nothing is added to the table until the
    // answers arrive, since rebuild is first reached through refreshView.
    if (!config_.load) return;
    config_.load(platform::guard(this, [this](QList<Answer> answers) {
        answers_ = std::move(answers);
        refreshView();
    }));
}

// Derives everything that depends on the answers in one go, and must run whenever answers_ is
// replaced: groups_ holds indexes into answers_, and open_ needs one flag per group. Answers from
// A, B, A give group A with rows 0 and 2 and group B with row 1, both closed.
void PollAnswers_VC::refreshView() {
    loaded_ = true;
    QStringList orgs;
    for (const Answer& a : answers_) orgs << a.org;
    groups_ = groupByOrg(orgs);
    open_ = QList<bool>(groups_.size(), false);
    rebuild();
}

void PollAnswers_VC::clickHeader(int group) {
    if (group < 0 || group >= groups_.size()) return;
    // The locked group keeps its header and count but never opens; votes use this to keep
    // anonymous voters folded. An empty lockedGroup locks nothing.
    if (!config_.lockedGroup.isEmpty() && groups_[group].name == config_.lockedGroup) return;
    open_[group] = !open_[group];
    rebuild();
}

// Discards all rows and makes them again from answers_, groups_ and open_, so a toggle only has to
// flip its flag and call this. It expects groups_ and open_ to be of equal length, as refreshView
// leaves them.
void PollAnswers_VC::rebuild() {
    tableItems().clear();
    const double w = viewWidth();
    QWidget* header = strip(w, kOptionRowHeight, PNColor::c()->pn_cell_bg_n());
    layOutOption(header, w, kOptionRowHeight, config_.header, 20);
    addStaticHeader(header, nullptr);
    for (int g = 0; g < groups_.size(); ++g) {
        QWidget* h = strip(w, kGroupHeight, PNColor::c()->pn_header_bg());
        PNView::attachLine(h, QRectF(0, kGroupHeight - 0.5, w, 0.5), PNString::color(PNColor::c()->pn_text_gray0()));
        auto* arrow = new QLabel(h);
        arrow->setPixmap(QPixmap::fromImage(
            PNIcon::imageWithCodeHexColor(QString(QChar(open_[g] ? 0xE81B : 0xE827)), QStringLiteral("a9a9a9"), 12)));
        arrow->adjustSize();
        arrow->move(5, (kGroupHeight - arrow->height()) / 2);
        // The format takes the group's name first and its number of rows second: three answers
        // under X read "X(3票)" for a vote.
        QLabel* name = pollblock::themedLabel(h, config_.groupFormat.arg(groups_[g].name).arg(groups_[g].rows.size()),
                                              PNFont::font().pn_middle(), PNColor::c()->pn_tongxunlu_header_text());
        name->move(arrow->geometry().right() + 1 + 5, (kGroupHeight - name->height()) / 2);
        // Created after the arrow and the name, so it lies on top of them and the whole strip
        // takes the tap.
        auto* tap = new platform::Button(h);
        tap->setGeometry(0, 0, int(w), kGroupHeight);
        // The captured index stays right because groups_ changes only in refreshView, which makes
        // new headers straight afterwards.
        tap->onTouchUpInside(platform::guard(this, [this, g] {
            clickHeader(g);
        }));
        addStaticHeader(h, nullptr);
        // A closed group adds its header alone; its people get no cells until it is opened.
        if (!open_[g]) continue;
        for (int row : groups_[g].rows) {
            const Answer& a = answers_[row];
            auto* cell = new ContactCell_User;
            cell->resize(int(w), kGroupHeight);
            cell->setAvatarView(nullptr);
            cell->setMarginLeft(30);
            cell->setBackgroundColor(PNString::color(PNColor::c()->pn_tongxunlu_cell_bg()));
            // Tests for a null string, not an empty one: vote answers carry a null score and get
            // no label, while score answers always carry a value, "0" included.
            if (!a.score.isNull()) {
                // The score's right edge 15 inside the row's.
                auto* right = new QWidget;
                QLabel* score = pollblock::themedLabel(right, QStringLiteral("%1分").arg(a.score), PNFont::font().pn_small(),
                                                       PNColor::c()->pn_text_gray1());
                // The view is 15 wider than the label, which sits at its left edge; the spare
                // width forms the right margin.
                right->resize(score->width() + 15, kGroupHeight);
                score->move(0, (kGroupHeight - score->height()) / 2);
                cell->setRightView(right);
            }
            cell->showPerson(nullptr, a.name);
            // A person's row leads nowhere, so a tap merely takes the selection highlight off
            // again.
            addStaticCell(cell, [](StaticCellOBJ* c, QObject*) {
                if (c && c->cellView()) c->cellView()->setSelected(false);
            });
        }
    }
    reloadData();
}

// Ranks the options once and uses that order for the pie, the rows and the row taps, so an index
// means the same option in all three.
PollSummary_VC* votedDetail(const std::shared_ptr<CD_Vote>& vote) {
    PollSummary_VC::Config c;
    c.title = QStringLiteral("参与详情");
    c.header = QStringLiteral("%1人参与，共%2票").arg(vote->voteUserCount()).arg(vote->voteCount());
    c.pie = true;
    const auto ranked = vote->sortedVoteItemsByVoteCountPercent();
    QList<RankedOption> options;
    for (const auto& item : ranked) options << RankedOption{item->seq(), item->voteCountPercent(), item->percentColor()};
    // pieSlices stops at the first share of 0 and merges from the fifth option on, so it relies on
    // the ranked order. Shares of 0.4, 0.3, 0.1, 0.1, 0.05 and 0.05 give four slices and a rest of
    // 0.1. With no votes the list stays empty and the notice is shown.
    if (vote->voteCount() > 0) c.slices = pieSlices(options);
    const qint64 type = vote->vote_type();
    for (const auto& item : ranked)
        c.rows << OptionSummary{QStringLiteral("选项%1，%2").arg(item->seq()).arg(item->text()),
                                QStringLiteral("共%1票，其中匿名%2票").arg(item->voteUserCount()).arg(item->anovotusercount()),
                                type == CD_Vote::kVoteTypePicture ? item->p_t_url() : QString(), item->p_o_url()};
    // Captures the ranked items themselves, so they stay alive and in the order shown for as long
    // as the screen holds this callback.
    c.openRow = [ranked, type](int row) {
        if (row >= 0 && row < ranked.size())
            BaseViewController::pushViewController(voteItemDetail(ranked[row], type), true);
    };
    c.exportQuestion = QStringLiteral("确认导出所有投票数据为Excel文件");
    c.exportAction = [vote] { BaseViewController::pushViewController(PollExports::votedExport(vote), true); };
    return new PollSummary_VC(std::move(c));
}

// Describes the answers page for one vote option. The header is filled from the item right away,
// whereas the voters are requested only when the page loads.
PollAnswers_VC* voteItemDetail(const std::shared_ptr<CD_Vote_Item>& item, qint64 voteType) {
    PollAnswers_VC::Config c;
    c.header = OptionSummary{item->text(),
                             QStringLiteral("共%1票，其中匿名%2票").arg(item->voteUserCount()).arg(item->anovotusercount()),
                             voteType == CD_Vote::kVoteTypePicture ? item->p_t_url() : QString(), item->p_o_url()};
    c.groupFormat = QStringLiteral("%1(%2票)");
    c.lockedGroup = QStringLiteral("匿名");
    const QString id = item->id();
    // Captures only the id, so the pending request doesn't depend on the item object.
    c.load = [id](std::function<void(QList<Answer>)> done) {
        VoteLogic::getVotedUserListByVoteItemId(id, [done](const RtData& r) {
            // On a failed reply done is never called, so the page isn't told and adds no rows.
            if (!r.status()) return;
            QList<Answer> out;
            for (const VotedUserModel& m : r.data().value<QList<VotedUserModel>>()) out << Answer{m.org_name, m.org_remark, QString()};
            done(out);
        });
    };
    return new PollAnswers_VC(std::move(c));
}

// Follows the same plan as votedDetail but supplies no slices, and its rows give the average score
// in place of a vote count.
PollSummary_VC* scoreDetail(const std::shared_ptr<CD_Score>& score) {
    PollSummary_VC::Config c;
    c.title = QStringLiteral("评分详情");
    c.header = QStringLiteral("%1人参与，共%2票").arg(score->totalscoreusercountnorepeat()).arg(score->totalscoreusercount());
    const auto ranked = score->sortedScoreItemsByScoreCountPercent();
    const qint64 type = score->score_type();
    for (const auto& item : ranked)
        c.rows << OptionSummary{QStringLiteral("选项%1，%2").arg(item->seq()).arg(item->text()),
                                QStringLiteral("平均分：%1分(%2人评分)").arg(item->totalaveragescore()).arg(item->totalscoreusercount()),
                                type == CD_Score::kScoreTypePicture ? item->p_t_url() : QString(), item->p_o_url()};
    // Copied out because the answers of a score option are requested by item id and score id
    // together.
    const QString scoreId = score->score_id();
    c.openRow = [ranked, scoreId, type](int row) {
        if (row >= 0 && row < ranked.size())
            BaseViewController::pushViewController(scoreItemDetail(ranked[row], scoreId, type), true);
    };
    c.exportQuestion = QStringLiteral("确认导出所有评分数据为Excel文件");
    c.exportAction = [score] { BaseViewController::pushViewController(PollExports::scoreExport(score), true); };
    return new PollSummary_VC(std::move(c));
}

// Sets no locked group, so here every organisation can be opened, unlike on the vote page.
PollAnswers_VC* scoreItemDetail(const std::shared_ptr<CD_Score_Item>& item, const QString& scoreId, qint64 scoreType) {
    PollAnswers_VC::Config c;
    c.header = OptionSummary{item->text(),
                             QStringLiteral("平均分：%1分（%2人评分）").arg(item->totalaveragescore()).arg(item->totalscoreusercount()),
                             scoreType == CD_Score::kScoreTypePicture ? item->p_t_url() : QString(), item->p_o_url()};
    c.groupFormat = QStringLiteral("%1(%2人)");
    const QString id = item->id();
    c.load = [id, scoreId](std::function<void(QList<Answer>)> done) {
        ScoreLogic::getScoreUserListByScoreItemId(id, scoreId, [done](const RtData& r) {
            if (!r.status()) return;
            QList<Answer> out;
            for (const ScoreUserModel& m : r.data().value<QList<ScoreUserModel>>())
                out << Answer{m.org_name, m.org_remark, m.score_number.isNull() ? QStringLiteral("0") : m.score_number};
            done(out);
        });
    };
    return new PollAnswers_VC(std::move(c));
}

}  // namespace pollresult
