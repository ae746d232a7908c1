#pragma once
// The server side of score announcements: submitting scores, reloading a score, the scorers
// of an option and the scorer export. Every operation answers its callback exactly once on
// the main thread: the reply, a time-out, or at once an argument error when a check fails
// (then nothing is sent). A fetched score is stored before the callback runs.
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <functional>
#include <memory>

class CD_Score;
class RtData;

class ScoreLogic {
public:
    using Callback = std::function<void(const RtData&)>;
    using Progress = std::function<void(double)>;

    static inline const QString kDoScoreRoute = QStringLiteral("api.scoreHandler.org_notice_doscore");
    static inline const QString kDoScoreManyRoute = QStringLiteral("api.scoreHandler.org_notice_doscore_many");
    static inline const QString kDetailRoute = QStringLiteral("api.scoreHandler.get_score_detail");
    static inline const QString kScorersRoute = QStringLiteral("api.scoreHandler.get_org_notice_score_users");
    static inline const QString kExportRoute =
        QStringLiteral("api.scoreHandler.export_org_notice_score_users_to_excel");

    // Scores one option (a score other than 0) in the organisation, where the user must have
    // a member row. Nothing is stored: reload the score after a success.
    static void doScoreByScoreId(const QString& scoreId, const QString& scoreItemId, bool isAnonymous,
                                 double scoreNum, const QString& orgId, Callback callback);
    // Scores several options at once: entries {"score_item_id": text, "score_number": integer},
    // sent unchanged as "doscore_list".
    static void doScoreByScoreId(const QString& scoreId, const QVariantList& arrData, bool isAnonymous,
                                 const QString& orgId, Callback callback);
    // One score; on success stored and the data becomes the stored record.
    static void getScoreDetailByScoreId(const QString& scoreId, Callback callback);
    // The scorers of one option; the data becomes a QList<ScoreUserModel>.
    static void getScoreUserListByScoreItemId(const QString& scoreItemId, const QString& scoreId,
                                              Callback callback);
    // The scorers as a spreadsheet in the file cache; the data becomes its path.
    static void exportScoreDetailToExcelByScore(const std::shared_ptr<CD_Score>& score, Callback callback,
                                                Progress progress);
};
