#pragma once
// The newspaper channel's issues: pages of 10 from the server, kept per signed-in user in the
// main database's "Paper" table so that pages already seen are read from the device, each
// with the user's read mark.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

#include "foundation/AbsuluteModel.h"

class PaperModel : public AbsuluteModelOf<PaperModel> {
    Q_GADGET
    Q_PROPERTY(QString ID MEMBER ID)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(double create_time MEMBER create_time)
    Q_PROPERTY(qint64 state MEMBER state)
public:
    QString ID, title, url;
    double create_time = 0;  // yyyyMMdd as a number
    qint64 state = 0;        // 1 once the user opened it

    // From a server dictionary or a table row: "id" wins over "ID". Nothing for an issue
    // without a usable id (none, or not a text or a number).
    static std::optional<PaperModel> fromDictionary(const QVariantMap& dict);
    // "yyyy-MM-dd" of create_time; the number as it stands when it is no such date.
    QString dateText() const;
};

class PaperManager {
public:
    static constexpr int kPageSize = 10;
    static inline const QString kPageRoute =
        QStringLiteral("api.zeltaMobileChannelHandler.get_tarvel_newspaper_list_paging");

    static PaperManager& shareInstance();

    bool isDataSync() const { return isDataSync_; }
    void setIsDataSync(bool on) { isDataSync_ = on; }
    double dbMaxTime() const { return dbMaxTime_; }
    double dbMinTime() const { return dbMinTime_; }

    using PageCallback = std::function<void(const QList<PaperModel>&)>;
    // One page (from 1), newest first: from the server while isDataSync is set, else from the
    // table when it holds the whole page, else from the server. Answered once, on the main
    // thread (an unanswered server request answers an empty page).
    // `after`, when given, is the oldest issue shown: the table's page is the issues after it,
    // found by its time and id, so that a page deep in the list costs what the first does.
    void getListByWhereAndPageIndex(const QString& where, int pageIndex, PageCallback callback,
                                    const std::optional<PaperModel>& after = std::nullopt);
    // The page from the table alone (the rows of the signed-in user): the issues after `after`
    // when given, else the page by its number.
    QList<PaperModel> localPage(int pageIndex, const std::optional<PaperModel>& after = std::nullopt);
    void getMaxMinTime();
    void getMaxMinTime(const std::function<void(const QVariantMap&)>& callback);
    // Adds the issue for the signed-in user; an issue stored already keeps its row.
    [[nodiscard]] bool insertModel(const PaperModel& model);
    [[nodiscard]] bool updateModel(const PaperModel& model);
    // The user's stored issue with the id.
    std::optional<PaperModel> storedModel(const QString& id);

private:
    PaperManager() = default;
    void askServer(int pageIndex, PageCallback callback);
    bool isDataSync_ = true;
    double dbMaxTime_ = -1;
    double dbMinTime_ = -1;
};
