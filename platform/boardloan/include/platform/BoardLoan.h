#pragma once
// Borrowing the board from the running application of the same user.
//
// The application holds the board while it runs. A program of this system that wants to scan
// (the SANE backend, a data source loaded by another application, deskmate-scan) asks it over
// its single-instance channel to lend the board: the application closes its link, the borrower
// opens the board within a bounded wait, scans, and says when it has closed its link again.
// The application takes the board back then, or once the board is free after a short grace
// when no word comes (a borrower that died closes its link with its process).
//
// The channel is the application's local socket in the user's runtime folder, reached exactly
// where the application's channel puts it. Only a holder running as this user is spoken to
// (SO_PEERCRED); a program of another user finds no application of its own and the board busy.
// The application's own data source, which runs inside the application, never asks itself.
//
// Threads: one loan is used by one thread at a time; no callbacks.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ApplicationMessages.h"

namespace deskmate::platform {

class BoardLoan {
  public:
    // How long a borrower keeps trying to open the board after the application was asked: it
    // lets go at once, so this covers a busy machine, not a normal open.
    static constexpr std::chrono::milliseconds kBorrowWait{3000};

    explicit BoardLoan(std::string_view channelName = kApplicationChannelSocketName);
    // Returns the board if it was asked for and not yet returned.
    ~BoardLoan();
    BoardLoan(const BoardLoan&) = delete;
    BoardLoan& operator=(const BoardLoan&) = delete;

    // Asks the running application to lend the board. True when an application of this user,
    // other than this very process, took the request; the caller then retries its open until
    // kBorrowWait has passed. False when there is none (or it is us): the board is as free or
    // as busy as the open finds it.
    bool Ask();
    // Tells the application the board is free again. Once per successful Ask; nothing
    // otherwise.
    void Return();
    bool Asked() const { return m_asked; }

    // Where the application's channel may be, in the order it would have chosen: the user's
    // runtime folder ($XDG_RUNTIME_DIR), the runtime folder Qt falls back to without one
    // ($TMPDIR or /tmp, "runtime-<user>"), and the channel's own fallback folder
    // ("deskmate-<uid>").
    static std::vector<std::string> SocketCandidates(std::string_view channelName);

  private:
    enum class Delivery { Sent, NoHolder, OwnProcess };
    Delivery Send(std::uint32_t message) const;

    std::string m_name;
    bool m_asked = false;
};

}  // namespace deskmate::platform
