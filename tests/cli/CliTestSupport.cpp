/*
 * Runs the command line tool as a real child process and gives tests a vault to run it on. The
 * fixture writes a vault with known entries into its own folder; Run and RunWith put that file in
 * front of the arguments and call RunCli. RunCli connects pipes to the child's streams, feeds its
 * input, collects both outputs until they close, and only then takes the exit status.
 */
#include "CliTestSupport.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Owns both ends of a pipe. -1 marks an end as closed, so an end can be closed early and the
// destructor will not close it again, which could hit a descriptor reused since.
struct TPipe {
    int Read = -1;
    int Write = -1;
    TPipe()
    {
        int fds[2];
        // Close-on-exec keeps these descriptors out of the child; the copies dup2 makes there do
        // not carry the flag and stay open.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        Read = fds[0];
        Write = fds[1];
    }
    ~TPipe()
    {
        CloseRead();
        CloseWrite();
    }
    void CloseRead()
    {
        if (Read >= 0) {
            ::close(Read);
            Read = -1;
        }
    }
    void CloseWrite()
    {
        if (Write >= 0) {
            ::close(Write);
            Write = -1;
        }
    }
};

}  // namespace

TRunResult RunCli(const std::vector<std::string>& arguments, const TRunOptions& options, const std::string& home)
{
    ::signal(SIGPIPE, SIG_IGN);
    TPipe in;
    TPipe out;
    TPipe err;
    std::optional<TPipe> fd3;
    if (options.PasswordFd3) {
        fd3.emplace();
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 3 is filled last because it may be one of the pipe ends itself. With 0 to 2 open
    // in the parent, in.Read is often 3; it has to be copied to 0 before it is overwritten.
    posix_spawn_file_actions_adddup2(&actions, in.Read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.Write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.Write, 2);
    if (fd3) {
        posix_spawn_file_actions_adddup2(&actions, fd3->Read, 3);
    }

    std::vector<std::string> argStrings = {KEYHOLLOW_CLI_BINARY};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    // The child's environment is built from nothing, so the user's own settings cannot change a
    // result. HOME points to the folder the caller gives.
    std::vector<std::string> envStrings = {"HOME=" + home, "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
        envStrings.push_back(std::string("ASAN_OPTIONS=") + asan);
    }
    envStrings.insert(envStrings.end(), options.Environment.begin(), options.Environment.end());
    // These pointers lead into the strings above, so neither list of strings may change from here
    // until the spawn. Both arrays must end with a null pointer.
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
    // posix_spawn returns the error number itself and does not report through errno.
    const int spawned = ::posix_spawn(&pid, KEYHOLLOW_CLI_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error(std::string("posix_spawn failed: ") + std::strerror(spawned));
    }
    // The parent lets go of the child's ends. If it kept the write ends of the outputs, the
    // reading loop below would never see their end.
    in.CloseRead();
    out.CloseWrite();
    err.CloseWrite();
    if (fd3) {
        fd3->CloseRead();
        // A child that exits without reading makes this write fail with EPIPE, since SIGPIPE is
        // ignored; the result is left unused because that is no error of the run.
        [[maybe_unused]] ssize_t written =
            ::write(fd3->Write, options.PasswordFd3->data(), options.PasswordFd3->size());
        fd3->CloseWrite();
    }
    if (!options.Stdin.empty()) {
        [[maybe_unused]] ssize_t written = ::write(in.Write, options.Stdin.data(), options.Stdin.size());
    }
    // Closed even when there was no input: a child that reads to the end of its input would
    // otherwise wait forever.
    in.CloseWrite();

    TRunResult result;
    // Both outputs are watched together. Reading one to its end first could hang, with the child
    // blocked on the other once that pipe is full.
    pollfd fds[2] = {{out.Read, POLLIN, 0}, {err.Read, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
            if (got <= 0) {
                // poll skips negative descriptors, so a finished stream is no longer reported
                // while the other goes on.
                fds[k].fd = -1;
                --open;
            } else {
                (k == 0 ? result.Out : result.Err).append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus its number, as shells do: SIGABRT, 6, becomes 134.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Fills the vault with five entries and saves it, since the tool reads the file and not this
// object. "Mail" is also the start of "Mail Archive", and only Bank has an Otp value.
void TCliFixture::SetUp()
{
    vaultFile_ = folder_.File("vault.khw");
    TVault vault;
    CreateTestVault(vault, vaultFile_, MasterPassword);
    vault.AddEntry(MakeEntry("GitHub", "alice", "gh-Secret-1", "https://github.com", "Work", "line one\nline two"));
    vault.AddEntry(MakeEntry("GitLab", "bob", "gl-Secret-2", "https://gitlab.com", "Work"));
    auto bank = MakeEntry("Bank", "carol", "b@nk Secret 3", "https://bank.example", "Finance");
    bank->Otp = BankOtp;
    vault.AddEntry(std::move(bank));
    vault.AddEntry(MakeEntry("Mail", "dave", "mail-Secret-4"));
    vault.AddEntry(MakeEntry("Mail Archive", "erin", "archive-Secret-5"));
    vault.Save();
}

TRunResult TCliFixture::Run(std::vector<std::string> arguments, const std::string& input)
{
    TRunOptions options;
    options.Stdin = input;
    return RunWith(std::move(arguments), options);
}

TRunResult TCliFixture::RunWith(std::vector<std::string> arguments, const TRunOptions& options)
{
    // The vault option goes ahead of the test's own arguments. The list was taken by value, so the
    // caller's copy stays as it was.
    arguments.insert(arguments.begin(), {"--vault", vaultFile_});
    return RunCli(arguments, options, folder_.Path().string());
}

// Opens the file through the library rather than the tool, so a test can look at what a run left
// in it.
void TCliFixture::OpenVault(TVault& vault, const std::string& password) const
{
    vault.Open(vaultFile_, password);
}
