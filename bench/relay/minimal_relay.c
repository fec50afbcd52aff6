/* The yardstick for the service's steady cost: the least a program does for the same job. One
 * poll loop; for each radio a TCP connection with the same greeting commands and the same pings
 * (every 5 s, answers checked 2 s later), and every interval one discovery packet per radio to
 * each broadcast address. The interfaces are read again when netlink tells of a change to links
 * or addresses, as the service does. The packet is built once per radio from its details; a send
 * only rewrites the count and the time in its header.
 *
 *   minimal_relay INTERVAL_MS ADDRESS...   (port 4992; ends on SIGTERM)
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kPort = 4992, kPingMs = 5000, kAnswerMs = 2000, kMaxRadios = 10000, kMaxTargets = 16, kLine = 4096 };

struct radio {
    struct in_addr address;
    int fd;
    int greeted;
    unsigned sequence;
    unsigned answered; /* the sequence of the last reply */
    unsigned pinged;
    char line[kLine];
    size_t used;
    unsigned char packet[1500];
    size_t packetSize; /* 0 until the details are in */
    unsigned count;
};

static struct radio *radios;
static int radioCount;
static struct in_addr targets[kMaxTargets];
static int targetCount;
static int targetsStale = 1;
static volatile sig_atomic_t stopping;

static void stop(int signal)
{
    (void)signal;
    stopping = 1;
}

static long long nowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static void sendCommand(struct radio *r, const char *text)
{
    char command[128];
    const int n = snprintf(command, sizeof command, "C%u|%s\n", ++r->sequence, text);
    if (send(r->fd, command, (size_t)n, MSG_NOSIGNAL) < 0 && errno != EAGAIN)
        perror("send");
}

static void putWord(unsigned char *at, uint32_t word)
{
    const uint32_t big = htonl(word);
    memcpy(at, &big, 4);
}

/* The value of `key` in the radio's key=value answer (quotes dropped, blanks as '_'). */
static size_t infoValue(const char *answer, const char *key, char *out, size_t room)
{
    const size_t keyLength = strlen(key);
    for (const char *at = answer; *at;) {
        const char *end = at;
        int quoted = 0;
        while (*end && (quoted || *end != ','))
            quoted ^= *end++ == '"';
        if ((size_t)(end - at) > keyLength && strncmp(at, key, keyLength) == 0 && at[keyLength] == '=') {
            size_t n = 0;
            for (const char *c = at + keyLength + 1; c < end && n + 1 < room; ++c)
                if (*c != '"')
                    out[n++] = *c == ' ' ? '_' : *c;
            out[n] = 0;
            return n;
        }
        at = *end ? end + 1 : end;
    }
    out[0] = 0;
    return 0;
}

static void buildPacket(struct radio *r, const char *answer)
{
    char model[64], serial[64], version[64], name[64], callsign[64], payload[1024];
    infoValue(answer, "model", model, sizeof model);
    infoValue(answer, "chassis_serial", serial, sizeof serial);
    infoValue(answer, "software_ver", version, sizeof version);
    infoValue(answer, "name", name, sizeof name);
    infoValue(answer, "callsign", callsign, sizeof callsign);
    const int n = snprintf(payload, sizeof payload,
        "discovery_protocol_version=3.0.0.2 model=%s serial=%s version=%s nickname=%s callsign=%s ip=%s port=%d "
        "status=Available inuse_ip= inuse_host= gui_client_ips= gui_client_hosts= gui_client_programs= "
        "gui_client_stations= gui_client_handles=",
        model, serial, version, name, callsign, inet_ntoa(r->address), kPort);
    const size_t padded = ((size_t)n + 3) / 4 * 4;
    memset(r->packet, 0, 28 + padded);
    putWord(r->packet + 4, 0x00000800);
    putWord(r->packet + 8, 0x001C2D);
    putWord(r->packet + 12, 0x534CFFFF);
    memcpy(r->packet + 28, payload, (size_t)n);
    r->packetSize = 28 + padded;
}

static void takeLine(struct radio *r, char *line)
{
    if (line[0] == 'H' && !r->greeted) {
        r->greeted = 1;
        sendCommand(r, "info");
        sendCommand(r, "version");
        sendCommand(r, "sub radio all");
        sendCommand(r, "sub client all");
        sendCommand(r, "keepalive enable");
    } else if (line[0] == 'R') {
        char *end;
        const unsigned sequence = (unsigned)strtoul(line + 1, &end, 10);
        r->answered = sequence;
        if (sequence == 1 && strncmp(end, "|0|", 3) == 0)
            buildPacket(r, end + 3);
    }
}

static void readRadio(struct radio *r)
{
    for (;;) {
        const ssize_t n = recv(r->fd, r->line + r->used, sizeof r->line - 1 - r->used, 0);
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                close(r->fd); /* the radio went away: announced no more */
                r->fd = -1;
                r->packetSize = 0;
            }
            return;
        }
        r->used += (size_t)n;
        r->line[r->used] = 0;
        char *start = r->line, *feed;
        while ((feed = memchr(start, '\n', r->used - (size_t)(start - r->line)))) {
            *feed = 0;
            if (feed > start && feed[-1] == '\r')
                feed[-1] = 0;
            takeLine(r, start);
            start = feed + 1;
        }
        r->used -= (size_t)(start - r->line);
        memmove(r->line, start, r->used);
        if (r->used == sizeof r->line - 1)
            r->used = 0; /* no line is that long */
    }
}

