// Votes and scores: filling from server records, the totals, shares, orders and bar colours
// at their boundaries, keyed updates, deletes by family and round trips across a close.
#include <QtCore/QThreadPool>

#include <atomic>

#include "stores/CD_Score.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_Score_Item.h"
#include "stores/CD_Score_ItemManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "stores/CD_Vote_Item.h"
#include "stores/CD_Vote_ItemManager.h"
#include "TestHelpers.h"
#include "foundation/Json.h"
#include "records_support.h"

namespace store = platform::store;

namespace {

// Builds one option as a server record. The text and the caption differ ("选项a" against "图a"), so a
// test can tell which of them `text()` chose. A vote's totals are summed from the two counters
// given here.
QVariantMap option(const QString& id, qint64 seq, qint64 named, qint64 anonymous = 0) {
    return {{"id", id}, {"seq", seq}, {"nanovotcount", named}, {"anovotcount", anonymous},
            {"t_text", "选项" + id}, {"p_text", "图" + id}};
}

// Type 1, the default, makes `text()` answer an option's `t_text`; tests that want the caption
// pass 2. The options travel nested under `vote_item_list`, so one save creates the vote and its
// options together.
QVariantMap voteRecord(const QString& voteId, const QVariantList& options, qint64 voteType = 1) {
    return {{"vote_id", voteId}, {"vote_title", "年度评选"}, {"vote_type", voteType},
            {"vote_item_list", options}};
}

// Keeps the order of the list, so comparing the result checks the sorting as well as which options
// are present.
QStringList idsOf(const QList<CD_Vote::ItemPtr>& items) {
    QStringList out;
    for (const auto& i : items) out << i->id();
    return out;
}

QStringList idsOf(const QList<CD_Score::ItemPtr>& items) {
    QStringList out;
    for (const auto& i : items) out << i->id();
    return out;
}

// Expected colours come from the same palette function the votes offer, so most tests here check
// which position got which colour and not the colour values themselves.
QString colour(int k) { return CD_Vote::getItemPercentColor(k); }

using VoteTest = RecordsTest;

TEST_F(VoteTest, FillsFromAServerRecordWithNullMissingAndWronglyTypedValues) {
    // As the server writes it: numbers as texts and texts as numbers, nulls, keys of no
    // attribute, a key named like a link, and list entries that are not records.
    const auto record = platform::Json::parseObject(R"({
        "vote_id": 9001, "vote_title": "春游去哪儿", "vote_content": null,
        "vote_type": "2", "anonymous_type": "abc", "is_multiselect": true,
        "max_multiselect": 3.0, "max_vote_count": "5", "vote_close_time": 1700003600,
        "anovotusercount": 2, "nanovotusercount": "7", "voteItems": [1, 2], "unknown_key": "x",
        "vote_item_list": [
            {"id": "a", "seq": 1, "nanovotcount": 4, "anovotcount": 1, "t_text": "公园", "p_text": "图a"},
            "not a record", null,
            {"id": 77, "seq": "2", "nanovotcount": null, "anovotcount": "3", "vo_audio_length": "4.5"}
        ]})");
    // Stops here if the literal does not parse, since the next line dereferences the result.
    ASSERT_TRUE(record);
    auto vote = CD_VoteManager::saveWithDictionary(*record);
    ASSERT_TRUE(vote);
    EXPECT_EQ(vote->vote_id(), "9001");
    EXPECT_EQ(vote->vote_title(), "春游去哪儿");
    // A null in the record leaves the attribute without a value, which reads back as an invalid
    // QVariant and not as an empty text.
    EXPECT_EQ(vote->value(CD_Vote::f_vote_content), QVariant());
    EXPECT_EQ(vote->vote_type(), 2);
    // A text that is no number ("abc") reads as 0, while "2" and "5" are converted and 3.0 becomes
    // 3.
    EXPECT_EQ(vote->anonymous_type(), 0);
    EXPECT_TRUE(vote->is_multiselect());
    EXPECT_EQ(vote->max_multiselect(), 3);
    EXPECT_EQ(vote->max_vote_count(), 5);
    EXPECT_EQ(vote->vote_close_time(), 1700003600);
    // The sum of both user counters, one sent as a number and one as a text: 2 + "7" = 9.
    EXPECT_EQ(vote->voteUserCount(), 9);
    // Only the two records of the list became options; a null counter counts 0.
    ASSERT_EQ(vote->voteItems().size(), 2);
    // Named votes are 4 + null = 4 and anonymous ones 1 + "3" = 4, so the total is 8.
    EXPECT_EQ(vote->voteCount(), 8);
    EXPECT_EQ(vote->nanoVotCount(), 4);
    EXPECT_EQ(vote->anoVotCount(), 4);
    const auto items = vote->sortedVoteItemsBySeq();
    // The numeric id 77 is stored as the text "77", and its seq "2" sorts as a number after 1.
    EXPECT_EQ(idsOf(items), (QStringList{"a", "77"}));
    EXPECT_DOUBLE_EQ(items[1]->vo_audio_length(), 4.5);
    // A picture vote's option shows its caption even when it has a text.
    EXPECT_EQ(items[0]->text(), "图a");

