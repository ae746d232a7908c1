// The picture item and the temporary resource upload against the test server's upload route.
#include <QtCore/QUrl>
#include <QtTest/QTest>

#include "ComposerTestSupport.h"
#include "features/AnnouncementCompose/AnnmentVoteBottomBoardView.h"
#include "features/AnnouncementCompose/VoteImageItemView.h"
#include "client/GetData/PNServerHelper.h"
#include "client/Media/RecordBase.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNImageCache.h"
#include "uikit/UITextFieldEx.h"
#include "foundation/Json.h"
#include "ui/Button.h"

using namespace composertest;
using testsupport::HttpReply;
using testsupport::waitUntil;

namespace {

const QString kUpload = GetData::kResourceUploadRoute;

QImage picture(QColor colour, QSize size = QSize(120, 90)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class PictureItem : public ComposerTest {
protected:
    int sidCounter = 0;
    // The upload route answers a new sid for every picture (held when `hold` is set).
    bool hold = false;
    void SetUp() override {
        ComposerTest::SetUp();
        server.onHttp(kUpload, [this](const testsupport::HttpRequestRecord&) {
            if (hold) return HttpReply::hold();
            return HttpReply::json(QVariantMap{{"code", 200}, {"data", QVariantMap{{"sid", QString("sid-%1").arg(++sidCounter)}}}});
        });
    }
};

}  // namespace

TEST_F(PictureItem, UploadStatesAndSid) {
    auto* field = new UITextFieldEx;
    std::unique_ptr<VoteImageItemView> option(VoteImageItemView::initWithTextField(field));
    // A new option: the placeholder, no progress, no id.
    EXPECT_EQ(option->status(), VoteImageItemView::kNoPicture);
    EXPECT_FALSE(option->progressView()->isVisibleTo(option.get()));
    EXPECT_TRUE(option->sid().isEmpty());
    EXPECT_EQ(option->avaterView()->width(), 80);

    // A pick: shown at once with the progress at 0; uploading, no sid until the reply.
    hold = true;
    QList<RtData> results;
    option->setUploadAction([&](const RtData& r) { results << r; });
    option->setImage(picture(Qt::red));
    EXPECT_EQ(option->status(), VoteImageItemView::kUploading);
    EXPECT_TRUE(option->progressView()->isVisibleTo(option.get()));
    EXPECT_EQ(option->progressView()->progress(), 0);
    EXPECT_TRUE(option->imageName().endsWith(".jpg"));
    const auto sent = server.waitForHttp(kUpload);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params().value("my_uid"), kMe);
    EXPECT_EQ(sent->params().value("token"), "tok-1");
    EXPECT_EQ(sent->header("x-access-token"), "tok-1");
    // A picture's body is long: gzip, said in "content-encoding", the type stays JSON.
    EXPECT_EQ(sent->header("content-encoding"), "gzip");
    EXPECT_EQ(sent->contentType(), "application/json");
    const QImage uploaded = QImage::fromData(QByteArray::fromBase64(sent->params().value("content").toString().toLatin1()));
    EXPECT_EQ(uploaded.size(), QSize(120, 90));
    EXPECT_EQ(option->status(), VoteImageItemView::kUploading);
    EXPECT_TRUE(option->sid().isEmpty());
    ASSERT_TRUE(server.answerHeld(kUpload, HttpReply::json(QVariantMap{{"code", 200}, {"data", QVariantMap{{"sid", "s-77"}}}})));
    ASSERT_TRUE(waitUntil([&] { return option->status() == VoteImageItemView::kUploaded; }));
    EXPECT_EQ(option->sid(), "s-77");
    EXPECT_EQ(results.size(), 1);
    EXPECT_TRUE(option->avaterView()->isUserInteractionEnabled());

    // Picking again forgets the id at once and takes a new name.
    const QString firstName = option->imageName();
    option->setImage(picture(Qt::blue));
    EXPECT_TRUE(option->sid().isEmpty());
    EXPECT_EQ(option->status(), VoteImageItemView::kUploading);
    EXPECT_NE(option->imageName(), firstName);

    // A failure: status 3, the bottom toast, no id, tappable again.
    ASSERT_TRUE(server.waitForHttp(kUpload));
    ASSERT_TRUE(server.answerHeld(kUpload, HttpReply::json(QVariantMap{{"code", 500}, {"error_string", "满了"}}, 500)));
    ASSERT_TRUE(waitUntil([&] { return option->status() == VoteImageItemView::kUploadFailed; }));
    EXPECT_TRUE(option->sid().isEmpty());
    EXPECT_TRUE(toasts.contains(VoteImageItemView::kUploadFailedText));
    EXPECT_TRUE(option->avaterView()->isUserInteractionEnabled());
    EXPECT_FALSE(option->progressView()->isVisibleTo(option.get()));
    EXPECT_EQ(results.size(), 2);
}

TEST_F(PictureItem, MainPictureUploadsAtOnceAndNamesAreUnique) {
    std::unique_ptr<VoteImageItemView> a(VoteImageItemView::initWithImage(picture(Qt::green), 310, 90));
    std::unique_ptr<VoteImageItemView> b(VoteImageItemView::initWithImage(picture(Qt::green), 310, 90));
    EXPECT_EQ(a->size(), QSize(310, 90));
    EXPECT_NE(a->imageName(), b->imageName());
    ASSERT_TRUE(waitUntil([&] { return a->status() == VoteImageItemView::kUploaded && b->status() == VoteImageItemView::kUploaded; }));
    EXPECT_NE(a->sid(), b->sid());
    EXPECT_EQ(server.httpRequests(kUpload).size(), 2);
}

