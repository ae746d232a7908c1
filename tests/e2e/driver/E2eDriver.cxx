// pellion-e2e-driver: the app's session pieces in a process of its own, for end-to-end tests.
// Commands, one per line on stdin:
//   login <phone> <password>   bootstrap, gate, credential login, push link, connect
//   send <uid> <text...>       a one-to-one text (the driver posts the route itself)
//   pending                    asks the server's push box how many pushes wait for this user
//   exit-before-ack            on the next push: report it, then exit without acknowledging
//   foreground                 reconnects the push link with the held token when it is down
//   stored <uid>               how many messages of the conversation with uid the app stored
//                              (answered once the app's own chain stores them)
//   quit
// Events, one JSON object per line on stdout, each with "event": ready, logged_in,
// login_failed, connected, disconnected, push, sent, pending, error.
//
// Until the app has its own login chain, "login" walks the chain here with the app's
// bootstrap, gate, HTTP and push-link classes; "app_login_chain" in the ready event says which
// one runs, and the tests that need the app's own chain and stores wait for it.
#include <QtCore/QJsonDocument>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTextStream>
#include <QtWidgets/QApplication>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "AppCore/ShareMethods.h"
#include "Tools/Data/Velaro/Velaro.h"
#include "Tools/Data/Velaro/VelaroDelegate.h"
#include "Tools/GetData/GetData.h"
#include "Tools/GetData/RtData.h"
#include "foundation/Dispatch.h"

