#pragma once

#include "updates/Release.h"
#include "updates/UpdaterDelegate.h"
#include "updates/UpdaterSetup.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QProgressDialog;

namespace updates {

// One check and, when the user agrees, the download, verification and
// installation of what it found. It ends once, by emitting ended(); what it
// downloaded or unpacked and did not install is removed when it is destroyed.
class UpdateSession : public QObject {
    Q_OBJECT
public:
    UpdateSession(const UpdaterSetup &setup, Updater &updater, UpdaterDelegate *delegate, CheckKind kind, QObject *parent);
    ~UpdateSession() override;

    void begin();

signals:
    void ended();

private:
    void feedArrived(QNetworkReply *reply);
    void found(const Release &release);
    void download();
    void received(QNetworkReply *reply);
    void downloaded(QNetworkReply *reply);
    void prepared(const std::optional<QString> &error);
    void install();
    void checkFailed(const QString &detail);
    void updateFailed(const QString &detail);
    void end();
    QNetworkReply *get(const QUrl &url);
    QString networkFailure(QNetworkReply *reply) const;
    void abortTransfer(QNetworkReply *reply);
    void removeLeftovers();

    const UpdaterSetup &m_setup;
    QNetworkAccessManager *m_network;
    Updater &m_updater;
    UpdaterDelegate *m_delegate;
    const CheckKind m_kind;
    Release m_release;
    QFile m_archive;
    QString m_unpacked;
    QPointer<QProgressDialog> m_progress;
    bool m_tooLarge = false;
    bool m_aborted = false; // this session ended the transfer
    bool m_installing = false;
    bool m_ended = false;
};

} // namespace updates
