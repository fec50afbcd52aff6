/* The yardstick for the scan job: a bare connect sweep of TCP 4992 over every
 * address from FIRST to LAST with non-blocking connects and poll, at most
 * IN_FLIGHT at a time, each given up after TIMEOUT_MS. No greeting, no info.
 *
 *   raw_sweep FIRST LAST IN_FLIGHT TIMEOUT_MS
 *
 * Prints "<elapsed ms> <open> <refused> <silent> <other>". */

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { MAX_IN_FLIGHT = 1024 };

static long long now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

struct attempt {
    int fd;
    long long started;
};

int main(int argc, char **argv)
{
    struct in_addr first, last;
    if (argc != 5 || inet_pton(AF_INET, argv[1], &first) != 1 || inet_pton(AF_INET, argv[2], &last) != 1) {
        fprintf(stderr, "usage: raw_sweep FIRST LAST IN_FLIGHT TIMEOUT_MS\n");
        return 2;
    }
    const int in_flight = atoi(argv[3]) < 1 ? 1 : atoi(argv[3]) > MAX_IN_FLIGHT ? MAX_IN_FLIGHT : atoi(argv[3]);
    const long long timeout = atoll(argv[4]);
    unsigned long long next = ntohl(first.s_addr);
    const unsigned long long end = ntohl(last.s_addr);
    static struct attempt attempts[MAX_IN_FLIGHT];
    static struct pollfd polls[MAX_IN_FLIGHT];
    int open = 0, refused = 0, silent = 0, other = 0, running = 0;
    const long long start = now_ms();

    for (int i = 0; i < in_flight; ++i)
        attempts[i].fd = -1;
    for (;;) {
        for (int i = 0; i < in_flight && next <= end; ++i) {
            if (attempts[i].fd >= 0)
                continue;
            struct sockaddr_in address = { .sin_family = AF_INET, .sin_port = htons(4992) };
            address.sin_addr.s_addr = htonl((uint32_t)next++);
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                ++other;
                continue;
            }
            if (connect(fd, (struct sockaddr *)&address, sizeof address) == 0 || errno == EINPROGRESS) {
                attempts[i].fd = fd;
                attempts[i].started = now_ms();
                ++running;
            } else {
                ++*(errno == ECONNREFUSED ? &refused : &other);
                close(fd);
            }
        }
        if (running == 0 && next > end)
            break;

        long long wait = timeout;
        for (int i = 0; i < in_flight; ++i) {
            polls[i].fd = attempts[i].fd;
            polls[i].events = POLLOUT;
            polls[i].revents = 0;
            if (attempts[i].fd >= 0 && attempts[i].started + timeout - now_ms() < wait)
                wait = attempts[i].started + timeout - now_ms();
        }
        poll(polls, (nfds_t)in_flight, wait < 0 ? 0 : (int)wait);
        const long long now = now_ms();
        for (int i = 0; i < in_flight; ++i) {
            if (attempts[i].fd < 0)
                continue;
            if (polls[i].revents != 0) {
                int error = 0;
                socklen_t size = sizeof error;
                getsockopt(attempts[i].fd, SOL_SOCKET, SO_ERROR, &error, &size);
                ++*(error == 0 ? &open : error == ECONNREFUSED ? &refused : &other);
            } else if (now - attempts[i].started >= timeout) {
                ++silent;
            } else {
                continue;
            }
            close(attempts[i].fd);
            attempts[i].fd = -1;
            --running;
        }
    }
    printf("%lld %d %d %d %d\n", now_ms() - start, open, refused, silent, other);
    return 0;
}
