#pragma once

#include "updates/UpdaterDelegate.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QSslServer;
class QSslSocket;

// A certificate for 127.0.0.1 and the authority that issued it, made afresh by each test
// program; only the authority is ever trusted.
struct LoopbackIdentity {
    QSslCertificate certificate;
    QSslKey key;
    QSslCertificate authority;
};
LoopbackIdentity makeLoopbackIdentity();

// An Ed25519 key pair made for the test; the private half never leaves it.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    QByteArray publicKey() const;
    QByteArray sign(const QByteArray &bytes) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

// What the server answers for one path.
struct Reply {
    QByteArray body;
    int status = 200;
    bool dropHalfway = false; // announce the whole body, send half, close
    bool pauseHalfway = false; // send half, the rest when the test releases it
    bool silent = false; // read the request, answer nothing, keep the connection open
    QByteArray location = {}; // sent as the Location header
};

// An HTTPS server on 127.0.0.1 with the test's certificate.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackServer(const LoopbackIdentity &identity);
    ~LoopbackServer() override;

    void serve(const QString &path, const Reply &reply) { m_replies.insert(path, reply); }
    QUrl url(const QString &path) const;
    QStringList requests() const { return m_requests; }
    void release(); // sends the rest of every paused reply

private:
    void answer(QSslSocket *socket);

    QSslServer *m_server;
    QHash<QString, Reply> m_replies;
    QStringList m_requests;
    QList<std::pair<QPointer<QSslSocket>, QByteArray>> m_paused;
};

// The updater's delegate, answering as the test says and counting the questions.
struct FakeDelegate : updates::UpdaterDelegate {
    std::optional<platform::Failure> refusal;
    bool hold = false;
    int installQuestions = 0;
    int relaunchQuestions = 0;
    std::optional<updates::CheckKind> kind;
    std::function<void()> resume;

    std::optional<platform::Failure> mayPerformUpdate(
        updates::Updater &, const updates::Release &, updates::CheckKind asked) override
    {
        ++installQuestions;
        kind = asked;
        return refusal;
    }
    bool shouldPostponeRelaunch(updates::Updater &, const updates::Release &, std::function<void()> handler) override
    {
        ++relaunchQuestions;
        resume = std::move(handler);
        return hold;
    }
};

// A bundle folder <parent>/TarnwickPro.app whose program prints the version, and whose
// Info.plist gives it.
void makeBundle(const QString &parent, const QString &version);
// Rewrites the bundle's Info.plist with the two versions it gives.
void writePropertyList(const QString &bundle, const QString &shortVersion, const QString &buildVersion);
// The version the bundle's program prints, read from the file.
QString bundleVersion(const QString &bundle);
// Every item below the folder, by relative path: its kind and contents or link target.
QMap<QString, QByteArray> snapshot(const QString &folder);

// A gzip-compressed tar archive of <parent>/TarnwickPro.app.
QByteArray archiveOf(const QString &parent);

// A feed listing one release.
QByteArray feedOf(const QString &version, const QUrl &url, qint64 size, const QByteArray &signature);

// Records each standard alert and answers it with the next of the given
// buttons (by title; the default button when the list runs out).
class AlertAnswers : public QObject {
public:
    explicit AlertAnswers(QStringList buttons = {});
    struct Shown {
        QString text;
        QString informative;
    };
    QList<Shown> shown;

private:
    QStringList m_buttons;
};
