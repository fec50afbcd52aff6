// tarnwick-radio-sim: stands in for a radio on the radio API port, for tests
// and for trying the configurator without a radio.
//
//   tarnwick-radio-sim [--listen ADDR:PORT] [--name TEXT] [--model TEXT]
//                      [--serial TEXT] [--callsign TEXT] [--version TEXT]
//                      [--mode MODE]
//
//   --listen    IPv4 address and port to listen on (default 127.0.0.1:4992).
//               Port 0 picks a free port.
//   --name      "Demo Radio"            --model    "FLEX-6600"
//   --serial    "1234-5678-9012-3456"   --callsign "N0CALL"
//   --version   "3.3.32.8203"
//               An empty --serial leaves chassis_serial out of the info answer.
//   --mode      normal                greeting, info, ping; other commands get an error status
//               silent                accepts connections and never sends a byte
//               close-after-greeting  sends the greeting, then hangs up
//               info-error            answers info with an error status
//               garbage               greets, then answers every command with binary junk
//                                     (no line feed)
//
// Once listening it prints exactly one line, "listening on ADDR:PORT", with the
// real port, and flushes it; read that line to learn the port. SIGTERM and
// SIGINT end it with exit status 0.
//
// Every connection gets "V1.4.0.0", "H<handle>" and, in normal-like modes, one
// S status line; an M line precedes each info answer, as a real radio may
// interleave them.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class Mode { Normal, Silent, CloseAfterGreeting, InfoError, Garbage };

struct Identity {
    QString name, model, serial, callsign, version;
};

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    if (::write(g_signalPipe[0], &byte, 1) < 0) {
        // Nothing can be done inside a signal handler; the next signal may get through.
    }
}

QByteArray quoted(const QString &value)
{
    return '"' + value.toUtf8() + '"';
}

QByteArray infoMessage(const Identity &id, const QTcpSocket &socket)
{
    QByteArrayList pairs;
    pairs << "model=" + quoted(id.model);
    if (!id.serial.isEmpty())
        pairs << "chassis_serial=" + quoted(id.serial);
    pairs << "name=" + quoted(id.name) << "callsign=" + quoted(id.callsign)
          << "gps=\"Not Present\"" << "atu_present=1" << "num_scu=2" << "num_slice=4" << "num_tx=1"
          << "software_ver=" + id.version.toUtf8()
          << "mac=00-1C-2D-05-37-2A"
          << "ip=" + socket.localAddress().toString().toLatin1()
          << "netmask=255.255.255.0" << "region=\"USA\"" << "options=\"None\"";
    return pairs.join(',');
}

class Session
{
public:
    Session(QTcpSocket *socket, Mode mode, const Identity &identity)
        : m_socket(socket), m_mode(mode), m_identity(identity)
        , m_handle(QByteArray::number(QRandomGenerator::global()->bounded(0x10000000u, 0xFFFFFFFFu), 16).toUpper())
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (mode == Mode::Silent) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            return;
        }
        socket->write("V1.4.0.0\nH" + m_handle + '\n');
        if (mode == Mode::CloseAfterGreeting) {
            socket->disconnectFromHost(); // sends what is queued first
            return;
        }
        socket->write('S' + m_handle + "|radio slices=4 panadapters=4 lineout_gain=60 headphone_gain=50\n");
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { readCommands(); });
    }

