#pragma once
// The fixture of the app's server calls as a signed-in session against the real local server:
// the server started, a demo user logged in by phone number, his store set up, plain hooks
// installed and the session's push link connected; all undone after the test. A test adds its
// hooks with GetDataHooks::update after SetUp, or in beforeLink() for what must be in place
// when the link connects.
#include <gtest/gtest.h>

#include "ServerProcess.h"
#include "stores/CoreDataModelManagerBase.h"
#include "stores/DBDataAccess.h"
#include "stores/DBDataAccess_New.h"
#include "stores/StorageSession.h"
#include "TestHelpers.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "server/ServerTestClient.h"
#include "store/ObjectStore.h"

class SignedInServerTest : public testing::Test {
protected:
    // The demo user of `phone`, who must have the uid `expectedUid`.
    SignedInServerTest(QString phone, QString expectedUid) : phone_(std::move(phone)), expectedUid_(std::move(expectedUid)) {}

    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        const QVariantMap me = servertest::login(server.httpPort(), phone_, QStringLiteral("123456"));
        uid = me.value("uid").toString();
        ASSERT_EQ(uid, expectedUid_);
        StorageSession::setMyUidProvider([this] { return uid; });
        ASSERT_TRUE(CoreDataModelManagerBase::setupStoreForUid(uid));
        GetDataHooks::install(GetDataHooks());
        session.setMyUid(uid);
        beforeLink(me);
        link = session.newVelaroInstance();
        link->connectToHost("127.0.0.1", server.wsPort());
        ASSERT_TRUE(testsupport::waitUntil([&] { return link->getSocketStatus() == Velaro::Open; }));
        session.setVelaroInstance(link);
        int connected = 0;
        link->requestWithRoute("connector.entryHandler.connect",
                               {{"token", me.value("access_token")}, {"uid", uid}, {"my_uid", uid}},
                               [&](const QVariant& reply) { connected = reply.toMap().value("code").toInt(); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return connected == 200; }));
    }
    // Runs once the user's store and plain hooks are set up, before the push link connects; `login`
    // is the login reply's data (uid, access_token).
    virtual void beforeLink(const QVariantMap& login) { Q_UNUSED(login); }

    void TearDown() override {
        session.setVelaroInstance(nullptr);
        link.reset();
        testsupport::spin(20);
        GetDataHooks::reset();
        platform::store::ObjectStore::cleanUp();
        DBDataAccess_New::shareInstance()->close();
        DBDataAccess::releaseInstance();
        StorageSession::setMyUidProvider({});
    }

    testsupport::ServerProcess server;
    GetData& session = GetData::data();
    std::shared_ptr<Velaro> link;
    QString uid;

private:
    QString phone_, expectedUid_;
};