TEST_F(PictureItem, UploadSendsNothingWithoutContent) {
    // Another type, a name the image cache does not hold: nothing sent, no callback.
    int calls = 0;
    const auto count = [&](const RtData&) { ++calls; };
    const auto progress = [&](double) { ++calls; };
    PNImageCache::shared().storeImage("held.jpg", picture(Qt::gray), QByteArray("x"));
    session.uploadResourceByFileName("held.jpg", 5, count, progress);
    session.uploadResourceByFileName("never-stored.jpg", GetData::kResourcePicture, count, progress);
    session.uploadResourceByFileName("", GetData::kResourceVoice, count, progress);
    testsupport::spin(50);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(server.httpRequests(kUpload).isEmpty());

    // A tiny recording: a small body goes as it is; a reply without "sid" is a success without data.
    server.onHttp(kUpload, QVariantMap{{"code", 200}, {"data", QVariantMap{}}});
    ASSERT_TRUE(chattest::writeFile(RecordBase::getPathByFileName("tiny.amr"), "#!AMR\n"));
    std::optional<RtData> result;
    QList<double> steps;
    session.uploadResourceByFileName("tiny.amr", GetData::kResourceVoice, [&](const RtData& r) { result = r; },
                                     [&](double f) { steps << f; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->status());
    EXPECT_FALSE(result->data().isValid());
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), 1.0);
    const auto sent = server.httpRequests(kUpload).value(0);
    EXPECT_FALSE(sent.hasHeader("content-encoding"));
    EXPECT_EQ(sent.params().value("content"), QString::fromLatin1(QByteArray("#!AMR\n").toBase64()));
}

// A returning start uploads before the bootstrap document has named the resource host: the
// upload waits for it and goes there, or fails as a refused connection would when the download
// ends without a document; nothing goes to the placeholder meanwhile.
TEST_F(PictureItem, UploadWaitsForTheResourceHostOfTheBootstrapDocument) {
    PNServerHelper& servers = PNServerHelper::shared();
    const QString bootstrapBefore = servers.serverHostPort();
    servers.setServerHostPort(server.bootstrapUrl());
    const QString bootstrapRoute = QUrl(server.bootstrapUrl()).path().mid(1);
    const struct {
        const char* name;
        QList<testsupport::BootstrapStep> script;
        bool uploaded;
    } cases[] = {
        {"document", {}, true},
        {"no document", {testsupport::BootstrapStep::Fail, testsupport::BootstrapStep::Fail, testsupport::BootstrapStep::Fail}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.scriptBootstrap(c.script);
        session.forgetAddressesForTesting();
        session.setResourceHttpPort(0);
        ASSERT_TRUE(chattest::writeFile(RecordBase::getPathByFileName("early.amr"), "#!AMR\n"));
        const qsizetype uploads = server.httpRequests(kUpload).size();
        const qsizetype downloads = server.httpRequests(bootstrapRoute).size();
        std::optional<RtData> result;
        session.uploadResourceByFileName("early.amr", GetData::kResourceVoice, [&](const RtData& r) { result = r; }, {});
        testsupport::spin(50);
        EXPECT_FALSE(result.has_value());
        EXPECT_EQ(server.httpRequests(kUpload).size(), uploads);

        session.downloadBBConfigure({});
        // The tries of a failing download go out 3 s apart.
        for (qsizetype i = 1; i < c.script.size(); ++i) {
            ASSERT_TRUE(waitUntil([&] { return server.httpRequests(bootstrapRoute).size() >= downloads + i; }));
            clock.advance(GetData::kBootstrapRetryMs);
        }
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->status(), c.uploaded);
        EXPECT_EQ(server.httpRequests(kUpload).size(), uploads + (c.uploaded ? 1 : 0));
        if (c.uploaded) {
            EXPECT_TRUE(result->data().toString().startsWith("sid-"));
        } else {
            EXPECT_EQ(result->msg(), GetData::kNetFailText);
        }
    }
    servers.setServerHostPort(bootstrapBefore);
}

TEST_F(PictureItem, BottomBoardButtonsAndOutsideTap) {
    int done = 0, cleared = 0;
    auto* picker = new QWidget;
    picker->resize(300, 200);
    QPointer<AnnmentVoteBottomBoardView> board(AnnmentVoteBottomBoardView::initWithView(picker, &phone->window()));
    board->setClearCallback(nullptr);
    board->setDoneCallback([&](AnnmentVoteBottomBoardView*) { ++done; });
    EXPECT_FALSE(board->clearBtn()->isVisibleTo(board));
    EXPECT_EQ(board->bottomView()->height(), 200 + 48);
    clock.advance(AnnmentVoteBottomBoardView::kSlideMs + 50);
    ASSERT_TRUE(waitUntil([&] { return board->bottomView()->geometry().bottom() + 1 == board->height(); }));
    // A tap above the panel closes the board and calls nothing.
    QTest::mouseClick(board, Qt::LeftButton, {}, QPoint(10, 10));
    clock.advance(AnnmentVoteBottomBoardView::kSlideMs + 50);
    ASSERT_TRUE(waitUntil([&] { return board.isNull(); }));
    EXPECT_EQ(done, 0);

    QPointer<AnnmentVoteBottomBoardView> second(AnnmentVoteBottomBoardView::initWithView(new QWidget, &phone->window()));
    second->setClearCallback([&](AnnmentVoteBottomBoardView*) { ++cleared; });
    EXPECT_TRUE(second->clearBtn()->isVisibleTo(second));
    second->clearAction();
    EXPECT_EQ(cleared, 1);
    clock.advance(AnnmentVoteBottomBoardView::kSlideMs + 50);
    ASSERT_TRUE(waitUntil([&] { return second.isNull(); }));
}