private:
    void readCommands()
    {
        while (m_socket->canReadLine()) {
            QByteArray line = m_socket->readLine().trimmed();
            // C<seq>|<command>; anything else is ignored, as a radio does.
            const qsizetype bar = line.indexOf('|');
            if (!line.startsWith('C') || bar < 2)
                continue;
            bool ok = false;
            const QByteArray seq = line.mid(1, bar - 1);
            (void)seq.toUInt(&ok);
            if (!ok)
                continue;
            answer(seq, line.mid(bar + 1).trimmed());
        }
    }

    void answer(const QByteArray &seq, const QByteArray &command)
    {
        if (m_mode == Mode::Garbage) {
            // Binary, as from some other service on the port, and no line feed to wait for.
            static const char junk[] = "\x16\x03\x01\x02\x00\x31\xff\xfe not a radio";
            m_socket->write(junk, sizeof junk - 1);
            return;
        }
        const QByteArray verb = command.split(' ').value(0);
        if (verb == "info") {
            m_socket->write("M10000001|Client connected from " + m_socket->peerAddress().toString().toLatin1() + '\n');
            if (m_mode == Mode::InfoError)
                m_socket->write('R' + seq + "|50000016|info not available\n");
            else
                m_socket->write('R' + seq + "|0|" + infoMessage(m_identity, *m_socket) + '\n');
        } else if (verb == "ping") {
            m_socket->write('R' + seq + "|0|\n");
        } else {
            m_socket->write('R' + seq + "|50000015|unknown command\n");
        }
    }

    QTcpSocket *m_socket;
    Mode m_mode;
    const Identity &m_identity;
    QByteArray m_handle;
};

std::optional<Mode> parseMode(const QString &text)
{
    if (text == u"normal") return Mode::Normal;
    if (text == u"silent") return Mode::Silent;
    if (text == u"close-after-greeting") return Mode::CloseAfterGreeting;
    if (text == u"info-error") return Mode::InfoError;
    if (text == u"garbage") return Mode::Garbage;
    return std::nullopt;
}

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "tarnwick-radio-sim: %s\n", qPrintable(message));
    std::exit(2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-radio-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulates a radio on its API port."));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address and port."),
                                    QStringLiteral("addr:port"), QStringLiteral("127.0.0.1:4992"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Radio name."),
                                  QStringLiteral("text"), QStringLiteral("Demo Radio"));
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("Model."),
                                   QStringLiteral("text"), QStringLiteral("FLEX-6600"));
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("Chassis serial; empty leaves it out."),
                                    QStringLiteral("text"), QStringLiteral("1234-5678-9012-3456"));
    const QCommandLineOption callsign(QStringLiteral("callsign"), QStringLiteral("Callsign."),
                                      QStringLiteral("text"), QStringLiteral("N0CALL"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Software version."),
                                     QStringLiteral("text"), QStringLiteral("3.3.32.8203"));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("normal, silent, close-after-greeting, info-error or garbage."),
                                  QStringLiteral("mode"), QStringLiteral("normal"));
    parser.addOptions({listen, name, model, serial, callsign, version, mode});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        die(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    const std::optional<Mode> chosenMode = parseMode(parser.value(mode));
    if (!chosenMode)
        die(QStringLiteral("unknown mode %1").arg(parser.value(mode)));
    const Identity identity{parser.value(name), parser.value(model), parser.value(serial),
                            parser.value(callsign), parser.value(version)};

    const QString listenText = parser.value(listen);
    const qsizetype colon = listenText.lastIndexOf(u':');
    QHostAddress address;
    bool portOk = false;
    const uint port = colon < 0 ? 0 : listenText.mid(colon + 1).toUInt(&portOk);
    if (colon < 0 || !address.setAddress(listenText.left(colon))
        || address.protocol() != QAbstractSocket::IPv4Protocol || !portOk || port > 65535)
        die(QStringLiteral("--listen wants an IPv4 address and port, such as 127.0.0.1:4992"));

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        die(QStringLiteral("cannot set up signal handling"));
    QSocketNotifier signalNotifier(g_signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // Lives exactly as long as its socket.
            auto *session = new Session(socket, *chosenMode, identity);
            QObject::connect(socket, &QObject::destroyed, [session] { delete session; });
        }
    });
    if (!server.listen(address, static_cast<quint16>(port)))
        die(QStringLiteral("cannot listen on %1: %2").arg(listenText, server.errorString()));

    std::printf("listening on %s:%u\n", qPrintable(server.serverAddress().toString()),
                static_cast<unsigned>(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
