// Runs the built keyhollow-cli with chosen arguments, input and environment, and makes the vault
// fixtures it works on.
#pragma once

#include "StoreTestSupport.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* MasterPassword = "correct horse battery";

// What one run of the tool gave.
struct TRunResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// How to run it.
struct TRunOptions {
    std::string Stdin;                       // written to standard input, which is then closed
    std::optional<std::string> PasswordFd3;  // when set: written to descriptor 3 (a pipe)
    std::vector<std::string> Environment;    // NAME=VALUE pairs beside HOME, LANG and PATH
};

// Runs the tool with `arguments` in an environment of its own: HOME is `home`, no XDG_DATA_HOME
// unless the options give one. Standard output and error are pipes, never a terminal.
TRunResult RunCli(const std::vector<std::string>& arguments, const TRunOptions& options, const std::string& home);

// A temporary folder with a vault fixture in it, made through the store with the quickest
// iteration count. Entries: "GitHub" (Work), "GitLab" (Work), "Bank" (Finance, a one-time code),
// "Mail" and "Mail Archive" (no category).
class TCliFixture : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs the tool on the fixture vault (--vault given), the master password on standard input.
    TRunResult Run(std::vector<std::string> arguments, const std::string& input = std::string(MasterPassword) + "\n");
    // The same with options of one's own.
    TRunResult RunWith(std::vector<std::string> arguments, const TRunOptions& options);

    // Opens the vault file as the window would.
    void OpenVault(TVault& vault, const std::string& password = MasterPassword) const;

    TTempFolder folder_;
    std::string vaultFile_;
};

// The secret of the "Bank" one-time code: RFC 6238's SHA-1 key "12345678901234567890" in Base32.
inline constexpr const char* BankOtp = "otpauth://totp/Bank:carol?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Bank";
