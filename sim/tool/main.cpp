// boardsim: a simulated copy board on a local socket, for running the software without a board.

#include <pthread.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/BoardSimulator.h"
#include "sim/FaultOption.h"
#include "sim/ProjectedMarkers.h"
#include "sim/SheetImage.h"

namespace {

// FaultOptionHelp's text is spliced in at %s, between the log options and --help.
void Usage(std::FILE* out) {
    std::fprintf(
        out,
        "Usage: boardsim [options]\n"
        "Plays a copy board on an AF_UNIX socket; point the software at it with\n"
        "TOVEL_SIMULATOR=<socket>. Runs until interrupted (Ctrl-C, SIGTERM).\n\n"
        "  --model NAME        V-8, R-30L, R-30T (default), R-30U, R-35, T-30L, T-30T\n"
        "  --socket PATH       socket to listen on (default $XDG_RUNTIME_DIR/deskmate-board.sock)\n"
        "  --sheet PNG         the sheet the board scans on every page (default: a generated\n"
        "                      drawing, a different one per page)\n"
        "  --page-sheet N=PNG  R-35: the sheet of page N alone (1 to 5); may be repeated\n"
        "  --project PNG       T-30: a projector shows this picture on the sheet (centred, 3/4 of\n"
        "                      its width) with the four corner markers\n"
        "  --markers INDEX     marker colour of --project: 0 white (default), 1 red, 2 green,\n"
        "                      3 blue, 4 black\n"
        "  --model-code CODE   model code in the device information (0x57: wide board)\n"
        "  --rotated           V-8: send the sheet line by line (rotated layout)\n"
        "  --update-mode       start in firmware-update mode\n"
        "  --scan-ms MS        time to scan for the PC (also --print-ms, --feed-ms, --page-ms)\n"
        "  --link-pace BYTES   bytes a second the link carries (0: unlimited, the default;\n"
        "                      usb-full-speed: about 1 MB/s, as on a full-speed port)\n"
        "  --log               print one line per packet in each direction\n"
        "  --log-bytes         the same with every byte of each packet in hex\n"
        "  --log-times         start each logged line with the time of day (UTC, microseconds),\n"
        "                      to line it up with other programs' traces (strace -tt)\n"
        "%s"
        "  --help              this text\n",
        deskmate::sim::FaultOptionHelp());
}

// Base 0 lets strtol take decimal, 0x hex and leading-zero octal ("010" is 8). errno is cleared
// first because strtol sets it only on overflow. Empty text, trailing characters and values
// outside 0..max are refused.
bool ParseNumber(const char* text, long max, long* value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v < 0 || v > max) return false;
    *value = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace deskmate::sim;
    std::string modelName = "R-30T";
    std::string socketPath;
    std::string sheetPath;
    std::vector<std::pair<long, std::string>> pageSheets;  // --page-sheet, in the order given
    std::string projectPath;
    long markerColour = 0;
    // -1 means "not given"; only a value from --model-code (0 to 255) replaces the model's own
    // code.
    long modelCode = -1;
    bool rotated = false;
    bool updateMode = false;
    bool log = false;
    bool logTimes = false;
    PacketDetail detail = PacketDetail::Parameters;
    long linkPace = 0;
    std::vector<FaultOption> faults;
    // -1 leaves replugging off; 0 or more starts the replug thread below.
    long replugMs = -1;
    BoardTimings timings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing i, so the loop skips it; a missing value ends
        // the program with status 2 at once.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "boardsim: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // Allows 0 to 3,600,000 ms, an hour at most.
        auto millis = [&](Millis* target) {
            long ms = 0;
            const char* text = value();
            if (!ParseNumber(text, 3600000, &ms)) {
                std::fprintf(stderr, "boardsim: %s: not a time in milliseconds: %s\n", arg.c_str(),
                             text);
                std::exit(2);
            }
            *target = Millis(ms);
        };
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--model") {
            modelName = value();
        } else if (arg == "--socket") {
            socketPath = value();
        } else if (arg == "--sheet") {
            sheetPath = value();
        } else if (arg == "--page-sheet") {
            const std::string text = value();
            const auto equals = text.find('=');
            long page = 0;
            // N must be 1 to 255 and the path non-empty; the bound against the model's page count
            // waits until the model is known.
            if (equals == std::string::npos ||
                !ParseNumber(text.substr(0, equals).c_str(), 255, &page) || page < 1 ||
                equals + 1 == text.size()) {
                std::fprintf(stderr, "boardsim: --page-sheet: not N=PNG: %s\n", text.c_str());
                return 2;
            }
            pageSheets.emplace_back(page, text.substr(equals + 1));
        } else if (arg == "--project") {
            projectPath = value();
        } else if (arg == "--markers") {
            const char* text = value();
            if (!ParseNumber(text, 4, &markerColour)) {
                std::fprintf(stderr, "boardsim: --markers: not 0 to 4: %s\n", text);
                return 2;
            }
        } else if (arg == "--model-code") {
            const char* text = value();
            if (!ParseNumber(text, 255, &modelCode)) {
                std::fprintf(stderr, "boardsim: --model-code: not a byte: %s\n", text);
                return 2;
            }
        } else if (arg == "--rotated") {
            rotated = true;
        } else if (arg == "--update-mode") {
            updateMode = true;
        } else if (arg == "--scan-ms") {
            millis(&timings.scan);
        } else if (arg == "--print-ms") {
            millis(&timings.print);
        } else if (arg == "--feed-ms") {
            millis(&timings.feed);
        } else if (arg == "--page-ms") {
            millis(&timings.pageMove);
        } else if (arg == "--link-pace") {
            const char* text = value();
            if (std::strcmp(text, "usb-full-speed") == 0) {
                linkPace = static_cast<long>(kFullSpeedUsbPace);
            } else if (!ParseNumber(text, 1L << 40, &linkPace)) {
                std::fprintf(stderr, "boardsim: --link-pace: not bytes a second: %s\n", text);
                return 2;
            }
        } else if (arg == "--fault") {
            std::string error;
            // Parsed now so that a bad spec stops startup; the faults are applied only after
            // Start.
            const auto fault = FaultOption::Parse(value(), &error);
            if (!fault) {
                std::fprintf(stderr, "boardsim: --fault %s\n", error.c_str());
                return 2;
            }
            faults.push_back(*fault);
        } else if (arg == "--replug-ms") {
            const char* text = value();
            if (!ParseNumber(text, 3600000, &replugMs)) {
                std::fprintf(stderr, "boardsim: --replug-ms: not a time in milliseconds: %s\n",
                             text);
                return 2;
            }
        } else if (arg == "--log") {
            log = true;
        } else if (arg == "--log-times") {
            logTimes = true;
        } else if (arg == "--log-bytes") {
            // --log-bytes implies --log.
            log = true;
            detail = PacketDetail::EveryByte;
        } else {
            std::fprintf(stderr, "boardsim: unknown option %s (try --help)\n", arg.c_str());
            return 2;
        }
    }

    auto model = BoardModel::ForName(modelName);
    if (!model) {
        std::fprintf(stderr,
                     "boardsim: unknown model %s (V-8, R-30L, R-30T, R-30U, R-35, T-30L, T-30T)\n",
                     modelName.c_str());
        return 2;
    }
    // Command-line settings override the model's defaults.
    if (modelCode >= 0) model->modelCode = static_cast<std::uint8_t>(modelCode);
    model->rotatedLayout = rotated;
    // The model's timings are replaced by a default BoardTimings, changed only where a --*-ms
    // option was given.
    model->timings = timings;
    if (socketPath.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // Falls back to /tmp when XDG_RUNTIME_DIR is unset or empty.
        socketPath = std::string(runtime && *runtime ? runtime : "/tmp") + "/deskmate-board.sock";
    }

    BoardSimulator board(*model);
    if (!sheetPath.empty()) {
        QString error;
        const QImage sheet = LoadSheet(QString::fromStdString(sheetPath), model->SheetWidth(),
                                       model->SheetHeight(), &error);
        if (sheet.isNull()) {
            std::fprintf(stderr, "boardsim: cannot read the sheet %s: %s\n", sheetPath.c_str(),
                         error.toStdString().c_str());
            return 1;
        }
        // --sheet goes to every page. The --page-sheet entries run after it, so they override it
        // for their own page, and a later entry wins over an earlier one for the same page.
        for (int page = 1; page <= model->pages; ++page) board.SetSheet(sheet, page);
    }
    for (const auto& [page, path] : pageSheets) {
        // Rejected here rather than while parsing, since the page count comes from the model.
        if (page > model->pages) {
            std::fprintf(stderr, "boardsim: --page-sheet: the %s has %d page%s, not %ld\n",
                         modelName.c_str(), model->pages, model->pages == 1 ? "" : "s", page);
            return 2;
        }
        QString error;
        const QImage sheet = LoadSheet(QString::fromStdString(path), model->SheetWidth(),
                                       model->SheetHeight(), &error);
        if (sheet.isNull()) {
            std::fprintf(stderr, "boardsim: cannot read the sheet %s: %s\n", path.c_str(),
                         error.toStdString().c_str());
            return 1;
        }
        board.SetSheet(sheet, static_cast<int>(page));
    }
    if (!projectPath.empty()) {
        // The QImage constructor gives no reason when it fails, so the message names only the
        // file.
        const QImage picture(QString::fromStdString(projectPath));
        if (picture.isNull()) {
            std::fprintf(stderr, "boardsim: cannot read the projected picture %s\n",
                         projectPath.c_str());
            return 1;
        }
        // The projector's screen lands centred on the sheet, three quarters of its width.
        QImage sheet = board.Sheet();
        // The screen is 3/4 of the sheet's width and keeps the picture's aspect ratio, capped at
        // 90% of the sheet's height. E.g. a 4000×3000 sheet and a 1920×1080 picture give a
        // 3000×1687.5 screen at (500, 656.25).
        const double width = sheet.width() * 0.75;
        const double height =
            std::min(width * picture.height() / picture.width(), sheet.height() * 0.9);
        const QRectF onSheet((sheet.width() - width) / 2, (sheet.height() - height) / 2, width,
                             height);
        // Takes the rectangle's corners in the same order that ScreenToSheet pairs them with.
        const ProjectedScreen projection{picture.size(), QPolygonF(onSheet).mid(0, 4)};
        // The picture is washed in first, so the markers are drawn over it.
        PaintProjectedPicture(sheet, projection, picture, 0.1);
        PaintProjectedMarkers(sheet, projection, static_cast<int>(markerColour));
        // The projected sheet replaces the sheet of every page, including any set by --page-sheet
        // above.
        for (int page = 1; page <= model->pages; ++page) board.SetSheet(sheet, page);
    }
    if (updateMode) board.SetUpdateMode(true);
    board.SetLinkPace(static_cast<std::uint64_t>(linkPace));
    if (log) {
        // Times let a whole scan be laid out against the board's own time.
        board.SetLogSink(
            [logTimes](const std::string& line) {
                // One mutex shared by every call, so lines from the board's threads never
                // interleave.
                static std::mutex mutex;
                std::lock_guard lock(mutex);
                if (logTimes) {
                    const auto now = std::chrono::system_clock::now().time_since_epoch();
                    // Microseconds into the current UTC day, printed below as HH:MM:SS.ffffff,
                    // e.g. 13:05:07.000042.
                    const auto micros =
                        std::chrono::duration_cast<std::chrono::microseconds>(now).count() %
                        (24LL * 3600 * 1000000);
                    std::cout << std::setfill('0') << std::setw(2) << micros / 3600000000 << ':'
                              << std::setw(2) << micros / 60000000 % 60 << ':' << std::setw(2)
                              << micros / 1000000 % 60 << '.' << std::setw(6) << micros % 1000000
                              << std::setfill(' ') << "  ";
                }
                // endl flushes each line, so a reader on a pipe sees it at once.
                std::cout << line << std::endl;
            },
            detail);
    }

    // The simulator's thread inherits this mask, so the signals reach only sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A host vanishing while the board writes must not end the board.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    // Exit status 1 for a runtime failure, unlike the status 2 used for bad options.
    if (!board.Start(socketPath, &error)) {
        std::fprintf(stderr, "boardsim: %s\n", error.c_str());
        return 1;
    }
    // Armed once the board listens: the first host meets them.
    for (const FaultOption& fault : faults) fault.Apply(board);
    std::printf("boardsim: %s (model code 0x%02X) on %s\n", modelName.c_str(), model->modelCode,
                socketPath.c_str());
    // Flushed so a script waiting on this line through a pipe gets it right away.
    std::fflush(stdout);
    std::atomic<bool> stopping{false};
    std::thread replugger;
    if (replugMs >= 0) {
        // Polls every 100 ms so that stopping is noticed; after an unplug it sleeps replugMs, then
        // replugs unless stopping was set meanwhile. That sleep is not cut short, so shutdown may
        // wait up to replugMs.
        replugger = std::thread([&] {
            while (!stopping) {
                if (!board.WaitForUnplugged(std::chrono::milliseconds(100)) || stopping) continue;
                std::this_thread::sleep_for(std::chrono::milliseconds(replugMs));
                if (!stopping) board.Replug();
            }
        });
    }
    int signal = 0;
    // Blocks until SIGINT or SIGTERM; the mask set above keeps both from reaching any other
    // thread.
    sigwait(&stopSignals, &signal);
    stopping = true;
    // The replugger is joined before Stop, so it never calls Replug on a stopped board.
    if (replugger.joinable()) replugger.join();
    board.Stop();
    return 0;
}
