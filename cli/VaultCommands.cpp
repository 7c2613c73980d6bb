// The commands on the vault as a whole (backup, passwd, import, export, health) and the generator.
#include "CliCommands.h"

#include "Interchange.h"
#include "PasswordHealth.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// Keeps the first ten characters of the formatted current day. BackupCommand uses this name when
// it is given a directory instead of a file.
std::string TodaysBackupName()
{
    return "Keyhollow-backup-" + FormatModified(LocalDayCountNow()).substr(0, 10) + ".khw";
}

// Compares the files themselves, not the spelling of the paths, so a link or a relative path to
// the same file is recognised. A file that does not exist yet, or an error while looking, counts
// as different.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::exists(a, error) && std::filesystem::equivalent(a, b, error);
}

}  // namespace

// Works without a vault, so no master password is asked for.
void GenerateCommand(TSession& session)
{
    const std::int32_t length =
        NumberOption(session.Arguments, "length", DefaultGeneratedLength, GeneratorMinLength, GeneratorMaxLength);
    // An empty value is refused whatever NumberOption made of it, so --length without a number
    // does not pass for the default length.
    if (session.Arguments.Has("length") && session.Arguments.Get("length").empty()) {
        UsageError("The option --length needs a number.");
    }
    TSecretString password = GeneratePassword(length, !session.Arguments.Has("no-symbols"));
    // Set before the line break is added, so the guard covers the string up to the end of the
    // output.
    const TWipeOnExit wipePassword(password);
    password += '\n';
    session.Output.Data(password);
}

void BackupCommand(TSession& session)
{
    std::string target = session.Arguments.Positional[0];
    std::error_code ignored;
    // The form with an error code returns false for a path that does not exist, instead of
    // throwing. Such a path is then taken as the name of the file to write.
    if (std::filesystem::is_directory(target, ignored)) {
        // Given "/mnt/usb", the backup goes to a file in that directory whose name starts with
        // "Keyhollow-backup-".
        target = (std::filesystem::path(target) / TodaysBackupName()).string();
    }
    OpenVault(session);
    session.Vault.BackupTo(target);
    Message("Wrote a verified backup to " + target + ".");
}

void ChangeMasterPassword(TSession& session)
{
    // Opening comes first, so a new password is asked for only after the vault has been opened.
    OpenVault(session);
    TSecretString password = session.Passwords.ReadNew("New master password: ", "Repeat the new master password: ");
    const TWipeOnExit wipePassword(password);
    // Measured with CodePointCount instead of size(), so that a letter taking several bytes in
    // UTF-8 counts once. This check stands before ChangePassword, so a short password leaves the
    // vault as it was.
    if (CodePointCount(password) < MinMasterPasswordLength) {
        throw ECliError(TExitCode::ecError,
                        "The new password needs at least " + std::to_string(MinMasterPasswordLength) + " characters.");
    }
    // No Save follows, unlike in the commands on entries: ChangePassword is relied on to store the
    // change itself.
    session.Vault.ChangePassword(password);
    Message("The master password is changed.");
}

void ImportCommand(TSession& session)
{
    const std::string& file = session.Arguments.Positional[0];
    // The file is read and recognised before the password is asked for.
    TCsvTable table;
    // ECsvError is turned into ECliError here to add the file name and the exit code.
    try {
        table = ReadCsvFile(file);
    } catch (const ECsvError& error) {
        throw ECliError(TExitCode::ecError, file + ": " + error.what());
    }
    // An unknown layout ends the command, because the columns cannot be assigned by hand on the
    // command line.
    const TCsvLayout layout = RecognizeCsvLayout(table);
    if (layout == TCsvLayout::clUnknown) {
        throw ECliError(TExitCode::ecError,
                        "The columns of " + file +
                            " are not those of a known export (KeePassXC, Bitwarden, Chrome, Firefox, 1Password, "
                            "LastPass, KeePass 2). Import it in Keyhollow's window, where the columns can be chosen "
                            "by hand.");
    }
    OpenVault(session);
    // Planning is separate from adding: the plan sorts out what the vault already has, and
    // AddPlannedEntries then puts in the rest. The vault must be open by now, since the plan is
    // made against its entries.
    TImportPlan plan = PlanImport(session.Vault, EntriesFromLayout(table, layout, LocalDayCountNow()));
    // Copied before the plan is handed on, so the message does not depend on what
    // AddPlannedEntries leaves in it.
    const std::int32_t skipped = plan.Skipped;
    const std::int32_t added = AddPlannedEntries(session.Vault, plan);
    // If everything was already there, the vault file is not written again.
    if (added > 0) {
        session.Vault.Save();
    }
    Message("Imported " + std::to_string(added) + (added == 1 ? " entry" : " entries") + " from a " +
            std::string(CsvLayoutName(layout)) + " export; " + std::to_string(skipped) +
            (skipped == 1 ? " was" : " were") + " already in the vault.");
}

