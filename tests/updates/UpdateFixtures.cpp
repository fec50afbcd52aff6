#include "UpdateFixtures.h"

#include "Render.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace {

QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

void addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for the name with the key, signed by the issuer (itself when none).
X509 *makeCertificate(const char *name, EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerKey, long serial)
{
    X509 *certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME *subject = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const uchar *>(name), -1, -1, 0);
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : subject);
    if (issuer) {
        addExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate, issuer, NID_subject_alt_name, "IP:127.0.0.1");
    } else {
        addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    X509_sign(certificate, issuerKey ? issuerKey : key, EVP_sha256());
    return certificate;
}

QByteArray pemOf(X509 *certificate)
{
    BIO *pem = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(pem, certificate);
    const QByteArray text = drain(pem);
    BIO_free(pem);
    return text;
}

} // namespace

LoopbackIdentity makeLoopbackIdentity()
{
    EVP_PKEY *authorityKey = EVP_EC_gen("P-256");
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *authority = makeCertificate("TarnwickPro test authority", authorityKey, nullptr, nullptr, 1);
    X509 *certificate = makeCertificate("127.0.0.1", key, authority, authorityKey, 2);

    BIO *keyPem = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(keyPem, key, nullptr, nullptr, 0, nullptr, nullptr);
    LoopbackIdentity identity { QSslCertificate(pemOf(certificate)), QSslKey(drain(keyPem), QSsl::Ec),
        QSslCertificate(pemOf(authority)) };
    BIO_free(keyPem);
    X509_free(certificate);
    X509_free(authority);
    EVP_PKEY_free(key);
    EVP_PKEY_free(authorityKey);
    if (identity.certificate.isNull() || identity.key.isNull() || identity.authority.isNull())
        qFatal("the test certificates could not be made");
    return identity;
}

struct SigningKey::Key {
    EVP_PKEY *pair = nullptr;
};

SigningKey::SigningKey()
    : m_key(std::make_unique<Key>())
{
    m_key->pair = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(m_key->pair);
}

QByteArray SigningKey::publicKey() const
{
    QByteArray raw(32, '\0');
    size_t size = 32;
    EVP_PKEY_get_raw_public_key(m_key->pair, reinterpret_cast<uchar *>(raw.data()), &size);
    return raw;
}

QByteArray SigningKey::sign(const QByteArray &bytes) const
{
    QByteArray signature(64, '\0');
    size_t size = 64;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key->pair);
    EVP_DigestSign(context, reinterpret_cast<uchar *>(signature.data()), &size,
        reinterpret_cast<const uchar *>(bytes.constData()), static_cast<size_t>(bytes.size()));
    EVP_MD_CTX_free(context);
    return signature;
}

LoopbackServer::LoopbackServer(const LoopbackIdentity &identity)
    : m_server(new QSslServer(this))
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity.certificate);
    tls.setPrivateKey(identity.key);
    m_server->setSslConfiguration(tls);
    connect(m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (auto *socket = qobject_cast<QSslSocket *>(m_server->nextPendingConnection())) {
            socket->setParent(this);
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            if (socket->bytesAvailable())
                answer(socket);
        }
    });
    if (!m_server->listen(QHostAddress::LocalHost))
        qFatal("the loopback server could not listen");
}

LoopbackServer::~LoopbackServer() = default;

QUrl LoopbackServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

void LoopbackServer::answer(QSslSocket *socket)
{
    if (socket->property("answered").toBool() || !socket->canReadLine())
        return;
    const QList<QByteArray> requestLine = socket->readLine().trimmed().split(' ');
    if (requestLine.size() < 2)
        return;
    socket->setProperty("answered", true);
    const QString path = QString::fromLatin1(requestLine[1]);
    m_requests.append(path);
    Reply missing;
    missing.body = "not here";
    missing.status = 404;
    const Reply reply = m_replies.value(path, missing);
    if (reply.silent) {
        m_paused.append({ socket, QByteArray() });
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status)
        + " X\r\nConnection: close\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!reply.location.isEmpty())
        head += "Location: " + reply.location + "\r\n";
    head += "\r\n";
    const bool partly = reply.dropHalfway || reply.pauseHalfway;
    socket->write(head + (partly ? reply.body.left(reply.body.size() / 2) : reply.body));
    if (reply.pauseHalfway)
        m_paused.append({ socket, reply.body.mid(reply.body.size() / 2) });
    else
        socket->disconnectFromHost();
}