    // Saved again with nulls and missing keys, the stored values stay.
    auto again = CD_VoteManager::saveWithDictionary(
        {{"vote_id", "9001"}, {"vote_title", QVariant::fromValue(nullptr)}});
    // Compares the pointers: the vote is found again by its `vote_id`, first sent as the number
    // 9001 and now as a text, and the same live object comes back.
    EXPECT_EQ(again, vote);
    EXPECT_EQ(vote->vote_title(), "春游去哪儿");
    EXPECT_EQ(vote->max_vote_count(), 5);
}

// A refused save answers a null pointer, so callers have to check the result before they use it.
TEST_F(VoteTest, EmptyRecordsAndAClosedStoreSaveNothing) {
    EXPECT_FALSE(CD_VoteManager::saveWithDictionary({}));
    EXPECT_FALSE(CD_Vote_ItemManager::saveWithDictionary({}));
    // Counted before the store is closed, because the calls after `cleanUp` are about a store that
    // is not open.
    EXPECT_EQ(store::countOf<CD_Vote>(), 0);
    store::ObjectStore::cleanUp();
    EXPECT_FALSE(CD_VoteManager::saveWithDictionary(voteRecord("v1", {option("a", 0, 1)})));
    EXPECT_FALSE(CD_VoteManager::createVoteModel());
    EXPECT_FALSE(CD_VoteManager::getVoteByVoteId("v1"));
}

TEST_F(VoteTest, OrderByShareIsStableAndColoursFollowPositions) {
    // Shares 0.5, 0.25, 0.25, 0 with seq 3, 1, 2, 0.
    auto vote = CD_VoteManager::saveWithDictionary(voteRecord(
        "v1", {option("half", 3, 2), option("q1", 1, 1), option("q2", 2, 0, 1), option("none", 0, 0)}));
    ASSERT_TRUE(vote);
    const auto sorted = vote->sortedVoteItemsByVoteCountPercent();
    // The total is 2 + 1 + 1 + 0 = 4. "none" has the lowest seq and still comes last, so the share
    // decides first and seq only breaks the tie between q1 and q2.
    EXPECT_EQ(idsOf(sorted), (QStringList{"half", "q1", "q2", "none"}));
    EXPECT_FLOAT_EQ(sorted[0]->voteCountPercent(), 0.5f);
    EXPECT_FLOAT_EQ(sorted[1]->voteCountPercent(), 0.25f);
    EXPECT_FLOAT_EQ(sorted[3]->voteCountPercent(), 0.0f);
    // Sorting by share is what gives each option its colour; the options have to be sorted this
    // way before `percentColor` is read.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sorted[k]->percentColor(), colour(k)) << k;
    // Without two different colours in the palette the loop above would pass whatever position an
    // option got.
    EXPECT_NE(colour(0), colour(1));
    // The colour stays on the live object the screens hold.
    EXPECT_EQ(CD_VoteManager::getVoteByVoteId("v1")->sortedVoteItemsBySeq()[0]->percentColor(), colour(3));
}