static int broadcastTargets(void)
{
    struct ifaddrs *list;
    int count = 0;
    if (getifaddrs(&list) != 0)
        return -1;
    for (struct ifaddrs *i = list; i; i = i->ifa_next) {
        const unsigned wanted = IFF_UP | IFF_RUNNING | IFF_BROADCAST;
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !i->ifa_broadaddr || (i->ifa_flags & wanted) != wanted
            || (i->ifa_flags & (IFF_POINTOPOINT | IFF_LOOPBACK)))
            continue;
        const struct in_addr ip = ((struct sockaddr_in *)i->ifa_addr)->sin_addr;
        const struct in_addr broadcast = ((struct sockaddr_in *)i->ifa_broadaddr)->sin_addr;
        if (broadcast.s_addr == INADDR_BROADCAST || broadcast.s_addr == ip.s_addr)
            continue;
        int seen = 0;
        for (int t = 0; t < count; ++t)
            seen |= targets[t].s_addr == broadcast.s_addr;
        if (!seen && count < kMaxTargets)
            targets[count++] = broadcast;
    }
    freeifaddrs(list);
    return count;
}

/* A netlink socket that wakes up on any change to links or IPv4 addresses. */
static int followInterfaces(void)
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    struct sockaddr_nl address = { .nl_family = AF_NETLINK, .nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR };
    if (fd < 0 || bind(fd, (struct sockaddr *)&address, sizeof address) != 0) {
        perror("netlink");
        exit(1);
    }
    return fd;
}

static void drainNetlink(int fd)
{
    char buffer[8192];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0 || (n < 0 && errno == ENOBUFS))
            targetsStale = 1;
        else if (!(n < 0 && errno == EINTR))
            return;
    }
}

static void announce(int udp)
{
    if (targetsStale) {
        const int count = broadcastTargets();
        if (count >= 0) { /* else the last known ones, and another try next round */
            targetCount = count;
            targetsStale = 0;
        }
    }
    const int count = targetCount;
    const uint32_t seconds = (uint32_t)time(NULL);
    for (int i = 0; i < radioCount; ++i) {
        struct radio *r = &radios[i];
        if (!r->packetSize)
            continue;
        const uint32_t words = (uint32_t)(r->packetSize / 4);
        putWord(r->packet, 0x38D00000u | (r->count++ % 16) << 16 | (words & 0xFFFF));
        putWord(r->packet + 16, seconds);
        for (int t = 0; t < count; ++t) {
            struct sockaddr_in to = { .sin_family = AF_INET, .sin_port = htons(kPort), .sin_addr = targets[t] };
            sendto(udp, r->packet, r->packetSize, 0, (struct sockaddr *)&to, sizeof to);
        }
    }
}

int main(int argc, char **argv)
{
    if (argc < 3 || argc - 2 > kMaxRadios) {
        fprintf(stderr, "usage: minimal_relay INTERVAL_MS ADDRESS...\n");
        return 2;
    }
    const long long interval = atoll(argv[1]);
    signal(SIGTERM, stop);
    signal(SIGINT, stop);
    struct rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max; /* as the service does, for a thousand connections */
        setrlimit(RLIMIT_NOFILE, &files);
    }
    radios = calloc((size_t)(argc - 2), sizeof *radios);
    struct pollfd *fds = calloc((size_t)(argc - 2) + 1, sizeof *fds);
    if (!radios || !fds) {
        perror("calloc");
        return 1;
    }
    const int netlink = followInterfaces();
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(udp, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    for (int i = 2; i < argc; ++i) {
        struct radio *r = &radios[radioCount++];
        inet_aton(argv[i], &r->address);
        r->fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        struct sockaddr_in to = { .sin_family = AF_INET, .sin_port = htons(kPort), .sin_addr = r->address };
        if (connect(r->fd, (struct sockaddr *)&to, sizeof to) != 0 && errno != EINPROGRESS) {
            perror("connect");
            return 1;
        }
    }

    long long nextAnnounce = nowMs() + interval, nextPing = nowMs() + kPingMs, check = -1;
    while (!stopping) {
        int n = 0;
        fds[n++] = (struct pollfd) { .fd = netlink, .events = POLLIN };
        for (int i = 0; i < radioCount; ++i)
            if (radios[i].fd >= 0)
                fds[n++] = (struct pollfd) { .fd = radios[i].fd, .events = POLLIN };
        long long next = nextAnnounce < nextPing ? nextAnnounce : nextPing;
        if (check >= 0 && check < next)
            next = check;
        const long long wait = next - nowMs();
        if (poll(fds, (nfds_t)n, wait > 0 ? (int)wait : 0) > 0) {
            if (fds[0].revents)
                drainNetlink(netlink);
            for (int i = 0, f = 1; i < radioCount; ++i)
                if (radios[i].fd >= 0 && fds[f++].revents)
                    readRadio(&radios[i]);
        }
        const long long now = nowMs();
        if (now >= nextAnnounce) {
            announce(udp);
            nextAnnounce += interval;
        }
        if (now >= nextPing) {
            for (int i = 0; i < radioCount; ++i)
                if (radios[i].fd >= 0 && radios[i].greeted) {
                    sendCommand(&radios[i], "ping");
                    radios[i].pinged = radios[i].sequence;
                }
            nextPing += kPingMs;
            check = now + kAnswerMs;
        }
        if (check >= 0 && now >= check) {
            for (int i = 0; i < radioCount; ++i)
                if (radios[i].fd >= 0 && radios[i].answered < radios[i].pinged)
                    fprintf(stderr, "minimal_relay: %s did not answer its ping\n", inet_ntoa(radios[i].address));
            check = -1;
        }
    }
    return 0;
}
