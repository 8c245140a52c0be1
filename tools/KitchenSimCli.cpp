/*
 * Turns the command line into a running simulator. KitchenSimMain first parses the options into
 * one SimOptions, then reads the error records, builds the server and adds one port per link,
 * filling that port's tables as it goes. Signal handlers are installed before READY is printed, so
 * a program that waits for that line can signal at once. The handlers reach the server through a
 * file-level pointer and only pass the request on; the work is done in the serving loop. After the
 * loop ends, the tables are dumped a last time.
 */
#include "tools/KitchenSim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pallix::sim {

namespace {

// Signal handlers receive nothing but the signal number, so the server has to be reachable from
// here. It is set before the handlers are installed and cleared as soon as Run returns; while it
// is null a signal does nothing.
KitchenSimServer* g_server = nullptr;

extern "C" void OnStopSignal(int)
{
    if (g_server)
        g_server->Stop();
}

extern "C" void OnDumpSignal(int)
{
    if (g_server)
        g_server->RequestDump();
}

const char kUsage[] =
    "usage: kitchen_sim --link PATH [--link PATH ...] [options]\n"
    "\n"
    "A simulated kitchen controller. Each --link opens one pseudo-terminal, one\n"
    "controller with its own tables, and makes PATH a symbolic link to its device\n"
    "(point PALLIX_COMn at PATH). When every port is ready it prints one line per\n"
    "port, \"COM<i> <device path> <link path>\" (i counting the --link options from 1),\n"
    "then the line \"READY\", and serves until SIGTERM or SIGINT. Programs may open\n"
    "and close the ports as often as they like.\n"
    "\n"
    "Controller:\n"
    "  --version N        firmware version answered to request 25 (default 500)\n"
    "  --older-firmware   answer \"b\" to record 40 and request 27, as older controllers\n"
    "  --errors FILE      preload the error buffer: lines minute,field2,event,field4\n"
    "  --errors-feed FILE records appended to FILE while it runs join the error buffer\n"
    "                     (lines as --errors; a request for a record past the end\n"
    "                     returns them)\n"
    "  --products FILE    preload products: lines daypart,index,name[,ratio,max,hold,cook]\n"
    "Faults:\n"
    "  --silent           answer nothing\n"
    "  --lose-reply       carry the request out, but its reply is lost\n"
    "  --refuse           answer \"b\" to everything\n"
    "  --good-on N        answer \"b\" to each record until its N-th copy, then \"g\"\n"
    "  --wrong-checksum   reply frames carry a wrong checksum\n"
    "  --short            reply frames lose their last two bytes\n"
    "  --split            every answer comes in two parts, --split-delay apart\n"
    "  --split-delay MS   pause inside a split answer (default 40)\n"
    "  --garbage          answer bytes of the right length that mean nothing\n"
    "  --garbled-frame    reply frames keep their ends; what lies between means nothing\n"
    "  --stx-only         frames in braces get no answer (STX/ETX only)\n"
    "  --echo             loop-back: send every byte straight back\n"
    "  --echo-changed     loop-back with the second byte of every chunk altered\n"
    "  --echo-longer      loop-back with one byte more after every chunk\n"
    "  --faults N         the faults above hit only the first N frames of each port\n"
    "  --faults-after N   the faults spare the first N frames of each port (with --faults,\n"
    "                     they hit the N frames after those)\n"
    "  --fault-command N  the faults hit only replies to request N (--faults then\n"
    "                     counts those requests)\n"
    "Tables:\n"
    "  --dump FILE        write every controller's tables to FILE on SIGUSR1 and at exit\n"
    "                     (sections [COM<i>], lines key=value; record= lines list every\n"
    "                     accepted record in order; bytes outside 0x20-0x7E and '%' as %XX)\n"
    "  --help             this text\n";

// Reads the value that follows option i and moves i onto it, so the caller's loop does not take
// the value for an option. Returns false when no value follows or when characters are left after
// the number: "40" gives 40, while "40ms" stops at 'm' and is refused.
bool IntArg(int argc, char** argv, int& i, int& out)
{
    if (i + 1 >= argc)
        return false;
    char* end = nullptr;
    const long v = std::strtol(argv[++i], &end, 10);
    if (!end || *end)
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int KitchenSimMain(int argc, char** argv)
{
    SimOptions options;
    std::vector<std::string> links;
    std::string dump, errorsFile, productsFile;
    for (int i = 1; i < argc; ++i) {
        // A copy of the option's text, so the message still names the option after IntArg has
        // moved i to its value.
        const std::string a = argv[i];
        int n = 0;
        auto bad = [&] {
            std::fprintf(stderr, "kitchen_sim: bad argument near %s\n%s", a.c_str(), kUsage);
            return 2;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            // Options with a text value match only if another argument follows. A trailing
            // "--link" therefore falls through every branch to the last else and is reported as a
            // bad argument.
            return 0;
        } else if (a == "--link" && i + 1 < argc) {
            links.emplace_back(argv[++i]);
        } else if (a == "--dump" && i + 1 < argc) {
            dump = argv[++i];
        } else if (a == "--errors" && i + 1 < argc) {
            errorsFile = argv[++i];
        } else if (a == "--errors-feed" && i + 1 < argc) {
            options.errorsFeed = argv[++i];
        } else if (a == "--products" && i + 1 < argc) {
            productsFile = argv[++i];
        } else if (a == "--version") {
            if (!IntArg(argc, argv, i, options.version))
                return bad();
        } else if (a == "--good-on") {
            // The count includes the first copy, so 1 means accepted at once and anything lower
            // has no meaning.
            if (!IntArg(argc, argv, i, options.goodOnTry) || options.goodOnTry < 1)
                return bad();
        } else if (a == "--faults") {
            // No lower bound here, unlike the neighbouring options: -1 is the setting for faults
            // without a limit.
            if (!IntArg(argc, argv, i, options.faultFrames))
                return bad();
        } else if (a == "--faults-after") {
            if (!IntArg(argc, argv, i, options.faultsAfter) || options.faultsAfter < 0)
                return bad();
        } else if (a == "--fault-command") {
            if (!IntArg(argc, argv, i, options.faultCommand) || options.faultCommand < 0)
                return bad();
        } else if (a == "--split-delay") {
            // Parsed into n first, because IntArg fills an int and splitDelay is a duration.
            if (!IntArg(argc, argv, i, n) || n < 0)
                return bad();
            options.splitDelay = std::chrono::milliseconds(n);
        } else if (a == "--older-firmware") {
            options.olderFirmware = true;
        } else if (a == "--silent") {
            options.silent = true;
        } else if (a == "--lose-reply") {
            options.loseReply = true;
        } else if (a == "--refuse") {
            options.refuse = true;
        } else if (a == "--wrong-checksum") {
            options.wrongChecksum = true;
        } else if (a == "--short") {
            options.shortReply = true;
        } else if (a == "--split") {
            options.splitReply = true;
        } else if (a == "--garbage") {
            options.garbage = true;
        } else if (a == "--garbled-frame") {
            options.garbledFrame = true;
        } else if (a == "--stx-only") {
            options.stxOnly = true;
        } else if (a == "--echo") {
            options.echo = true;
        } else if (a == "--echo-changed") {
            options.echoChanged = true;
        } else if (a == "--echo-longer") {
            options.echoLonger = true;
        } else {
            return bad();
        }
    }
    if (links.empty()) {
        std::fprintf(stderr, "kitchen_sim: at least one --link PATH is needed\n%s", kUsage);
        return 2;
    }

    std::vector<ErrorRecord> errors;
    std::string error;
    // Loaded before any port exists, so a broken file ends the program without a link having been
    // created.
    if (!errorsFile.empty() && !LoadErrorRecords(errorsFile, errors, error)) {
        std::fprintf(stderr, "kitchen_sim: %s\n", error.c_str());
        return 2;
    }
    // The server keeps its own copy of the options, and every controller is made from that copy,
    // so parsing has to be finished by this point.
    KitchenSimServer server(options);
    server.SetDumpFile(dump);
    for (const auto& link : links) {
        if (!server.AddPort(link, error)) {
            std::fprintf(stderr, "kitchen_sim: %s\n", error.c_str());
            // Returning destroys the server, which also removes the links of the ports added
            // before this one. Exit code 1 marks a port that could not be opened or linked; 2 is
            // kept for bad arguments and input files.
            return 1;
        }
        // The port just added is the last one, so its index is the count minus one.
        auto& tables = server.Controller(server.PortCount() - 1).Tables();
        // Each controller gets its own copy of the records, so what one port does to its buffer
        // leaves the others alone.
        tables.errors = errors;
        // LoadProducts writes straight into the tables it is given, so the file is read again for
        // each port.
        if (!productsFile.empty() && !LoadProducts(productsFile, tables, error)) {
            std::fprintf(stderr, "kitchen_sim: %s\n", error.c_str());
            return 2;
        }
    }

    // Must come before the sigaction calls, or an early signal would find no server and be lost.
    g_server = &server;
    struct sigaction stop{};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    struct sigaction dumpAction{};
    dumpAction.sa_handler = OnDumpSignal;
    sigemptyset(&dumpAction.sa_mask);
    sigaction(SIGUSR1, &dumpAction, nullptr);
    // Without this, writing to a pipe whose reader has gone, such as a closed stdout, would kill
    // the process before it could remove its links.
    std::signal(SIGPIPE, SIG_IGN);

    // Ports were added in the order of the links, one each, so index i means the same port in
    // both. The printed number starts at 1: port 0 is COM1, as in the dump's section names.
    for (std::size_t i = 0; i < server.PortCount(); ++i)
        std::printf("COM%zu %s %s\n", i + 1, server.DevicePath(i).c_str(), links[i].c_str());
    std::printf("READY\n");
    // A piped stdout is buffered in full, so without the flush a waiting program would not see
    // READY while the server runs.
    std::fflush(stdout);

    server.Run();
    // Cleared before the last dump, so a signal arriving from here on no longer touches a server
    // about to be destroyed.
    g_server = nullptr;
    server.WriteDump();
    return 0;
}

}  // namespace pallix::sim
