#pragma once
// One run of the real scanimage (or another SANE program: saned) against a simulated board: the
// backend found through SANE_CONFIG_DIR (by default the build's, a dll.conf naming only
// "deskmate") and LD_LIBRARY_PATH (the build's lib/).

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Eventually.h"

namespace deskmate::testing {

struct SaneProgram {
    std::string path = DESKMATE_SCANIMAGE;
    std::string configDir = DESKMATE_SANE_CONFIG_DIR;  // SANE_CONFIG_DIR
};

class ScanimageRun {
  public:
    // Starts the program with `args`; its output to `directory`/out, its messages to
    // `directory`/err. `socket` is the simulator's (TOVEL_SIMULATOR).
    ScanimageRun(const std::string& directory, const std::string& socket,
                 const std::vector<std::string>& args, const SaneProgram& program = {});
    ~ScanimageRun();  // kills a run still going

    bool Started() const { return m_pid > 0; }
    void Interrupt() const;  // SIGINT, as Ctrl-C
    void Kill() const;       // SIGKILL: the program vanishes without a word
    // The exit code; -1 when it did not end within `limit` (it is then killed).
    int Wait(std::chrono::milliseconds limit = kHangGuard);
    std::string Output() const;
    std::string Messages() const;

  private:
    std::string m_out;
    std::string m_err;
    pid_t m_pid = -1;
};

// A PNM (P5 grey or P6 RGB, 8-bit) as scanimage writes it.
struct Pnm {
    bool colour = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};
bool ParsePnm(const std::string& bytes, Pnm* image);

}  // namespace deskmate::testing
