// What every command shares: messages, tables and the open vault.
#include "CliCommands.h"

#include "store/FileIO.h"
#include "store/TextRules.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

void TOutput::Data(std::string_view text) const
{
    if (!WriteAllTo(STDOUT_FILENO, text)) {
        throw ECliError(TExitCode::ecError, std::string("Could not write the output: ") + std::strerror(errno));
    }
}

// The result of the write is ignored: when standard error itself fails, there is nowhere left to
// report it.
void Message(std::string_view text)
{
    WriteAllTo(STDERR_FILENO, std::string(text) + "\n");
}

void WriteTable(const TOutput& output, const std::vector<std::string>& header,
                const std::vector<std::vector<TSecretString>>& rows)
{
    TSecretString text;
    // Cells are cleaned before anything is measured, so the widths below count the text that is
    // really printed.
    std::vector<std::vector<TSecretString>> safeRows;
    safeRows.reserve(rows.size());
    for (const auto& row : rows) {
        std::vector<TSecretString> safe;
        for (const TSecretString& cell : row) {
            safe.push_back(TerminalSafe(cell));
        }
        safeRows.push_back(std::move(safe));
    }
    if (!output.Terminal) {
        for (const auto& row : safeRows) {
            for (std::size_t column = 0; column < row.size(); ++column) {
                text += row[column];
                // TerminalSafe has already turned tabs and line breaks inside cells into spaces,
                // so a tab here can only separate columns and a line break can only end a record.
                text += column + 1 < row.size() ? '\t' : '\n';
            }
        }
        output.Data(text);
        return;
    }
    std::vector<std::size_t> widths(header.size(), 0);
    for (std::size_t column = 0; column < header.size(); ++column) {
        widths[column] = header[column].size();
    }
    for (const auto& row : safeRows) {
        for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column) {
            widths[column] = std::max(widths[column], CodePointCount(row[column]));
        }
    }
    const auto appendRow = [&](const auto& cells, bool bold) {
        for (std::size_t column = 0; column < cells.size(); ++column) {
            const std::string_view cell = cells[column];
            text += bold ? TSecretString(output.Bold(cell)) : TSecretString(cell);
            if (column + 1 < cells.size()) {
                // The padding is computed from the plain cell, not from the bold text, whose
                // escape bytes take no room on screen. In a column 8 wide, a cell of 5 characters
                // gets 8 - 5 + 2 = 5 spaces. The last column gets none.
                text.append(widths[column] - CodePointCount(cell) + 2, ' ');
            }
        }
        text += '\n';
    };
    appendRow(header, true);
    for (const auto& row : safeRows) {
        appendRow(row, false);
    }
    output.Data(text);
}

std::string VaultPath(const TArguments& arguments)
{
    if (arguments.Has("vault")) {
        // An empty value is refused rather than treated as absent, so that a script with an unset
        // variable does not silently work on the default vault.
        if (arguments.Get("vault").empty()) {
            UsageError("The option --vault needs a file.");
        }
        return arguments.Get("vault");
    }
    const std::string path = DefaultVaultPath();
    if (path.empty()) {
        throw ECliError(TExitCode::ecError,
                        "No vault is known: neither HOME nor XDG_DATA_HOME is set. Use --vault PATH.");
    }
    return path;
}

void OpenVault(TSession& session)
{
    const std::string path = VaultPath(session.Arguments);
    if (!PathExists(path)) {
        throw ECliError(TExitCode::ecError, "There is no vault at " + path + ". Give one with --vault PATH.");
    }
    // The header is checked before the password is asked for, so that a file that is no vault
    // fails at once.
    {
        TBytes image = ReadWholeFile(path);
        try {
            CheckVaultHeader(image);
        } catch (const EVaultError& error) {
            // The bytes are wiped on both ways out of this block. Open below is given the path,
            // not this image.
            WipeBytes(image);
            throw ECliError(TExitCode::ecError, path + ": " + error.what());
        }
        WipeBytes(image);
    }
    TSecretString password = session.Passwords.Read("Master password for " + path + ": ");
    // Declared after the password, so it is destroyed first and still finds the text alive; this
    // also holds when Open throws.
    const TWipeOnExit wipePassword(password);
    try {
        session.Vault.Open(path, password);
    } catch (const EVaultAuthError& error) {
        // Only the failed authentication is translated here; other errors of Open pass on to
        // RunCommandLine.
        throw ECliError(TExitCode::ecWrongPassword, error.what());
    }
}

std::vector<std::int32_t> TitleOrder(const TVault& vault, const std::vector<std::int32_t>& indexes)
{
    std::vector<std::int32_t> sorted = indexes;
    // A stable sort keeps entries whose titles compare equal in the order the caller passed them.
    // Positions are sorted, not entries, so the vault stays untouched.
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::int32_t a, std::int32_t b) {
        return TitleBefore(vault.Entries(a).Title, vault.Entries(b).Title);
    });
    return sorted;
}
