// TarnwickPro service executable. The configurator runs it for one job at a time:
//
//   TarnwickPro --discover ADDRESS
//       Asks the radio at ADDRESS (a.b.c.d[:port], port 4992 by default) who it
//       is and prints it as one compact JSON line. Exit 0 on success; otherwise
//       the output is a message for a person.
//   TarnwickPro --config PATH --import FILE
//       Checks FILE and makes it the configuration at PATH, keeping a backup of
//       the previous one in PATH's folder under backups/.
//   TarnwickPro --scan RANGE [--allow-public]
//       Asks every address of RANGE (10.8.0.0/24 or 10.8.0.1-10.8.0.254, at most
//       1,024, private unless --allow-public) who it is, 64 at a time, and prints
//       JSON lines: "scanning", one "radio" per radio found, one "tried" per
//       address, and "done". A range it refuses gets one line and exit 1.
//   TarnwickPro [--config PATH] --listen SECONDS
//       Hears the radios' announcements on UDP 4992 beside other listeners for
//       SECONDS (at most 10), then checks each radio of the configuration at the
//       address it was announced with. JSON lines: "listening", one "heard" per
//       sender and radio, one "radio" per configured radio with its verdict, "done".
//   TarnwickPro --config PATH
//       The background service: announces every enabled radio of the
//       configuration at PATH on the local network until SIGTERM or SIGINT.

#include "daemon/ConfigImport.h"
#include "daemon/ListenJob.h"
#include "daemon/RadioDiscovery.h"
#include "daemon/ScanJob.h"
#include "daemon/relay/RunRelay.h"
#include "platform/Json.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace {

constexpr int failedStatus = 1;
constexpr int usageStatus = 2;

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

const char usageText[] = "Usage: TarnwickPro --discover ADDRESS\n"
                         "       TarnwickPro --config PATH --import FILE\n"
                         "       TarnwickPro --scan RANGE [--allow-public]\n"
                         "       TarnwickPro [--config PATH] --listen SECONDS\n"
                         "       TarnwickPro --config PATH";

} // namespace

int main(int argc, char *argv[])
{
    // The service runs for days with a hundred sockets: Qt's own event loop wakes up
    // less often for them than the GLib one, whose every socket notifier change is a wake-up.
    if (argc == 3 && std::strcmp(argv[1], "--config") == 0)
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    // Read by hand on purpose: whatever follows --discover is the address,
    // even "-x", and an option parser would take it for an option.
    const QStringList args = QCoreApplication::arguments().mid(1);

    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
        print(stdout, QString::fromLatin1(usageText));
        return 0;
    }

    if (args.size() == 2 && args[0] == u"--discover") {
        using namespace agent;
        const DiscoveryResult result = discoverRadio(args[1]);
        if (!result.ok) {
            print(stderr, result.error);
            return failedStatus;
        }
        const QByteArray record = *platform::writeJson(radioRecord(result.identity, args[1]), platform::JsonLayout::Compact);
        print(stdout, QString::fromUtf8(record));
        return 0;
    }

    // The jobs a search dialog runs; they print JSON lines as they go.
    if ((args.size() == 2 || (args.size() == 3 && args[2] == u"--allow-public")) && args[0] == u"--scan")
        return agent::runScan(args[1], args.size() == 3 ? agent::PublicRanges::Allow : agent::PublicRanges::Refuse);
    if (args.size() == 2 && args[0] == u"--listen")
        return agent::runListen(args[1], std::nullopt);
    if (args.size() == 4 && args[0] == u"--config" && args[2] == u"--listen")
        return agent::runListen(args[3], args[1]);

    if (args.size() == 4 && args[0] == u"--config" && args[2] == u"--import") {
        const agent::ImportResult result = agent::importConfiguration(args[1], args[3]);
        print(result.ok ? stdout : stderr, result.message);
        return result.ok ? 0 : failedStatus;
    }

    if (args.size() == 2 && args[0] == u"--config")
        return relay::runRelay(args[1]);

    print(stderr, QString::fromLatin1(usageText));
    return usageStatus;
}
