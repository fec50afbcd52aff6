// tarnwick-radio-sim: stands in for radios on the radio API port, for tests
// and for trying the configurator and the service without a radio.
//
//   tarnwick-radio-sim [--listen ADDR:PORT]... [--name TEXT] [--model TEXT]
//                      [--serial TEXT] [--callsign TEXT] [--version TEXT]
//                      [--gui-slots N] [--mode MODE]
//
//   --listen    IPv4 address and port to listen on (default 127.0.0.1:4992).
//               Port 0 picks a free port. Repeat it for several radios in one
//               process (127.0.0.2, 127.0.0.3, ... are all loopback on Linux);
//               then radio N (from 1) is named "<name> N" and its serial is
//               "<serial>-N", so each is a radio of its own.
//   --name      "Demo Radio"            --model    "FLEX-6600"
//   --serial    "1234-5678-9012-3456"   --callsign "N0CALL"
//   --version   "3.3.32.8203"
//               An empty --serial leaves chassis_serial out of the info answer.
//   --gui-slots How many GUI clients the radio serves at once (default 2, as a
//               multiFLEX radio); its radio status reports licensed_clients and
//               available_clients, and a "client gui" beyond them is refused.
//   --mode      normal                greeting, info, version, ping, keepalive, the
//                                     radio and client subscriptions and the client
//                                     commands; other commands get an error status
//               silent                accepts connections and never sends a byte
//               close-after-greeting  sends the greeting, then hangs up
//               info-error            answers info with an error status
//               garbage               greets, then answers every command with binary junk
//                                     (no line feed)
//
// Once listening it prints one line per radio, "listening on ADDR:PORT", with
// the real port, and flushes it; read those lines to learn the ports. After
// that it prints "connected PEER to ADDR:PORT" and "disconnected PEER from
// ADDR:PORT" for every API connection.
//
// SIGUSR1 makes every radio of the process stop answering, as a radio whose
// VPN went down: it stops listening and ignores its open connections. SIGUSR2
// brings it back on the same ports. SIGTERM and SIGINT end it with status 0.
//
// Every connection gets "V1.4.0.0", "H<handle>" and, in normal-like modes, one
// S status line; an M line precedes each info answer, as a real radio may
// interleave them. A connection that sends "client gui" counts as a GUI client:
// subscribers to "sub client all" see it connect and disconnect, with the
// program and station it named ("client program X", "client station X"), and
// subscribers to "sub radio all" see available_clients follow.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class Mode { Normal, Silent, CloseAfterGreeting, InfoError, Garbage };

struct Identity {
    QString name, model, serial, callsign, version;
    int guiSlots = 2;
};

int g_signalPipe[2] = { -1, -1 };
bool g_answering = true;