TEST_F(VoteTest, SharesAtTheirBoundaries) {
    struct Case {
        const char* name;
        QVariantList options;          // seq equals the position in the list
        QStringList order;             // expected order by share
        QList<float> shares;           // voteCountPercent in that order
        QList<float> anonymousShares;  // anoVotCountPercent in that order
    };
    // In the second case c holds 5 named and 2 anonymous votes, 7 of 7 and 2 of 2, so both its
    // shares are 1. In the third the total is 1 + 3 + 3 = 7, and with no anonymous votes the
    // anonymous shares must be 0 and not the result of a division by zero.
    const QList<Case> cases{
        {"no votes at all: every share 0, seq order",
         {option("a", 0, 0), option("b", 1, 0), option("c", 2, 0)},
         {"a", "b", "c"}, {0, 0, 0}, {0, 0, 0}},
        {"all votes on one option",
         {option("a", 0, 0), option("b", 1, 0), option("c", 2, 5, 2)},
         {"c", "a", "b"}, {1, 0, 0}, {1, 0, 0}},
        {"a tie keeps seq order; named votes only give anonymous shares 0",
         {option("a", 0, 1), option("b", 1, 3), option("c", 2, 3)},
         {"b", "c", "a"}, {3.f / 7, 3.f / 7, 1.f / 7}, {0, 0, 0}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList options;
        for (QVariant o : c.options) {
            QVariantMap m = o.toMap();
            // Options are matched by id across the whole store, so an "a" used in every case would
            // be updated by the next one. In the second case it becomes "1-a".
            m["id"] = QString("%1-%2").arg(n).arg(m["id"].toString());
            options << m;
        }
        auto vote = CD_VoteManager::saveWithDictionary(voteRecord(QString("v%1").arg(n), options));
        ASSERT_TRUE(vote);
        const auto sorted = vote->sortedVoteItemsByVoteCountPercent();
        QStringList order;
        // Takes the case number off again: "1-a" gives "a", which is what the table lists.
        for (const auto& i : sorted) order << i->id().section('-', 1);
        EXPECT_EQ(order, c.order);
        for (int k = 0; k < sorted.size(); ++k) {
            EXPECT_FLOAT_EQ(sorted[k]->voteCountPercent(), c.shares[k]) << k;
            EXPECT_FLOAT_EQ(sorted[k]->anoVotCountPercent(), c.anonymousShares[k]) << k;
            EXPECT_EQ(sorted[k]->percentColor(), colour(k));
        }
        ++n;
    }
}

TEST_F(VoteTest, FifthAndLaterOptionsShareTheLastColour) {
    QVariantList options;
    // Votes fall from 10 to 4 as seq rises, so the order by share is the order of creation and
    // position k is option k.
    for (int i = 0; i < 7; ++i) options << option(QString::number(i), i, 10 - i);
    const auto sorted = CD_VoteManager::saveWithDictionary(voteRecord("v", options))
                            ->sortedVoteItemsByVoteCountPercent();
    ASSERT_EQ(sorted.size(), 7);
    // Compared with the palette's own entries instead of `colour(k)`, which would only compare the
    // palette function with itself. Positions 4, 5 and 6 share one entry, and position 3 still has
    // its own.
    for (int k = 4; k < 7; ++k) EXPECT_EQ(sorted[k]->percentColor(), PNColor::c()->pn_vote_item_4());
    EXPECT_EQ(sorted[3]->percentColor(), PNColor::c()->pn_vote_item_3());
}

TEST_F(VoteTest, MyVotesAndOptionSums) {
    QVariantMap a = option("a", 0, 2, 1);
    a["my_nanovotcount"] = 1;
    a["anovotusercount"] = 1;
    a["nanovotusercount"] = 2;
    QVariantMap b = option("b", 1, 0, 3);
    b["my_anovotcount"] = "2";
    auto vote = CD_VoteManager::saveWithDictionary(voteRecord("v", {a, b}));
    // The vote's own counts are summed over its options: one named vote on a, two anonymous ones
    // on b (sent as the text "2"), three together.
    EXPECT_EQ(vote->myNanoVotCount(), 1);
    EXPECT_EQ(vote->myAnoVotCount(), 2);
    EXPECT_EQ(vote->myVoteCount(), 3);
    const auto items = vote->sortedVoteItemsBySeq();
    EXPECT_EQ(items[0]->myVoteCount(), 1);
    // Users are counted apart from votes: 1 anonymous + 2 named users, although the option holds 2
    // named and 1 anonymous votes.
    EXPECT_EQ(items[0]->voteUserCount(), 3);
    EXPECT_EQ(items[1]->voteCount(), 3);
    // Each kind is divided by the total of its own kind: a has 2 of 2 named votes, b has 3 of 1 +
    // 3 = 4 anonymous ones.
    EXPECT_FLOAT_EQ(items[0]->nanoVotCountPercent(), 1.0f);
    EXPECT_FLOAT_EQ(items[1]->anoVotCountPercent(), 0.75f);
    EXPECT_EQ(items[1]->text(), "选项b");  // a text vote shows the option text
}

TEST_F(VoteTest, ResultVisibility) {
    struct Case {
        qint64 visible, maxVotes, myVotes, level;
        bool shown;
    };
    // Code 2 shows the results whatever the level, and code 1 waits until the member's votes reach
    // the maximum, which even level 400 does not get round (2 of 3). With code 0 only the level
    // counts: 100 is too low and 200 is enough, even with no vote given.
    const QList<Case> cases{
        {2, 3, 0, 100, true},   // everyone
        {1, 3, 2, 400, false},  // votes not used up yet
        {1, 3, 3, 100, true},   // used up
        {0, 3, 3, 100, false},  // hidden from ordinary members
        {0, 3, 0, 200, true},   // a manager level sees them
        {7, 3, 3, 400, false},  // an unknown code shows nothing
    };
    int n = 0;
    for (const Case& c : cases) {
        QVariantMap a = option("a", 0, 5);
        // An id of its own for each case, since a repeated one would update the option of an
        // earlier vote. It has to be built before `n++` below, so that vote and option carry the
        // same number.
        a["id"] = QString("o%1").arg(n);
        a["my_nanovotcount"] = c.myVotes;
        QVariantMap rec = voteRecord(QString("v%1").arg(n++), {a});
        rec["vote_result_visible_type"] = c.visible;
        rec["max_vote_count"] = c.maxVotes;
        EXPECT_EQ(CD_VoteManager::saveWithDictionary(rec)->resultVisibleForLevel(c.level), c.shown)
            << c.visible << " " << c.myVotes << " " << c.level;
    }
}

TEST_F(VoteTest, SavingAgainUpdatesTheVoteAndMatchesOptionsByTheirId) {
    CD_VoteManager::saveWithDictionary(voteRecord("v1", {option("a", 0, 1), option("b", 1, 1)}));
    QVariantMap b = option("b", 1, 9);
    b["t_text"] = "改过的选项";
    QVariantMap rec = voteRecord("v1", {b, option("c", 2, 0)});
    rec["vote_title"] = "改过的标题";
    auto vote = CD_VoteManager::saveWithDictionary(rec);
    // The second save found the stored vote by its `vote_id` and changed it in place, so there is
    // still one.
    EXPECT_EQ(store::countOf<CD_Vote>(), 1);
    EXPECT_EQ(vote->vote_title(), "改过的标题");
    // The option the new record no longer lists stays with the vote.
    EXPECT_EQ(idsOf(vote->sortedVoteItemsBySeq()), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(store::countOf<CD_Vote_Item>(), 3);
    EXPECT_EQ(vote->sortedVoteItemsBySeq()[1]->t_text(), "改过的选项");
    // The unlisted option a still counts with its 1 vote: 1 + 9 + 0 = 10.
    EXPECT_EQ(vote->voteCount(), 10);
}

TEST_F(VoteTest, ComposerRecordsGetAProvisionalIdAndAreNotTakenOverByKeylessRecords) {
    // Fixes the time the provisional id is made from: 1,700,000,123,456 milliseconds become
    // seconds with six decimals, "1700000123.456000".
    testsupport::VirtualClock clock(1'700'000'123'456);
    auto vote = CD_VoteManager::createVoteModel();
    ASSERT_TRUE(vote);
    EXPECT_EQ(vote->vote_id(), "1700000123.456000");
    auto draft = CD_Vote_ItemManager::createVoteItemModel();
    draft->setT_text("草稿选项");
    // This link is what brings the option back through `voteItems()` after the store is reopened.
    vote->addVoteItemsObject(draft);
    // A server option without an id is a record of its own, not the composer's option.
    auto keyless = CD_Vote_ItemManager::saveWithDictionary({{"t_text", "服务器选项"}});
    ASSERT_TRUE(keyless);
    EXPECT_NE(keyless, draft);
    EXPECT_EQ(draft->t_text(), "草稿选项");
    // The composer's records live in the context: the next save stores them.
    reopen();
    // The provisional id is stored like a server's id, so the look-up by vote id finds the draft.
    auto stored = CD_VoteManager::getVoteByVoteId("1700000123.456000");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->voteItems().size(), 1);
    EXPECT_EQ(stored->voteItems().first()->t_text(), "草稿选项");
}

TEST_F(VoteTest, SavesFromABackgroundQueueRunInTheStore) {
    std::atomic<bool> done{false};
    std::shared_ptr<CD_Vote> saved;
    // `saved` is written before the atomic `done` is set, and the main thread reads it only after
    // it has seen `done`. This order keeps the plain shared pointer free of a race.
    QThreadPool::globalInstance()->start([&] {
        saved = CD_VoteManager::saveWithDictionary(voteRecord("bg", {option("a", 0, 1)}));
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }));
    ASSERT_TRUE(saved);
    // The look-up on the main thread answers the very object the pool thread received, not a
    // second copy of the record.
    EXPECT_EQ(CD_VoteManager::getVoteByVoteId("bg"), saved);
    EXPECT_EQ(saved->voteItems().size(), 1);
}

