// The fault injector on a serial deck line as a program of its own (sim/lineinjector.h), for a
// set-up that runs the program against a simulated deck with faults between them:
//
//   sim-lineproxy --link PATH --device DECKLINK [--standard pal|ntsc] [--trace FILE]
//
// The program's port is PATH, the deck's own line DECKLINK. The control socket PATH.ctl takes
// one request a line ("flip time 3", "delay any -1 300", "shift time -1 1500", "clear",
// "count") and answers "ok" or "error ...". "ready" on standard output once the link is in
// place; ends on SIGTERM or SIGINT, removing its link and socket.
#include "sim/lineinjector.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t stopping = 0;

void OnSignal(int) {
    stopping = 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string link, device, trace;
    bool pal = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::string v = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--link")
            link = v, ++i;
        else if (a == "--device")
            device = v, ++i;
        else if (a == "--trace")
            trace = v, ++i;
        else if (a == "--standard")
            pal = v != "ntsc", ++i;
        else {
            std::fprintf(stderr, "sim-lineproxy: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (link.empty() || device.empty()) {
        std::fprintf(stderr, "sim-lineproxy: --link and --device are needed\n");
        return 2;
    }
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    signal(SIGPIPE, SIG_IGN);
    const std::string control = link + ".ctl";
    const int listener = sim::ListenControl(control);
    sim::LineInjector injector;
    std::string why;
    if (listener < 0 || !injector.Start(link, device, pal, trace, &why)) {
        std::fprintf(stderr, "sim-lineproxy: %s\n",
                     listener < 0 ? ("cannot listen on " + control).c_str() : why.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (!stopping) {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::string line;
        char ch;
        while (line.size() < 200 && read(c, &ch, 1) == 1 && ch != '\n')
            line += ch;
        const std::string answer = injector.Request(line) + "\n";
        if (write(c, answer.data(), answer.size()) < 0) {
        }
        close(c);
    }
    injector.Stop();
    close(listener);
    unlink(control.c_str());
    unlink(link.c_str());
    return 0;
}
