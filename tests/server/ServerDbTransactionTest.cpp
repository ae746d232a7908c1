// The server's scoped transaction: a route's writes are kept only when it commits, a price taken
// inside another route's transaction is a savepoint of it, and a failure leaves no transaction
// open for the next request to land in.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include "ServerDb.h"

namespace {

using pserver::ServerDb;

class ServerDbTransaction : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QString error;
        ASSERT_TRUE(db_.open(dir_.filePath(QStringLiteral("server.db")), &error)) << error.toStdString();
        ASSERT_TRUE(db_.exec(QStringLiteral("CREATE TABLE t(v TEXT PRIMARY KEY)")));
    }
    bool put(const char* v) { return db_.exec(QStringLiteral("INSERT INTO t VALUES(?)"), {QString::fromLatin1(v)}); }
    QStringList values() {
        QStringList out;
        for (const auto& row : db_.rows(QStringLiteral("SELECT v FROM t ORDER BY v"))) out << row[0].toString();
        return out;
    }

    QTemporaryDir dir_;
    ServerDb db_;
};

TEST_F(ServerDbTransaction, KeepsOnlyWhatCommitsAndEndsEveryPath) {
    {
        ServerDb::Transaction txn(db_);
        ASSERT_TRUE(txn.began());
        ASSERT_TRUE(put("a"));
        ASSERT_TRUE(txn.commit());
    }
    {
        // A route that returns early (a refusal after a first write) keeps nothing.
        ServerDb::Transaction txn(db_);
        ASSERT_TRUE(txn.began());
        ASSERT_TRUE(put("b"));
    }
    EXPECT_FALSE(db_.inTransaction());
    {
        // A failed statement inside: the route gives up and the scope ends it.
        ServerDb::Transaction txn(db_);
        ASSERT_TRUE(put("c"));
        EXPECT_FALSE(put("a"));  // the key is taken
    }
    EXPECT_FALSE(db_.inTransaction());
    EXPECT_EQ(values(), QStringList({"a"}));
}

TEST_F(ServerDbTransaction, InsideAnotherItIsASavepointOfIt) {
    {
        ServerDb::Transaction route(db_);
        ASSERT_TRUE(route.began());
        ASSERT_TRUE(put("kept"));
        {
            // A price refused (balance short): only its own writes go.
            ServerDb::Transaction price(db_);
            ASSERT_TRUE(price.began());
            ASSERT_TRUE(put("refused"));
        }
        {
            ServerDb::Transaction price(db_);
            ASSERT_TRUE(put("paid"));
            ASSERT_TRUE(price.commit());
        }
        EXPECT_TRUE(db_.inTransaction());  // the savepoints left the route's transaction open
        ASSERT_TRUE(route.commit());
    }
    EXPECT_EQ(values(), QStringList({"kept", "paid"}));
    {
        // The route failing after the price was taken undoes the price too.
        ServerDb::Transaction route(db_);
        ASSERT_TRUE(put("second"));
        ServerDb::Transaction price(db_);
        ASSERT_TRUE(put("second-price"));
        ASSERT_TRUE(price.commit());
    }
    EXPECT_FALSE(db_.inTransaction());
    EXPECT_EQ(values(), QStringList({"kept", "paid"}));
}

}  // namespace