TEST_F(VoteTest, RoundTripAcrossAClose) {
    QVariantMap a = option("a", 0, 3, 1);
    a["vo_audio_length"] = 2.5;
    a["p_o_url"] = "http://127.0.0.1/p/a.jpg";
    // Type 2 is given so that the caption expected after the reopening also shows that the vote
    // type was stored.
    CD_VoteManager::saveWithDictionary(voteRecord("v1", {a, option("b", 1, 4)}, 2));
    reopen();
    auto vote = CD_VoteManager::getVoteByVoteId("v1");
    ASSERT_TRUE(vote);
    EXPECT_EQ(vote->vote_title(), "年度评选");
    const auto items = vote->sortedVoteItemsByVoteCountPercent();
    EXPECT_EQ(idsOf(items), (QStringList{"a", "b"}));  // 4 and 4: a tie in seq order
    EXPECT_DOUBLE_EQ(items[0]->vo_audio_length(), 2.5);
    EXPECT_EQ(items[0]->p_o_url(), "http://127.0.0.1/p/a.jpg");
    // The link from an option back to its vote is restored too, and leads to the same object as
    // the look-up by id.
    EXPECT_EQ(items[0]->vote(), vote);
    EXPECT_EQ(items[0]->text(), "图a");
}

TEST_F(VoteTest, DeletingAllVotesTakesTheirOptionsAndLeavesScores) {
    CD_VoteManager::saveWithDictionary(voteRecord("v1", {option("a", 0, 1), option("b", 1, 1)}));
    CD_VoteManager::saveWithDictionary(voteRecord("v2", {option("c", 0, 1)}));
    // A minimal score with one item, there to show that deleting votes touches neither scores nor
    // their items.
    CD_ScoreManager::saveWithDictionary({{"score_id", "s1"}, {"score_item_list", QVariantList{QVariantMap{{"id", "i"}}}}});
    EXPECT_TRUE(CD_VoteManager::deleteAllModel());
    EXPECT_EQ(store::countOf<CD_Vote>(), 0);
    EXPECT_EQ(store::countOf<CD_Vote_Item>(), 0);
    reopen();  // the deletion was saved
    EXPECT_EQ(store::countOf<CD_Vote>(), 0);
    EXPECT_EQ(store::countOf<CD_Vote_Item>(), 0);
    EXPECT_EQ(store::countOf<CD_Score>(), 1);
    EXPECT_EQ(store::countOf<CD_Score_Item>(), 1);
}