void onSignal(int signal)
{
    const auto byte = static_cast<unsigned char>(signal);
    if (::write(g_signalPipe[0], &byte, 1) < 0) {
        // Nothing can be done inside a signal handler; the next signal may get through.
    }
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QByteArray quoted(const QString &value)
{
    return '"' + value.toUtf8() + '"';
}

// Radios write a blank inside a status value as 0x7F.
QByteArray statusValue(const QByteArray &value)
{
    QByteArray out = value;
    out.replace(' ', '\x7f');
    return out;
}

QByteArray infoMessage(const Identity &id, const QTcpSocket &socket)
{
    QByteArrayList pairs;
    pairs << "model=" + quoted(id.model);
    if (!id.serial.isEmpty())
        pairs << "chassis_serial=" + quoted(id.serial);
    pairs << "name=" + quoted(id.name) << "callsign=" + quoted(id.callsign) << "gps=\"Not Present\""
          << "atu_present=1"
          << "num_scu=2"
          << "num_slice=4"
          << "num_tx=1"
          << "software_ver=" + id.version.toUtf8() << "mac=00-1C-2D-05-37-2A"
          << "ip=" + socket.localAddress().toString().toLatin1() << "netmask=255.255.255.0"
          << "region=\"USA\""
          << "options=\"None\"";
    return pairs.join(',');
}

class Radio;

class Session {
public:
    Session(Radio &radio, QTcpSocket *socket);

    QTcpSocket *socket() const { return m_socket; }
    const QByteArray &handle() const { return m_handle; }
    bool isGui() const { return m_gui; }
    bool subscribedToClients() const { return m_clientSubscriber; }
    bool subscribedToRadio() const { return m_radioSubscriber; }
    QByteArray clientStatus(bool connected) const;
    void send(const QByteArray &bytes);

private:
    void readCommands();
    void answer(const QByteArray &seq, const QByteArray &command);
    void clientCommand(const QByteArray &seq, const QByteArrayList &words);

    Radio &m_radio;
    QTcpSocket *m_socket;
    QByteArray m_handle;
    QByteArray m_program;
    QByteArray m_station;
    QByteArray m_clientId;
    bool m_gui = false;
    bool m_clientSubscriber = false;
    bool m_radioSubscriber = false;
};

// One simulated radio: a listener, its identity and its open sessions.
class Radio {
public:
    Radio(Mode mode, Identity identity, QHostAddress address, quint16 port)
        : m_mode(mode)
        , m_identity(std::move(identity))
        , m_address(std::move(address))
        , m_port(port)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { takeConnections(); });
    }

    ~Radio()
    {
        // The server deletes its sockets after the sessions are gone: none of them may
        // still report a disconnection to a session, or to this radio, on the way.
        for (const auto &session : m_sessions)
            session->socket()->disconnect();
    }

    bool listen(QString *error)
    {
        if (m_server.listen(m_address, m_port)) {
            m_port = m_server.serverPort(); // a come-back uses the same port
            return true;
        }
        *error = m_server.errorString();
        return false;
    }
    void stopListening() { m_server.close(); }

    QString where() const { return m_address.toString() + u':' + QString::number(m_port); }
    Mode mode() const { return m_mode; }
    const Identity &identity() const { return m_identity; }

    int guiClients() const
    {
        int count = 0;
        for (const auto &session : m_sessions)
            count += session->isGui() ? 1 : 0;
        return count;
    }

    QByteArray clientCounts() const
    {
        return "licensed_clients=" + QByteArray::number(m_identity.guiSlots)
            + " available_clients=" + QByteArray::number(std::max(m_identity.guiSlots - guiClients(), 0));
    }

    // Tells every subscriber to client status, except the client itself, and every
    // subscriber to radio status how many GUI clients it can still take.
    void clientChanged(const Session &client, bool connected)
    {
        const QByteArray status = client.clientStatus(connected);
        const QByteArray counts = "radio " + clientCounts();
        for (const auto &session : m_sessions) {
            if (session.get() != &client && session->subscribedToClients())
                session->send('S' + session->handle() + '|' + status + '\n');
            if (session->subscribedToRadio())
                session->send('S' + client.handle() + '|' + counts + '\n');
        }
    }

    void guiClientsTo(Session &subscriber) const
    {
        for (const auto &session : m_sessions)
            if (session.get() != &subscriber && session->isGui())
                subscriber.send('S' + subscriber.handle() + '|' + session->clientStatus(true) + '\n');
    }

private:
    void takeConnections()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            const QString peer = socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
            say(QStringLiteral("connected %1 to %2").arg(peer, where()));
            m_sessions.push_back(std::make_unique<Session>(*this, socket));
            Session *session = m_sessions.back().get();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, session, peer] {
                say(QStringLiteral("disconnected %1 from %2").arg(peer, where()));
                session->socket()->disconnect();
                session->socket()->deleteLater();
                const bool wasGui = session->isGui();
                std::unique_ptr<Session> gone;
                for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
                    if (it->get() == session) {
                        gone = std::move(*it);
                        m_sessions.erase(it);
                        break;
                    }
                if (wasGui)
                    clientChanged(*gone, false); // told with the client already counted out
            });
        }
    }

    Mode m_mode;
    Identity m_identity;
    QHostAddress m_address;
    quint16 m_port;
    QTcpServer m_server;
    std::list<std::unique_ptr<Session>> m_sessions;
};

Session::Session(Radio &radio, QTcpSocket *socket)
    : m_radio(radio)
    , m_socket(socket)
    , m_handle(QByteArray::number(QRandomGenerator::global()->bounded(0x10000000u, 0xFFFFFFFFu), 16).toUpper())
{
    if (radio.mode() == Mode::Silent) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        return;
    }
    socket->write("V1.4.0.0\nH" + m_handle + '\n');
    if (radio.mode() == Mode::CloseAfterGreeting) {
        socket->disconnectFromHost(); // sends what is queued first
        return;
    }
    socket->write('S' + m_handle + "|radio slices=4 panadapters=4 lineout_gain=60 headphone_gain=50\n");
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { readCommands(); });
}

