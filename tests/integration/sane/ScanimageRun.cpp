/*
 * Starts a SANE program with posix_spawn in a process group of its own, with its standard output
 * and error sent to two files and an environment made from the test's own settings plus the
 * inherited ones without their TOVEL_, SANE_, LD_LIBRARY_PATH and LD_PRELOAD entries. Wait polls
 * for the exit within a limit and kills the whole group when it runs out, as the destructor does
 * for a run still going. Output and Messages read the files again on each call, so they show what
 * has been written so far. ParsePnm checks and unpacks the 8-bit P5 or P6 image that scanimage
 * writes.
 */
#include "ScanimageRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace deskmate::testing {
namespace {

// A missing or unreadable file gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ScanimageRun::ScanimageRun(const std::string& directory, const std::string& socket,
                           const std::vector<std::string>& args, const SaneProgram& program)
    : m_out(directory + "/out"), m_err(directory + "/err") {
    // argv points into the strings of `all`, so `all` must outlive posix_spawn.
    std::vector<std::string> all{program.path};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env{
        "TOVEL_SIMULATOR=" + socket, "SANE_CONFIG_DIR=" + program.configDir,
        "LD_LIBRARY_PATH=" DESKMATE_BINARY_DIR "/lib", "SANE_DEBUG_DESKMATE=1"};
    // In a sanitized build the backend needs the sanitizer's runtime loaded first, which the
    // uninstrumented scanimage does not do by itself.
    const std::string asanRuntime = DESKMATE_ASAN_RUNTIME;
    if (!asanRuntime.empty()) env.push_back("LD_PRELOAD=" + asanRuntime);
    // Inherited entries with the prefixes set above are dropped, so each of those variables
    // appears once, with the value given here.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("TOVEL_", 0) != 0 && entry.rfind("SANE_", 0) != 0 &&
            entry.rfind("LD_LIBRARY_PATH=", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0)
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // A group of its own, so that the children a server forks go with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Process group 0 makes the child's pid its group id, which is why kill(-m_pid) reaches the
    // whole group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // After a failed spawn m_pid stays -1: Started is false and every other method does nothing.
    if (posix_spawn(&m_pid, all[0].c_str(), &actions, &attributes, argv.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

ScanimageRun::~ScanimageRun() {
    if (m_pid > 0) {
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

void ScanimageRun::Interrupt() const {
    // Interrupt and Kill signal only the process itself, not its group; forked children are ended
    // by Wait's timeout or the destructor.
    if (m_pid > 0) kill(m_pid, SIGINT);
}

void ScanimageRun::Kill() const {
    if (m_pid > 0) kill(m_pid, SIGKILL);
}

int ScanimageRun::Wait(std::chrono::milliseconds limit) {
    if (m_pid <= 0) return -1;
    int status = 0;
    // An exit gives its code, and a signal gives 128 plus its number: 137 for SIGKILL (9).
    if (Eventually([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, limit)) {
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // When the limit passes, the group is killed and reaped so no zombie stays behind, and the
    // result is -1.
    kill(-m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return -1;
}

std::string ScanimageRun::Output() const {
    return ReadAll(m_out);
}

std::string ScanimageRun::Messages() const {
    return ReadAll(m_err);
}

bool ParsePnm(const std::string& bytes, Pnm* image) {
    // Magic, width, height, maximum, each after white space or comment lines; one byte of white
    // space before the pixels.
    std::size_t at = 0;
    // Skips white space and whole '#' comment lines, then returns the next run of non-space bytes;
    // at the end of the data it returns an empty string.
    auto token = [&]() -> std::string {
        for (;;) {
            while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
            if (at < bytes.size() && bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
                continue;
            }
            break;
        }
        const std::size_t start = at;
        while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
        return bytes.substr(start, at - start);
    };
    const std::string magic = token();
    if (magic != "P5" && magic != "P6") return false;
    image->colour = magic == "P6";
    // atoi gives 0 for text that is not a number, which the check below refuses.
    image->width = std::atoi(token().c_str());
    image->height = std::atoi(token().c_str());
    if (token() != "255" || image->width <= 0 || image->height <= 0) return false;
    // Exactly one separator byte is skipped, so pixel bytes that look like white space are kept.
    ++at;
    // For example, a 4 by 3 P6 image needs 4 * 3 * 3 = 36 bytes.
    const std::size_t size =
        static_cast<std::size_t>(image->width) * image->height * (image->colour ? 3 : 1);
    // Data that is one byte short or one byte long is refused.
    if (bytes.size() - at != size) return false;
    image->pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return true;
}

}  // namespace deskmate::testing