// ---- Scores ----

QVariantMap scoreItem(const QString& id, qint64 seq, qint64 people, bool scored = false) {
    // `is_doscore` tells whether the member has scored the item, and `people` how many scored it.
    // The average is a text and is read back as one.
    return {{"id", id}, {"seq", seq}, {"totalscoreusercount", people}, {"is_doscore", scored},
            {"t_text", "项" + id}, {"p_text", "图" + id}, {"totalaveragescore", "4.5"}};
}

// `people` is the total that the items' shares are divided by. It is given apart from the items,
// so a test can make it disagree with them.
QVariantMap scoreRecord(const QString& scoreId, const QVariantList& items, qint64 people,
                        qint64 type = 1) {
    return {{"score_id", scoreId}, {"score_title", "食堂打分"}, {"score_type", type},
            {"totalscoreusercount", people}, {"score_item_list", items}};
}

using ScoreTest = RecordsTest;

TEST_F(ScoreTest, OrderByShareOfScorers) {
    // 6, 3 and 3 of 12 people, seq 2, 0, 1.
    auto score = CD_ScoreManager::saveWithDictionary(
        scoreRecord("s1", {scoreItem("six", 2, 6), scoreItem("s0", 0, 3), scoreItem("s1", 1, 3)}, 12));
    ASSERT_TRUE(score);
    const auto sorted = score->sortedScoreItemsByScoreCountPercent();
    EXPECT_EQ(idsOf(sorted), (QStringList{"six", "s0", "s1"}));
    // 6 of the score's 12 people give 0.5, and 3 of 12 give 0.25 for the two items that tie and
    // fall back to seq order.
    EXPECT_FLOAT_EQ(sorted[0]->scoreCountPercent(), 0.5f);
    EXPECT_FLOAT_EQ(sorted[1]->scoreCountPercent(), 0.25f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(sorted[k]->percentColor(), CD_Score::getItemPercentColor(k));
}

TEST_F(ScoreTest, NoOrNegativeScorersGiveShareZeroInSeqOrder) {
    // The items still claim 2 and 1 scorers, so the zero share comes from the score's own total.
    // With -3, a check for zero alone would let negative shares through, such as 2 / -3.
    for (qint64 total : {qint64(0), qint64(-3)}) {
        const QString sid = QString("s%1").arg(total);
        QVariantMap rec = scoreRecord(sid, {scoreItem(sid + "b", 1, 2), scoreItem(sid + "a", 0, 1)}, total);
        // The named and anonymous totals get the same value, so all three kinds of share meet a
        // divisor that cannot be used.
        rec["nanoscoreusercount"] = total;
        rec["anoscoreusercount"] = total;
        auto score = CD_ScoreManager::saveWithDictionary(rec);
        const auto sorted = score->sortedScoreItemsByScoreCountPercent();
        EXPECT_EQ(idsOf(sorted), (QStringList{sid + "a", sid + "b"})) << total;
        for (const auto& item : sorted) {
            // Compared exactly, since the share has to be a plain zero; a NaN from 0 / 0 would
            // fail here.
            EXPECT_EQ(item->scoreCountPercent(), 0.0f);
            EXPECT_EQ(item->nanoScoreCountPercent(), 0.0f);
            EXPECT_EQ(item->anoScoreCountPercent(), 0.0f);
        }
    }
}

TEST_F(ScoreTest, MyScoresCountScoredItemsAndDecideVisibility) {
    QVariantMap a = scoreItem("a", 0, 1, true);
    a["my_score_number"] = 10;
    a["is_anonymous"] = "1";
    QVariantMap b = scoreItem("b", 1, 1, true);
    b["my_score_number"] = 1;
    QVariantMap rec = scoreRecord("s", {a, b, scoreItem("c", 2, 1, true)}, 3);
    rec["score_result_visible_type"] = 1;
    auto score = CD_ScoreManager::saveWithDictionary(rec);
    // Counts the items marked as scored, not the points: a has 10, b has 1 and c has no number,
    // and the answer is 3.
    EXPECT_EQ(score->myScoreCount(), 3);
    EXPECT_EQ(score->myAnoScoreCount(), 1);
    // Visible type 1 shows the results once every item is scored, here 3 of 3.
    EXPECT_TRUE(score->resultVisibleForLevel(100));
    // A new item he has not scored hides the results again until he scores it.
    CD_ScoreManager::saveWithDictionary(scoreRecord("s", {scoreItem("d", 3, 0)}, 3));
    EXPECT_EQ(score->myScoreCount(), 3);
    // The earlier items stay with the score, so it now has four of which three are scored. `score`
    // is the live object and shows this without being fetched again.
    EXPECT_FALSE(score->resultVisibleForLevel(100));
    score->setScore_result_visible_type(0);
    EXPECT_FALSE(score->resultVisibleForLevel(100));
    // Type 0 goes by the level alone: 300 sees the results although one item is still not scored.
    EXPECT_TRUE(score->resultVisibleForLevel(300));
}

TEST_F(ScoreTest, PictureItemsShowTheirCaptionAndSurviveAClose) {
    testsupport::VirtualClock clock(1'700'000'000'000);
    EXPECT_EQ(CD_ScoreManager::createScoreModel()->score_id(), "1700000000.000000");
    EXPECT_TRUE(CD_Score_ItemManager::createScoreItemModel());
    CD_ScoreManager::saveWithDictionary(scoreRecord("s1", {scoreItem("a", 0, 2)}, 2, 2));
    reopen();
    auto score = CD_ScoreManager::getScoreByScoreId("s1");
    ASSERT_TRUE(score);
    ASSERT_EQ(score->scoreItems().size(), 1);
    const auto item = score->scoreItems().first();
    // The last argument of the record made this score type 2, for which an item answers its
    // caption, as a picture vote does.
    EXPECT_EQ(item->text(), "图a");
    EXPECT_EQ(item->totalaveragescore(), "4.5");
    EXPECT_FLOAT_EQ(item->scoreCountPercent(), 1.0f);
    // The composer's score lives in the context, so the save of another score stored it too.
    EXPECT_TRUE(CD_ScoreManager::getScoreByScoreId("1700000000.000000"));
}

TEST_F(ScoreTest, DeletingAllScoresTakesTheirItemsAndLeavesVotes) {
    // Two items under one score, and a vote with an option beside them: the mirror of the test
    // that deletes all votes.
    CD_ScoreManager::saveWithDictionary(scoreRecord("s1", {scoreItem("a", 0, 1), scoreItem("b", 1, 1)}, 2));
    CD_VoteManager::saveWithDictionary(voteRecord("v1", {option("o", 0, 1)}));
    EXPECT_TRUE(CD_ScoreManager::deleteAllModel());
    reopen();
    // Counted after the reopening, so the numbers come from the file and show that the deletion
    // was saved.
    EXPECT_EQ(store::countOf<CD_Score>(), 0);
    EXPECT_EQ(store::countOf<CD_Score_Item>(), 0);
    EXPECT_EQ(store::countOf<CD_Vote>(), 1);
    EXPECT_EQ(store::countOf<CD_Vote_Item>(), 1);
}

}  // namespace
