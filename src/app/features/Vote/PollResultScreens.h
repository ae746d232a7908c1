#pragma once
// The result screens of votes and scores: the summary ("参与详情", "评分详情") with a pie chart
// of the vote's shares, the counts and one row per option in share order, exporting from its
// navigation bar; and the answers of one option ("选项详情") grouped by organisation in
// sections that open and close.
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"
#include "PollResultRules.h"

class CD_Score;
class CD_Score_Item;
class CD_Vote;
class CD_Vote_Item;
class RtData;

namespace pollresult {

// The pie chart, drawn with its labels.
class PollPieView : public QWidget {
    Q_OBJECT
public:
    PollPieView(const QList<PieSlice>& slices, QWidget* parent = nullptr);
    const QList<PieSlice>& slices() const { return slices_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<PieSlice> slices_;
};

// One option of the summary and of the answers screen's header.
struct OptionSummary {
    QString title;      // "选项%@，%@" in the summary, the text alone in the header
    QString countLine;  // "共%ld票，其中匿名%@票", "平均分：%@分(%@人评分)"
    QString pictureUrl; // a picture option's thumbnail, else empty
    QString pictureFullUrl;
};

// One answer of an option: who, in which organisation, and a score (empty for votes).
struct Answer {
    QString org;
    QString name;
    QString score;
};

class PollSummary_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    struct Config {
        QString title;
        QString header;              // the strip over the rows
        bool pie = false;            // a vote: the chart, or "暂无投票" when nothing was cast
        QList<PieSlice> slices;
        QList<OptionSummary> rows;   // share order
        std::function<void(int row)> openRow;
        QString exportQuestion;      // asked before exporting
        std::function<void()> exportAction;
    };
    explicit PollSummary_VC(Config config, QObject* parent = nullptr);
    const Config& config() const { return config_; }
    void handleExportAction();

protected:
    void viewDidLoad() override;

private:
    Config config_;
};

class PollAnswers_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    struct Config {
        OptionSummary header;
        QString groupFormat;            // "%1(%2票)" or "%1(%2人)"
        QString lockedGroup;            // a group that never opens ("匿名" for votes), or empty
        // Fetches the answers; answers the list once, or not at all on failure.
        std::function<void(std::function<void(QList<Answer>)>)> load;
    };
    explicit PollAnswers_VC(Config config, QObject* parent = nullptr);

    const QList<AnswerGroup>& groups() const { return groups_; }
    bool isOpen(int group) const { return open_.value(group); }
    void clickHeader(int group);
    int countOfSection(int group) const { return int(groups_.value(group).rows.size()); }

protected:
    void viewDidLoad() override;

private:
    void refreshView();
    void rebuild();

    Config config_;
    QList<Answer> answers_;
    QList<AnswerGroup> groups_;
    QList<bool> open_;
    bool loaded_ = false;
};

// The screens of a vote and a score, ready to push.
PollSummary_VC* votedDetail(const std::shared_ptr<CD_Vote>& vote);
PollAnswers_VC* voteItemDetail(const std::shared_ptr<CD_Vote_Item>& item, qint64 voteType);
PollSummary_VC* scoreDetail(const std::shared_ptr<CD_Score>& score);
PollAnswers_VC* scoreItemDetail(const std::shared_ptr<CD_Score_Item>& item, const QString& scoreId, qint64 scoreType);

}  // namespace pollresult
