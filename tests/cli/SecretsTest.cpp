// No secret in what other processes can read of the tool: its command line and its environment
// (/proc/<pid>/cmdline and /proc/<pid>/environ, what `ps` shows), read while it runs with the
// master password already in its memory.
#include "CliTestSupport.h"

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::string ProcFile(pid_t pid, const char* name)
{
    return ReadFileText("/proc/" + std::to_string(pid) + "/" + name);
}

// The state letter of /proc/<pid>/stat: 'S' while the process sleeps, such as in a read.
char ProcessState(pid_t pid)
{
    const std::string stat = ProcFile(pid, "stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Waits until `ready` holds, for up to a minute (the sanitizer builds are slow).
template <typename F>
bool WaitFor(F ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

using TSecrets = TCliFixture;

TEST_F(TSecrets, NoPasswordInTheCommandLineOrEnvironmentOfTheRunningTool)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 3);
    std::vector<std::string> argStrings = {KEYHOLLOW_CLI_BINARY, "--vault", vaultFile_, "--password-fd", "3", "passwd"};
    std::vector<std::string> envStrings = {"HOME=" + folder_.Path().string(), "LANG=C.UTF-8"};
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
        envStrings.push_back(std::string("ASAN_OPTIONS=") + asan);
    }
    std::vector<char*> argv;
    for (std::string& text : argStrings) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& text : envStrings) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, KEYHOLLOW_CLI_BINARY, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    const int passwordPipe = fds[1];

    const auto blockedOnTheEmptyPipe = [&] {
        int unread = -1;
        return ::ioctl(passwordPipe, FIONREAD, &unread) == 0 && unread == 0 && ProcessState(pid) == 'S' &&
               ProcFile(pid, "cmdline").find("passwd") != std::string::npos;
    };
    const auto expectNoSecret = [&](const char* moment) {
        for (const char* file : {"cmdline", "environ"}) {
            const std::string text = ProcFile(pid, file);
            EXPECT_FALSE(text.empty()) << moment << " " << file;
            EXPECT_EQ(text.find(MasterPassword), std::string::npos) << moment << " " << file;
            EXPECT_EQ(text.find("the new master password"), std::string::npos) << moment << " " << file;
        }
    };

    // Waiting for the master password.
    ASSERT_TRUE(WaitFor(blockedOnTheEmptyPipe));
    expectNoSecret("before the password");

    // The vault is open and the tool waits for the new password: the master password is in its
    // memory by now.
    const std::string line = std::string(MasterPassword) + "\n";
    ASSERT_EQ(::write(passwordPipe, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ASSERT_TRUE(WaitFor([&] {
        // Two looks a little apart, so that the key derivation between the two reads is over.
        if (!blockedOnTheEmptyPipe()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return blockedOnTheEmptyPipe();
    }));
    expectNoSecret("with the vault open");

    // A new password that is too short ends the run without a save.
    ASSERT_EQ(::write(passwordPipe, "short\n", 6), 6);
    ::close(passwordPipe);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace

namespace {

// Reads what the terminal shows until `part` appears or the tool closes it.
bool ReadUntil(int master, std::string& seen, const std::string& part)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen.find(part) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) {
            continue;
        }
        char buffer[1024];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) {
            return seen.find(part) != std::string::npos;  // EIO: the tool has closed the terminal
        }
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

bool EchoIsOn(int master)
{
    termios settings{};
    return ::tcgetattr(master, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

// The tool on a pseudo-terminal: what it shows, and answers typed at its prompts.
class TTerminalRun {
public:
    TTerminalRun(const std::vector<std::string>& arguments, const std::string& home)
    {
        std::vector<std::string> argStrings = {KEYHOLLOW_CLI_BINARY};
        argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
        std::vector<std::string> envStrings = {"HOME=" + home, "LANG=C.UTF-8", "TERM=xterm"};
        if (const char* asan = std::getenv("ASAN_OPTIONS")) {
            envStrings.push_back(std::string("ASAN_OPTIONS=") + asan);
        }
        std::vector<char*> argv;
        for (std::string& text : argStrings) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& text : envStrings) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::execve(KEYHOLLOW_CLI_BINARY, argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~TTerminalRun()
    {
        if (pid_ > 0 && exitCode_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    TTerminalRun(const TTerminalRun&) = delete;
    TTerminalRun& operator=(const TTerminalRun&) = delete;

    bool Started() const { return pid_ > 0 && master_ >= 0; }
    // Waits for the prompt, then for echo to be off, and types the line.
    bool AnswerSecret(const std::string& prompt, const std::string& answer)
    {
        return ReadUntil(master_, seen_, prompt) && WaitFor([&] { return !EchoIsOn(master_); }) && Type(answer);
    }
    bool Answer(const std::string& prompt, const std::string& answer)
    {
        return ReadUntil(master_, seen_, prompt) && Type(answer);
    }
    // Reads to the end and returns the exit code.
    int Finish()
    {
        ReadUntil(master_, seen_, "\x04");  // never shown: reads until the tool closes the terminal
        echoAtEnd_ = EchoIsOn(master_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitCode_;
    }
    const std::string& Seen() const { return seen_; }
    bool EchoAtEnd() const { return echoAtEnd_; }
    int Master() const { return master_; }

private:
    bool Type(const std::string& answer)
    {
        const std::string line = answer + "\n";
        return ::write(master_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int exitCode_ = -1;
    bool echoAtEnd_ = false;
    std::string seen_;
};

// On a terminal: the prompt goes to the terminal, the typing is not echoed, echo comes back
// afterwards, and the list has a bold header.
TEST_F(TSecrets, TerminalPromptWithoutEcho)
{
    TTerminalRun run({"--vault", vaultFile_, "ls", "Git"}, folder_.Path().string());
    ASSERT_TRUE(run.Started());
    EXPECT_TRUE(EchoIsOn(run.Master()));
    ASSERT_TRUE(run.AnswerSecret("Master password for " + vaultFile_ + ": ", MasterPassword)) << run.Seen();
    EXPECT_EQ(run.Finish(), 0) << run.Seen();
    EXPECT_TRUE(run.EchoAtEnd());
    EXPECT_EQ(run.Seen().find(MasterPassword), std::string::npos);
    EXPECT_NE(run.Seen().find("\x1b[1mTITLE\x1b[0m"), std::string::npos) << run.Seen();
    EXPECT_NE(run.Seen().find("GitHub  alice     Work"), std::string::npos) << run.Seen();
}

// A new password is asked twice on a terminal; two different answers change nothing.
TEST_F(TSecrets, NewPasswordsAreAskedTwiceOnATerminal)
{
    const std::string before = ReadFileText(vaultFile_);
    {
        TTerminalRun run({"--vault", vaultFile_, "add", "Router", "--password"}, folder_.Path().string());
        ASSERT_TRUE(run.AnswerSecret("Master password for", MasterPassword)) << run.Seen();
        ASSERT_TRUE(run.AnswerSecret("Password for the entry: ", "router-Secret-8")) << run.Seen();
        ASSERT_TRUE(run.AnswerSecret("Repeat the password: ", "router-Secret-9")) << run.Seen();
        EXPECT_EQ(run.Finish(), 1);
        EXPECT_NE(run.Seen().find("The two passwords do not match."), std::string::npos) << run.Seen();
        EXPECT_EQ(run.Seen().find("router-Secret"), std::string::npos);
    }
    EXPECT_EQ(ReadFileText(vaultFile_), before);
    {
        TTerminalRun run({"--vault", vaultFile_, "add", "Router", "--password"}, folder_.Path().string());
        ASSERT_TRUE(run.AnswerSecret("Master password for", MasterPassword)) << run.Seen();
        ASSERT_TRUE(run.AnswerSecret("Password for the entry: ", "router-Secret-8")) << run.Seen();
        ASSERT_TRUE(run.AnswerSecret("Repeat the password: ", "router-Secret-8")) << run.Seen();
        EXPECT_EQ(run.Finish(), 0) << run.Seen();
    }
    TVault vault;
    OpenVault(vault);
    ASSERT_EQ(vault.Count(), 6);
    EXPECT_TRUE(vault.Entries(5).Password == "router-Secret-8");
}

// rm asks on a terminal; anything but yes keeps the entry.
TEST_F(TSecrets, RemoveAsksOnATerminal)
{
    for (const char* answer : {"n", "", "y"}) {
        TTerminalRun run({"--vault", vaultFile_, "rm", "GitLab"}, folder_.Path().string());
        ASSERT_TRUE(run.AnswerSecret("Master password for", MasterPassword)) << run.Seen();
        ASSERT_TRUE(run.Answer("Remove \"GitLab\"? [y/N] ", answer)) << run.Seen();
        EXPECT_EQ(run.Finish(), 0) << run.Seen();
        TVault vault;
        OpenVault(vault);
        EXPECT_EQ(vault.Count(), std::string(answer) == "y" ? 4 : 5) << answer;
    }
}

}  // namespace