void LoopbackServer::release()
{
    for (auto &[socket, rest] : std::exchange(m_paused, {}))
        if (socket) {
            socket->write(rest);
            socket->disconnectFromHost();
        }
}

void writePropertyList(const QString &bundle, const QString &shortVersion, const QString &buildVersion)
{
    QFile list(bundle + QStringLiteral("/Contents/Info.plist"));
    QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "\t<key>CFBundleExecutable</key>\n\t<string>TarnwickPro</string>\n"
               "\t<key>CFBundleShortVersionString</key>\n\t<string>"
        + shortVersion.toUtf8() + "</string>\n\t<key>CFBundleVersion</key>\n\t<string>" + buildVersion.toUtf8()
        + "</string>\n</dict>\n</plist>\n");
}

void makeBundle(const QString &parent, const QString &version)
{
    const QString programs = parent + QStringLiteral("/TarnwickPro.app/Contents/MacOS");
    QVERIFY(QDir().mkpath(programs));
    writePropertyList(parent + QStringLiteral("/TarnwickPro.app"), version, version);
    QFile program(programs + QStringLiteral("/TarnwickPro"));
    QVERIFY(program.open(QIODevice::WriteOnly | QIODevice::Truncate));
    program.write("#!/bin/sh\necho " + version.toUtf8() + "\n");
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString bundleVersion(const QString &bundle)
{
    QFile program(bundle + QStringLiteral("/Contents/MacOS/TarnwickPro"));
    if (!program.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(program.readAll()).section(QStringLiteral("echo "), 1).trimmed();
}

QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> items;
    QDirIterator walk(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo item(walk.next());
        QByteArray &entry = items[QDir(folder).relativeFilePath(item.filePath())];
        if (item.isSymLink()) {
            entry = "link " + QFile::encodeName(item.symLinkTarget());
        } else if (item.isDir()) {
            entry = "folder";
        } else if (!item.isFile()) {
            entry = "special"; // a FIFO or a device, never opened
        } else {
            QFile file(item.filePath());
            entry = "file " + QByteArray::number(int(item.permissions())) + ' '
                + (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
        }
    }
    return items;
}

QByteArray archiveOf(const QString &parent)
{
    QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("update.tar.gz"));
    QProcess tar;
    tar.start(QStringLiteral("tar"),
        { QStringLiteral("-czf"), archive, QStringLiteral("-C"), parent, QStringLiteral("TarnwickPro.app") });
    if (!tar.waitForFinished(60000) || tar.exitCode() != 0)
        qFatal("tar failed");
    QFile file(archive);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray feedOf(const QString &version, const QUrl &url, qint64 size, const QByteArray &signature)
{
    const QJsonObject release { { "version", version }, { "url", url.toString() }, { "size", size },
        { "signature", QString::fromLatin1(signature.toBase64()) } };
    return QJsonDocument(QJsonObject { { "releases", QJsonArray { release } } }).toJson();
}

AlertAnswers::AlertAnswers(QStringList buttons)
    : m_buttons(std::move(buttons))
{
    auto *poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        shown.append({ box->text(), box->informativeText() });
        saveRendering(box, QStringLiteral("%1-%2").arg(QString::fromLatin1(QTest::currentTestFunction())).arg(shown.size()));
        QAbstractButton *choice = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
        if (!m_buttons.isEmpty()) {
            const QString title = m_buttons.takeFirst();
            for (QAbstractButton *button : box->buttons())
                if (button->text() == title)
                    choice = button;
        }
        if (choice)
            choice->click();
    });
    poll->start(5);
}
