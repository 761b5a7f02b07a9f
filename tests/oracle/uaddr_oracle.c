/*
 * Universal addresses and NETPATH walks as libtirpc gives them, for
 * comparison. Reads commands from stdin, one a line, and answers each with
 * one line:
 *   t2u A.B.C.D PORT   -> taddr2uaddr of that IPv4 socket address
 *   u2t TEXT           -> "A.B.C.D PORT" of uaddr2taddr, or "(null)"
 *   np VALUE           -> network ids of a NETPATH walk with NETPATH=VALUE,
 *                         separated by blanks, then "."
 */
#include <rpc/rpc.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
    char line[4096];
    struct netconfig *udp = getnetconfigent("udp");
    if (!udp) return 1;
    while (fgets(line, sizeof line, stdin)) {
        size_t n = strlen(line);
        if (n && line[n - 1] == '\n') line[--n] = '\0';
        if (strncmp(line, "t2u ", 4) == 0) {
            char host[64];
            unsigned port;
            struct sockaddr_in sin;
            struct netbuf nb;
            char *text;
            if (sscanf(line + 4, "%63s %u", host, &port) != 2) return 2;
            memset(&sin, 0, sizeof sin);
            sin.sin_family = AF_INET;
            sin.sin_port = htons((unsigned short)port);
            inet_pton(AF_INET, host, &sin.sin_addr);
            nb.maxlen = nb.len = sizeof sin;
            nb.buf = (char *)&sin;
            text = taddr2uaddr(udp, &nb);
            printf("%s\n", text ? text : "(null)");
            free(text);
        } else if (strncmp(line, "u2t ", 4) == 0) {
            struct netbuf *nb = uaddr2taddr(udp, line + 4);
            if (nb && nb->len >= sizeof(struct sockaddr_in)) {
                struct sockaddr_in *sin = (struct sockaddr_in *)nb->buf;
                char host[64];
                inet_ntop(AF_INET, &sin->sin_addr, host, sizeof host);
                printf("%s %u\n", host, (unsigned)ntohs(sin->sin_port));
            } else {
                printf("(null)\n");
            }
            if (nb) {
                free(nb->buf);
                free(nb);
            }
        } else if (strncmp(line, "np ", 3) == 0 || strcmp(line, "np") == 0) {
            void *h;
            struct netconfig *nc;
            setenv("NETPATH", n > 3 ? line + 3 : "", 1);
            h = setnetpath();
            while (h && (nc = getnetpath(h)) != NULL) printf("%s ", nc->nc_netid);
            if (h) endnetpath(h);
            printf(".\n");
        } else {
            return 3;
        }
        fflush(stdout);
    }
    freenetconfigent(udp);
    return 0;
}
