#pragma once
// The call log: every call of the signed-in user, newest first (read a page at a time), one 53-point row each with
// the peer, the kind, the direction glyph and what happened, and buttons to call back and to
// chat. Swipe to delete a row; the bar's delete button clears the log and the call-history
// conversation row. The read flag of every record becomes true whenever the list is shown.
#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <memory>

#include "basescreens/BaseViewController.h"
#include "stores/CallLog.h"
#include "ui/TableView.h"
#include "uikit/AlertAction.h"

class PNEnterInfo;

class CallLogListViewController : public BaseViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 53;
    // Records are read a page at a time, newest first; the next page is read when a row within
    // kPageAhead of the end of those read comes into view.
    static constexpr int kPageSize = 40;
    static constexpr int kPageAhead = 5;
    static inline const QString kCallKindApp = QStringLiteral("Pellion电话");
    static inline const QString kCallKindPhone = QStringLiteral("手机电话");
    static inline const QString kCallKindRecall = QStringLiteral("会议电话");

    explicit CallLogListViewController(QObject* parent = nullptr);
    ~CallLogListViewController() override;

    // --- What a record shows (pure) ---
    struct TypeLook {
        bool outgoing = false;  // the direction glyph
        QString colourName;     // the theme colour of the glyph
        bool shown = false;     // types outside 1 to 14 show neither glyph nor text
    };
    static TypeLook typeLook(int callLogType);
    // The kind after the name: 0 "Pellion电话", 1 "会议电话", 2 "手机电话", else "未知电话".
    static QString callKindText(int callType);
    // 0 empty; "%d秒"; "%d分%d秒"; "%d小时%d分%d秒".
    static QString showTimeStringBySecond(int seconds);
    // "HH:mm" today, else "M月d日 HH:mm", in local time.
    static QString timeText(double callTimestampMs, const QDateTime& now);
    // The description: the time and what happened.
    static QString descriptionText(const CallLogObject& log, const QDateTime& now);
    // The call kinds offered by the call button for the peer, in order, each placing its call
    // with that entry; and their texts.
    static AlertActions callActions(const QString& uid, const std::shared_ptr<PNEnterInfo>& enter);
    static QStringList callOffers(const QString& uid);

    QList<CallLogObject> logs() const { return logs_; }
    platform::TableView* callLogListTable() const { return table_; }
    platform::Button* emptyAllButton() const { return emptyAllButton_; }
    // The row's title and description as shown.
    QString titleTextAt(int row) const;
    QString descriptionTextAt(int row) const;

    void emptyAllCallLogs();
    void _handleMakeCallEvent(const CallLogObject& log);
    void _handleSendmsgEvent(const CallLogObject& log);

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    bool canEditRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void commitDelete(platform::TableView* tv, const platform::IndexPath& ip) override;
    bool shouldSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void willDisplayCell(platform::TableView* tv, platform::TableViewCell* cell, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void reload();
    void loadNextPage();
    QString peerName(const QString& uid) const;

    platform::TableView* table_ = nullptr;
    platform::Button* emptyAllButton_ = nullptr;
    QList<CallLogObject> logs_;  // the records read so far, newest first
    bool moreToLoad_ = false;    // the last page read was full
    bool pageQueued_ = false;    // the next page is asked for
    QSet<QString> asked_;  // peers fetched once for their names
};