void Session::send(const QByteArray &bytes)
{
    if (g_answering)
        m_socket->write(bytes);
}

QByteArray Session::clientStatus(bool connected) const
{
    if (!connected)
        return "client 0x" + m_handle + " disconnected forced=0";
    return "client 0x" + m_handle + " connected local_ptt=0 client_id=" + m_clientId + " program=" + statusValue(m_program)
        + " station=" + statusValue(m_station) + " host=" + statusValue(m_station)
        + " ip=" + m_socket->peerAddress().toString().toLatin1();
}

void Session::readCommands()
{
    while (m_socket->canReadLine()) {
        QByteArray line = m_socket->readLine().trimmed();
        if (!g_answering)
            continue; // a radio behind a broken link hears nothing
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

void Session::answer(const QByteArray &seq, const QByteArray &command)
{
    if (m_radio.mode() == Mode::Garbage) {
        // Binary, as from some other service on the port, and no line feed to wait for.
        static const char junk[] = "\x16\x03\x01\x02\x00\x31\xff\xfe not a radio";
        m_socket->write(junk, sizeof junk - 1);
        return;
    }
    const Identity &id = m_radio.identity();
    const QByteArrayList words = command.split(' ');
    const QByteArray verb = words.value(0);
    const QByteArray ok = 'R' + seq + "|0|";
    if (verb == "info") {
        send("M10000001|Client connected from " + m_socket->peerAddress().toString().toLatin1() + '\n');
        if (m_radio.mode() == Mode::InfoError)
            send('R' + seq + "|50000016|info not available\n");
        else
            send(ok + infoMessage(id, *m_socket) + '\n');
    } else if (verb == "version") {
        send(ok + "SmartSDR-MB=" + id.version.toUtf8() + "#PSoC-MBTRX=3.0.19#FPGA-MB=2.0.51\n");
    } else if (verb == "ping" || command == "keepalive enable") {
        send(ok + '\n');
    } else if (command == "sub radio all") {
        m_radioSubscriber = true;
        send(ok + '\n');
        send('S' + m_handle + "|radio slices=4 panadapters=4 callsign=" + statusValue(id.callsign.toUtf8())
            + " nickname=" + statusValue(id.name.toUtf8()) + ' ' + m_radio.clientCounts() + '\n');
    } else if (command == "sub client all") {
        m_clientSubscriber = true;
        send(ok + '\n');
        m_radio.guiClientsTo(*this);
    } else if (verb == "client") {
        clientCommand(seq, words);
    } else {
        send('R' + seq + "|50000015|unknown command\n");
    }
}

void Session::clientCommand(const QByteArray &seq, const QByteArrayList &words)
{
    const QByteArray what = words.value(1);
    const QByteArray value = words.mid(2).join(' ');
    if (what == "program") {
        m_program = value;
    } else if (what == "station") {
        m_station = value;
    } else if (what == "gui") {
        if (!m_gui && m_radio.guiClients() >= m_radio.identity().guiSlots) {
            send('R' + seq + "|50000064|no GUI client slot is free\n");
            return;
        }
        m_clientId = value.isEmpty() ? QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper() : value;
        if (!m_gui) {
            m_gui = true;
            m_radio.clientChanged(*this, true);
        }
    } else {
        send('R' + seq + "|50000015|unknown command\n");
        return;
    }
    send('R' + seq + "|0|\n");
}

std::optional<Mode> parseMode(const QString &text)
{
    if (text == u"normal")
        return Mode::Normal;
    if (text == u"silent")
        return Mode::Silent;
    if (text == u"close-after-greeting")
        return Mode::CloseAfterGreeting;
    if (text == u"info-error")
        return Mode::InfoError;
    if (text == u"garbage")
        return Mode::Garbage;
    return std::nullopt;
}

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "tarnwick-radio-sim: %s\n", qPrintable(message));
    std::exit(2);
}

