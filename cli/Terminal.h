// Where the tool reads secrets from and how it writes: passwords from the terminal without echo,
// from a descriptor the caller names, or from standard input; secrets written without a copy in
// the C library's buffers. No Qt.
#pragma once

#include "VaultStore.h"

#include <string_view>

// The source of every password the tool reads during one run.
class TPasswordSource {
public:
    // fd >= 0: read from that descriptor (--password-fd); -1: the terminal on standard input, or
    // standard input itself when it is not a terminal.
    explicit TPasswordSource(int fd) noexcept : fd_(fd) {}

    // Reads one password: on a terminal, `prompt` goes to standard error and the typing is not
    // echoed; otherwise one line is read (the line break and a CR before it are dropped; the end
    // of the input ends the last line). Raises ECliError when nothing can be read.
    TSecretString Read(std::string_view prompt) const;

    // A new password: on a terminal asked twice and compared; from a descriptor or a pipe read once.
    TSecretString ReadNew(std::string_view prompt, std::string_view againPrompt) const;

    // True when passwords are typed at a terminal (prompts are shown, confirmations can be asked).
    bool IsInteractive() const noexcept;

private:
    int fd_;
};

// The longest password line accepted; a longer one is refused rather than cut.
inline constexpr std::size_t MaxPasswordLength = 4096;

// Writes all bytes to the descriptor with write(2), so that no copy stays in a stdio buffer.
// Returns false when the write failed (such as a closed pipe).
bool WriteAllTo(int fd, std::string_view bytes) noexcept;

// True when the descriptor is a terminal.
bool IsTerminal(int fd) noexcept;

// Asks a yes/no question on the terminal (standard input and error); false unless the answer
// starts with 'y' or 'Y'.
bool AskYesNo(std::string_view question);

// Restores the terminal's echo if a password prompt is interrupted by a signal; installed once.
void InstallTerminalRestore();