namespace {

constexpr bool kAppLoginChain = false;
const QString kConnectRoute = QStringLiteral("connector.entryHandler.connect");
const QString kAckRoute = QStringLiteral("connector.systemHandler.pushMsgAck");

void emitEvent(const QString& name, QVariantMap fields = {}) {
    fields.insert(QStringLiteral("event"), name);
    const QByteArray line = QJsonDocument::fromVariant(fields).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Driver : public VelaroDelegate {
public:
    void command(const QString& line) {
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        if (verb == QLatin1String("login")) {
            login(line.section(QLatin1Char(' '), 1, 1), line.section(QLatin1Char(' '), 2, 2));
        } else if (verb == QLatin1String("send")) {
            send(line.section(QLatin1Char(' '), 1, 1), line.section(QLatin1Char(' '), 2));
        } else if (verb == QLatin1String("pending")) {
            pending();
        } else if (verb == QLatin1String("exit-before-ack")) {
            exitBeforeAck_ = true;
        } else if (verb == QLatin1String("foreground")) {
            foreground();
        } else if (verb == QLatin1String("stored")) {
            emitEvent(QStringLiteral("error"),
                      {{QStringLiteral("text"), QStringLiteral("stored needs the app's login chain")}});
        } else if (verb == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else if (!verb.isEmpty()) {
            emitEvent(QStringLiteral("error"), {{QStringLiteral("text"), QStringLiteral("unknown command ") + verb}});
        }
    }

    void VelaroDidDisconnect(Velaro*, const std::optional<VelaroError>& error) override {
        emitEvent(QStringLiteral("disconnected"));
    }

    void VelaroDidReceiveMessage(Velaro*, const QVariantMap& body) override { received(body, false); }

private:
    void login(const QString& phone, const QString& password) {
        phone_ = phone;
        GetData::data().downloadBBConfigure([this, phone, password](const QVariant&) {
            GetData::data().dispatchIOSServer(phone, [this, phone, password](const QVariant&) {
                const QVariantMap params{
                    {QStringLiteral("username"), ShareMethods::rc4Key1(ShareMethods::credentialKey(), phone)},
                    {QStringLiteral("password"), ShareMethods::changeToSHA1(password)},
                    {QStringLiteral("device_token"), QString()},
                    {QStringLiteral("device_type"), 2},
                    {QStringLiteral("sockettype"), QStringLiteral("ws")}};
                Velaro::requestWithHttp(
                    GetData::data().loginServerHost(), int(GetData::data().loginServerPort()),
                    QStringLiteral("login_safe"), params, [this](const QVariant& reply) {
                        platform::runOnMain([this, reply] { loggedIn(reply.toMap()); });
                    });
            });
        });
    }

    void loggedIn(const QVariantMap& reply) {
        const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
        if (!RtData::isSuccessReply(reply)) {
            emitEvent(QStringLiteral("login_failed"),
                      {{QStringLiteral("code"), reply.value(QStringLiteral("code"))},
                       {QStringLiteral("text"), reply.value(QStringLiteral("error_string"))}});
            return;
        }
        uid_ = data.value(QStringLiteral("uid")).toString();
        token_ = data.value(QStringLiteral("access_token")).toString();
        host_ = data.value(QStringLiteral("host")).toString();
        port_ = data.value(QStringLiteral("port")).toInt();
        emitEvent(QStringLiteral("logged_in"), {{QStringLiteral("uid"), uid_}});
        openLink();
    }

    void openLink() {
        link_.reset(new Velaro(this));
        link_->connectToHost(host_, port_, [this](const QVariant& opened) {
            if (opened.toInt() != 1) return;
            const QVariantMap params{
                {QStringLiteral("token"), token_},
                {QStringLiteral("uid"), uid_},
                {QStringLiteral("username"), ShareMethods::rc4Key1(ShareMethods::credentialKey(), phone_)},
                {QStringLiteral("device_token"), QString()},
                {QStringLiteral("device_type"), QStringLiteral("2")},
                {QStringLiteral("sockettype"), QStringLiteral("ws")},
                {QStringLiteral("version"), QString()},
                {QStringLiteral("network_type"), QStringLiteral("wifi")},
                {QStringLiteral("network_detail"), QStringLiteral("is_online_push")}};
            link_->requestWithRoute(kConnectRoute, params, [this](const QVariant& body) {
                if (!RtData::isSuccessReply(body)) {
                    emitEvent(QStringLiteral("error"), {{QStringLiteral("text"), body.toMap().value(QStringLiteral("error_string"))}});
                    return;
                }
                emitEvent(QStringLiteral("connected"), {{QStringLiteral("uid"), uid_}});
                fetchPushBox();
            });
        });
    }

    // Replays what waited while this user was away, as the login chain's push-box step does.
    void fetchPushBox(std::function<void(int)> done = {}) {
        link_->requestWithRoute(
            QStringLiteral("api.systemHandler.getPushBox"),
            {{QStringLiteral("my_uid"), uid_}, {QStringLiteral("sync_tag"), QString()}},
            [this, done](const QVariant& body) {
                const QVariantList unread = body.toMap()
                                                .value(QStringLiteral("data")).toMap()
                                                .value(QStringLiteral("push_box")).toMap()
                                                .value(QStringLiteral("system")).toMap()
                                                .value(QStringLiteral("unread_list")).toList();
                if (done) {
                    done(int(unread.size()));
                    return;
                }
                for (const QVariant& item : unread) received(item.toMap(), true);
            });
    }

    void received(const QVariantMap& body, bool offline) {
        const QVariantMap content = body.value(QStringLiteral("content")).toMap();
        const QString ackId = body.value(QStringLiteral("ack_id")).toString();
        emitEvent(QStringLiteral("push"),
                  {{QStringLiteral("type"), body.value(QStringLiteral("type"))},
                   {QStringLiteral("msg_id"), content.value(QStringLiteral("msg_id"))},
                   {QStringLiteral("msg_seq"), content.value(QStringLiteral("msg_seq"))},
                   {QStringLiteral("from"), content.value(QStringLiteral("my_uid"))},
                   {QStringLiteral("text"), content.value(QStringLiteral("content"))},
                   {QStringLiteral("offline"), offline || body.value(QStringLiteral("offline")).toBool()}});
        if (exitBeforeAck_) {
            std::fflush(stdout);
            ::_exit(3);
        }
        if (!ackId.isEmpty()) {
            link_->notifyWithRoute(kAckRoute, {{QStringLiteral("my_uid"), uid_}, {QStringLiteral("ack_id"), ackId}});
        }
    }

    void send(const QString& to, const QString& text) {
        if (!link_) return emitEvent(QStringLiteral("error"), {{QStringLiteral("text"), QStringLiteral("not logged in")}});
        const QString now = QString::number(double(QDateTime::currentMSecsSinceEpoch()), 'f', 6);
        link_->requestWithRoute(QStringLiteral("api.msgHandler.send_msg_by_text"),
                                {{QStringLiteral("my_uid"), uid_},
                                 {QStringLiteral("opt_uid"), to},
                                 {QStringLiteral("text"), text},
                                 {QStringLiteral("create_time"), now},
                                 {QStringLiteral("modify_time"), now}},
                                [](const QVariant& body) {
                                    const QVariantMap reply = body.toMap();
                                    const QVariantMap data = reply.value(QStringLiteral("data")).toMap();
                                    emitEvent(QStringLiteral("sent"),
                                              {{QStringLiteral("code"), reply.value(QStringLiteral("code"))},
                                               {QStringLiteral("msg_id"), data.value(QStringLiteral("msg_id"))},
                                               {QStringLiteral("msg_seq"), data.value(QStringLiteral("msg_seq"))}});
                                });
    }

    void pending() {
        if (!link_) return emitEvent(QStringLiteral("error"), {{QStringLiteral("text"), QStringLiteral("not logged in")}});
        fetchPushBox([](int count) { emitEvent(QStringLiteral("pending"), {{QStringLiteral("count"), count}}); });
    }

    // The return to the foreground checks the link and opens it again with the held token.
    void foreground() {
        if (token_.isEmpty()) return;
        if (link_ && link_->getSocketStatus() == 1) {
            emitEvent(QStringLiteral("connected"), {{QStringLiteral("uid"), uid_}});
            return;
        }
        openLink();
    }

    std::unique_ptr<Velaro> link_;
    QString phone_;
    QString uid_;
    QString token_;
    QString host_;
    int port_ = 0;
    bool exitBeforeAck_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PELLION_NO_KEYRING", "1");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pellion"));
    QCoreApplication::setApplicationName(QStringLiteral("PellionE2eDriver"));
    Driver driver;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pendingInput;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n <= 0) {
            QCoreApplication::quit();  // stdin closed: the test has gone
            return;
        }
        pendingInput.append(buffer, n);
        qsizetype end;
        while ((end = pendingInput.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pendingInput.left(end)).trimmed();
            pendingInput.remove(0, end + 1);
            driver.command(line);
        }
    });
    emitEvent(QStringLiteral("ready"), {{QStringLiteral("app_login_chain"), kAppLoginChain}});
    return app.exec();
}
