// Reading passwords without echo and writing secrets around stdio.
#include "Terminal.h"

#include "CliSupport.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <termios.h>
#include <unistd.h>

namespace {

// The terminal settings before echo was turned off, for the signal handler to restore.
struct termios SavedTerminal;
// Nonzero means that SavedTerminal holds valid settings which still have to be put back. A
// volatile sig_atomic_t is a type that a signal handler may share with the code it interrupts.
volatile std::sig_atomic_t EchoIsOff = 0;

// Puts the echo back, then raises the same signal with its default action, so that the process
// still ends by that signal and its parent can see this.
void RestoreAndReraise(int signalNumber)
{
    if (EchoIsOff != 0) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
        static const char newline = '\n';
        // Uses write(2) because stdio must not be used in a signal handler.
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, &newline, 1);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Turns echo off for its lifetime.
class TEchoOff {
public:
    TEchoOff()
    {
        // When standard input has no terminal settings the flag stays 0, and the destructor leaves
        // everything alone.
        if (::tcgetattr(STDIN_FILENO, &SavedTerminal) != 0) {
            return;
        }
        struct termios quiet = SavedTerminal;
        // ECHONL is cleared as well, so not even Enter shows; Read prints the line break itself.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        // Line mode stays on, so the terminal handles backspace and ReadLine gets finished lines.
        quiet.c_lflag |= ICANON;
        // Set before the change, so that a signal arriving right after tcsetattr finds the flag
        // and restores the echo. SavedTerminal must be filled by then.
        EchoIsOff = 1;
        if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) {
            EchoIsOff = 0;
        }
    }
    ~TEchoOff()
    {
        if (EchoIsOff != 0) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
            // Cleared after the restore; a signal in between merely restores the same settings
            // again.
            EchoIsOff = 0;
        }
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;
};

// Reads one line from the descriptor a byte at a time, so that nothing beyond the line is taken
// from it (a second password may follow on the same descriptor). Returns false at the end of the
// input before any byte.
bool ReadLine(int fd, TSecretString& line)
{
    line.clear();
    line.reserve(128);
    bool readAny = false;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Saved first, since wiping the string might change errno.
            const int error = errno;
            WipeString(line);
            throw ECliError(TExitCode::ecError, std::string("Could not read the password: ") + std::strerror(error));
        }
        if (got == 0) {
            break;
        }
        // Tells an empty line, which returns true with no text, from input that has ended, which
        // returns false.
        readAny = true;
        if (c == '\n') {
            break;
        }
        // Tested before the byte is added: 4096 bytes are accepted, and the next one other than a
        // line break throws.
        if (line.size() >= MaxPasswordLength) {
            c = 0;
            WipeString(line);
            throw ECliError(TExitCode::ecError,
                            "The password is longer than " + std::to_string(MaxPasswordLength) + " bytes.");
        }
        line.push_back(c);
        c = 0;
    }
    if (!line.empty() && line.back() == '\r') {
        line.back() = '\0';
        line.pop_back();
    }
    return readAny;
}

bool SameSecret(const TSecretString& a, const TSecretString& b)
{
    const auto bytes = [](const TSecretString& text) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    return ConstantTimeEqual(bytes(a), bytes(b));
}

}  // namespace

bool IsTerminal(int fd) noexcept
{
    return ::isatty(fd) == 1;
}

bool WriteAllTo(int fd, std::string_view bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 counts as failure too, or the loop could go on forever. A partial write is
        // no failure: the rest is sent in the next round.
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void InstallTerminalRestore()
{
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action {};
        action.sa_handler = RestoreAndReraise;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

bool TPasswordSource::IsInteractive() const noexcept
{
    return fd_ < 0 && IsTerminal(STDIN_FILENO);
}

TSecretString TPasswordSource::Read(std::string_view prompt) const
{
    TSecretString password;
    bool gotLine = false;
    if (IsInteractive()) {
        WriteAllTo(STDERR_FILENO, prompt);
        {
            // The inner block ends the echo suppression before the line break is written, also
            // when ReadLine throws.
            TEchoOff echoOff;
            gotLine = ReadLine(STDIN_FILENO, password);
        }
        WriteAllTo(STDERR_FILENO, "\n");
    } else {
        gotLine = ReadLine(fd_ >= 0 ? fd_ : STDIN_FILENO, password);
    }
    // An empty line counts as a password that was read; callers that need a minimum length must
    // check it themselves.
    if (!gotLine) {
        throw ECliError(TExitCode::ecError,
                        fd_ >= 0 ? "No password could be read from descriptor " + std::to_string(fd_) + "."
                                 : std::string("No password was given."));
    }
    return password;
}

TSecretString TPasswordSource::ReadNew(std::string_view prompt, std::string_view againPrompt) const
{
    TSecretString password = Read(prompt);
    if (IsInteractive()) {
        TSecretString again = Read(againPrompt);
        const bool same = SameSecret(password, again);
        // Wiped before the result is looked at, so the repeated password is gone on both paths.
        WipeString(again);
        if (!same) {
            WipeString(password);
            throw ECliError(TExitCode::ecError, "The two passwords do not match.");
        }
    }
    return password;
}

bool AskYesNo(std::string_view question)
{
    WriteAllTo(STDERR_FILENO, question);
    TSecretString answer;
    // End of input counts as "no", so a closed terminal does not confirm anything.
    if (!ReadLine(STDIN_FILENO, answer)) {
        return false;
    }
    return !answer.empty() && (answer.front() == 'y' || answer.front() == 'Y');
}