void ExportCommand(TSession& session)
{
    const std::string& file = session.Arguments.Positional[0];
    // Opened before the target is checked, because the vault's file name is taken from the opened
    // vault.
    OpenVault(session);
    const std::string& vaultFile = session.Vault.FileName();
    // Exporting onto either file would replace the encrypted vault or its copy with plain text, so
    // this must come before ExportCsvFile.
    if (SameFile(file, vaultFile) || SameFile(file, vaultFile + ".bak")) {
        throw ECliError(TExitCode::ecError, "Choose a different file than the vault and its .bak copy.");
    }
    ExportCsvFile(session.Vault, file);
    // Printed once the file has been written, since it warns about a file that now exists.
    Message(session.Output.Warn("Warning: " + file +
                                " holds every password of the vault in plain text. Delete it as soon as it is no "
                                "longer needed."));
    Message("Exported " + std::to_string(session.Vault.Count()) + " entries to " + file + ".");
}

// Analyses the whole vault once, then lists the entries that have a finding or no password. The
// totals at the end cover the entire report, so they can be larger than the list.
void HealthCommand(TSession& session)
{
    // Stays null without --breaches, and that null is what tells the analysis that there is no
    // list to check. The list object is created before the vault is opened, so an exception from
    // it comes before any password prompt.
    std::unique_ptr<TBreachList> breaches;
    if (session.Arguments.Has("breaches")) {
        breaches = std::make_unique<TBreachList>(session.Arguments.Get("breaches"));
    }
    OpenVault(session);
    const TVault& vault = session.Vault;
    const THealthReport report = AnalyzePasswordHealth(vault, LocalDayCountNow(), breaches.get());
    std::vector<std::int32_t> listed;
    for (const TEntryHealth& health : report.Entries) {
        // A missing password is tested on its own and counted apart from the findings, but such
        // entries are listed too.
        if (health.HasFinding() || health.NoPassword) {
            listed.push_back(health.Index);
        }
    }
    listed = TitleOrder(vault, listed);
    // Searches by Index, since position in the report is not assumed to equal position in the
    // vault. The result is used without a test for "not found", so it may be called only with
    // indexes taken from report.Entries, as those in `listed` are.
    const auto healthOf = [&](std::int32_t index) -> const TEntryHealth& {
        return *std::find_if(report.Entries.begin(), report.Entries.end(),
                             [&](const TEntryHealth& health) { return health.Index == index; });
    };

    if (session.Output.Json) {
        TSecretString json = "{\"entries\":[";
        for (std::size_t k = 0; k < listed.size(); ++k) {
            const TEntryHealth& health = healthOf(listed[k]);
            json += k == 0 ? "{\"title\":" : ",{\"title\":";
            AppendJsonString(json, vault.Entries(listed[k]).Title);
            json += ",\"noPassword\":";
            json += health.NoPassword ? "true" : "false";
            json += ",\"weak\":";
            json += health.Weak ? "true" : "false";
            json += ",\"reusedIn\":" + std::to_string(health.ReusedIn);
            json += ",\"old\":";
            json += health.Old ? "true" : "false";
            json += ",\"monthsSinceChange\":" + std::to_string(health.MonthsSinceChange);
            json += ",\"breached\":";
            json += health.Breached ? "true" : "false";
            json += ",\"breachCount\":" + std::to_string(health.BreachCount);
            json += ",\"labels\":[";
            // The same labels as in the table's FINDINGS column, so scripts and readers get the
            // same wording.
            const std::vector<std::string> labels = HealthLabels(health);
            for (std::size_t l = 0; l < labels.size(); ++l) {
                json += l == 0 ? "" : ",";
                AppendJsonString(json, labels[l]);
            }
            json += "]}";
        }
        // Counts every entry in the report, not just those listed above.
        json += "],\"entriesChecked\":" + std::to_string(report.Entries.size());
        json += ",\"withFindings\":" + std::to_string(report.WithFindings);
        json += ",\"withoutPassword\":" + std::to_string(report.WithoutPassword);
        json += ",\"breachesChecked\":";
        json += report.BreachesChecked ? "true" : "false";
        json += "}\n";
        session.Output.Data(json);
    } else {
        std::vector<std::vector<TSecretString>> rows;
        for (const std::int32_t index : listed) {
            std::string findings;
            for (const std::string& label : HealthLabels(healthOf(index))) {
                // Joins the labels with a comma between them: "a" and "b" become "a, b", and a
                // single label stays as it is.
                findings += findings.empty() ? label : ", " + label;
            }
            rows.push_back({vault.Entries(index).Title, TSecretString(findings)});
        }
        WriteTable(session.Output, {"TITLE", "FINDINGS"}, rows);
    }
    // A list that could not be searched is a warning and not a failure: the other findings have
    // been printed by then. As a message it goes to standard error, so the JSON on standard output
    // stays valid.
    if (!report.BreachError.empty()) {
        Message(session.Output.Warn("The breached-password list could not be searched: " + report.BreachError));
    }
    // Singular or plural follows the total, not the number of findings: "1 of 1 entry needs", but
    // "1 of 5 entries need".
    Message(std::to_string(report.WithFindings) + " of " + std::to_string(report.Entries.size()) +
            (report.Entries.size() == 1 ? " entry needs" : " entries need") + " attention" +
            (report.WithoutPassword > 0 ? "; " + std::to_string(report.WithoutPassword) + " without a password" : "") +
            (report.BreachesChecked ? "." : " (breached passwords not checked; see --breaches)."));
}