std::pair<QHostAddress, quint16> parseListen(const QString &text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    QHostAddress address;
    bool portOk = false;
    const uint port = colon < 0 ? 0 : text.mid(colon + 1).toUInt(&portOk);
    if (colon < 0 || !address.setAddress(text.left(colon)) || address.protocol() != QAbstractSocket::IPv4Protocol || !portOk
        || port > 65535)
        die(QStringLiteral("--listen wants an IPv4 address and port, such as 127.0.0.1:4992"));
    return { address, static_cast<quint16>(port) };
}

void setUpSignals(std::list<Radio> &radios)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        die(QStringLiteral("cannot set up signal handling"));
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [&radios] {
        unsigned char signal = 0;
        if (::read(g_signalPipe[1], &signal, 1) != 1)
            return;
        if (signal == SIGUSR1 && g_answering) {
            g_answering = false;
            for (Radio &radio : radios)
                radio.stopListening();
            say(QStringLiteral("stopped answering"));
        } else if (signal == SIGUSR2 && !g_answering) {
            g_answering = true;
            QString error;
            for (Radio &radio : radios)
                if (!radio.listen(&error))
                    say(QStringLiteral("cannot listen again on %1: %2").arg(radio.where(), error));
            say(QStringLiteral("answering again"));
        } else if (signal == SIGTERM || signal == SIGINT) {
            QCoreApplication::quit();
        }
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT, SIGUSR1, SIGUSR2 })
        sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-radio-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulates radios on their API port."));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address and port; may be repeated."),
        QStringLiteral("addr:port"), QStringLiteral("127.0.0.1:4992"));
    const QCommandLineOption name(
        QStringLiteral("name"), QStringLiteral("Radio name."), QStringLiteral("text"), QStringLiteral("Demo Radio"));
    const QCommandLineOption model(
        QStringLiteral("model"), QStringLiteral("Model."), QStringLiteral("text"), QStringLiteral("FLEX-6600"));
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("Chassis serial; empty leaves it out."),
        QStringLiteral("text"), QStringLiteral("1234-5678-9012-3456"));
    const QCommandLineOption callsign(
        QStringLiteral("callsign"), QStringLiteral("Callsign."), QStringLiteral("text"), QStringLiteral("N0CALL"));
    const QCommandLineOption version(
        QStringLiteral("version"), QStringLiteral("Software version."), QStringLiteral("text"), QStringLiteral("3.3.32.8203"));
    const QCommandLineOption mode(QStringLiteral("mode"),
        QStringLiteral("normal, silent, close-after-greeting, info-error or garbage."), QStringLiteral("mode"),
        QStringLiteral("normal"));
    const QCommandLineOption guiSlots(
        QStringLiteral("gui-slots"), QStringLiteral("GUI clients served at once."), QStringLiteral("n"), QStringLiteral("2"));
    parser.addOptions({ listen, name, model, serial, callsign, version, guiSlots, mode });
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        die(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    const std::optional<Mode> chosenMode = parseMode(parser.value(mode));
    if (!chosenMode)
        die(QStringLiteral("unknown mode %1").arg(parser.value(mode)));

    bool slotsOk = false;
    const int guiSlotCount = parser.value(guiSlots).toInt(&slotsOk);
    if (!slotsOk || guiSlotCount < 0 || guiSlotCount > 64)
        die(QStringLiteral("--gui-slots wants a number from 0 to 64"));

    const QStringList listens = parser.values(listen);
    std::list<Radio> radios;
    for (qsizetype i = 0; i < listens.size(); ++i) {
        Identity identity { parser.value(name), parser.value(model), parser.value(serial), parser.value(callsign),
            parser.value(version), guiSlotCount };
        if (listens.size() > 1) {
            identity.name += u' ' + QString::number(i + 1);
            if (!identity.serial.isEmpty())
                identity.serial += u'-' + QString::number(i + 1);
        }
        const auto [address, port] = parseListen(listens[i]);
        radios.emplace_back(*chosenMode, identity, address, port);
    }
    setUpSignals(radios);
    for (Radio &radio : radios) {
        QString error;
        if (!radio.listen(&error))
            die(QStringLiteral("cannot listen on %1: %2").arg(radio.where(), error));
        say(QStringLiteral("listening on %1").arg(radio.where()));
    }
    return app.exec();
}
