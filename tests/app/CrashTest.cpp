// The real program, unlocked or not, leaves no core file when it crashes: it disables core dumps
// itself at start, even when the user's shell allows them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The soft core limit of a running process as /proc shows it ("" when unreadable).
std::string CoreLimitOf(pid_t pid)
{
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.starts_with("Max core file size")) {
            std::istringstream fields(line.substr(std::string("Max core file size").size()));
            std::string soft;
            fields >> soft;
            return soft;
        }
    }
    return "";
}

TEST(Crash, ASegmentationFaultLeavesNoCore)
{
    const fs::path folder = fs::temp_directory_path() / ("kh-crash-test-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "data");

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The shell's word: cores allowed, written into the current folder.
        const struct rlimit any = {RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &any);
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        // In a sanitizer build the signal meets the kernel's own handling, as in a release build:
        // AddressSanitizer's handler, caught in the middle of its own allocator's work, can wait
        // for its own lock forever.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        const std::string options = std::string(sanitizer != nullptr ? sanitizer : "") + ":handle_segv=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        ::execl(KEYHOLLOW_PROGRAM, KEYHOLLOW_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // Waits until the program has taken core dumps away; it does so first thing.
    std::string limit;
    for (int i = 0; i < 500 && limit != "0"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        limit = CoreLimitOf(pid);
    }
    EXPECT_EQ(limit, "0");
    ::kill(pid, SIGSEGV);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_FALSE(WIFSIGNALED(status) && WCOREDUMP(status));
    bool coreFile = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        coreFile = coreFile || entry.path().filename().string().starts_with("core");
    }
    EXPECT_FALSE(coreFile);
    fs::remove_all(folder);
}

}  // namespace
