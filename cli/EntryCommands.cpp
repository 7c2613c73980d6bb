// The commands on entries: ls, show, add, edit, rm, totp and categories.
#include "CliCommands.h"

#include "OtpUri.h"
#include "store/TextRules.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>

#include <unistd.h>

namespace {

// The field --field names, or nullptr for "modified" (not a text field).
const TSecretString* NamedField(const TVaultEntry& entry, const std::string& name)
{
    // Each name is paired with a pointer to a member of TVaultEntry, so a new text field needs
    // just one more row. "url" and "website" both lead to Url.
    struct TNamedField {
        const char* Name;
        TSecretString TVaultEntry::*Field;
    };
    static const TNamedField fields[] = {
        {"title", &TVaultEntry::Title}, {"username", &TVaultEntry::Username}, {"password", &TVaultEntry::Password},
        {"url", &TVaultEntry::Url},     {"website", &TVaultEntry::Url},       {"category", &TVaultEntry::Category},
        {"notes", &TVaultEntry::Notes}, {"otp", &TVaultEntry::Otp},
    };
    for (const TNamedField& field : fields) {
        if (name == field.Name) {
            return &(entry.*field.Field);
        }
    }
    // nullptr is a valid answer here and does not mean "not found": the caller must then format
    // Modified itself.
    if (name == "modified") {
        return nullptr;
    }
    // No return follows, so this relies on UsageError not coming back.
    UsageError("Unknown field '" + std::string(TerminalSafe(name)) +
               "': use title, username, password, url, category, notes, otp or modified.");
}

// "title", "username", "url" and "category" as JSON members: what ls lists and show begins with.
void AppendListedFields(TSecretString& json, const TVaultEntry& entry)
{
    // The fragment has no braces and no comma at either end. Callers put "{" before it and may go
    // on with ",\"notes\":" or close it at once. AppendJsonString supplies the quotes around each
    // value.
    json += "\"title\":";
    AppendJsonString(json, entry.Title);
    json += ",\"username\":";
    AppendJsonString(json, entry.Username);
    json += ",\"url\":";
    AppendJsonString(json, entry.Url);
    json += ",\"category\":";
    AppendJsonString(json, entry.Category);
}

// Titles are compared without regard to ASCII case, so "Mail" collides with "MAIL". `except` is
// matched by address, not by content: it must point at the entry inside the vault, not at a copy.
// With nullptr no entry is left out.
bool TitleTaken(const TVault& vault, std::string_view title, const TVaultEntry* except)
{
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        if (&vault.Entries(i) != except && SameAsciiNoCase(vault.Entries(i).Title, title)) {
            return true;
        }
    }
    return false;
}

// Called before OpenVault by add and edit, so that contradictory options are reported before the
// vault is opened.
void CheckPasswordOptions(const TArguments& arguments)
{
    if (arguments.Has("password") && arguments.Has("generate")) {
        UsageError("Give either --password or --generate, not both.");
    }
    if (arguments.Has("no-symbols") && !arguments.Has("generate")) {
        UsageError("--no-symbols goes with --generate.");
    }
    // The number itself is dropped; the call is made for its checking of the value.
    // NewEntryPassword reads the same option with the same limits later, so the two calls must be
    // kept alike.
    NumberOption(arguments, "generate", DefaultGeneratedLength, GeneratorMinLength, GeneratorMaxLength);
}

// The new password that --password or --generate asks for; false when neither is given.
bool NewEntryPassword(TSession& session, TSecretString& password)
{
    const TArguments& arguments = session.Arguments;
    // CheckPasswordOptions has already refused both options together, so the order of the two
    // tests does not decide anything.
    if (arguments.Has("generate")) {
        password = GeneratePassword(
            NumberOption(arguments, "generate", DefaultGeneratedLength, GeneratorMinLength, GeneratorMaxLength),
            !arguments.Has("no-symbols"));
        return true;
    }
    if (arguments.Has("password")) {
        // ReadNew throws when the two typed passwords differ. Both callers come here before Save,
        // so the vault file is not written in that case.
        password = session.Passwords.ReadNew("Password for the entry: ", "Repeat the password: ");
        return true;
    }
    return false;
}

// Sets the text fields the options give; returns true when one was given.
bool ApplyFieldOptions(const TArguments& arguments, TVaultEntry& entry)
{
    bool changed = false;
    // An option that is absent leaves its field alone, while one given with an empty value clears
    // it. The title is not taken here, because add and edit must first check it for being empty or
    // already used.
    const auto take = [&](const char* name, TSecretString& field, bool trim) {
        if (arguments.Has(name)) {
            const std::string_view value = arguments.Get(name);
            field = trim ? TrimControlAndSpace(value) : value;
            changed = true;
        }
    };
    take("username", entry.Username, true);
    take("url", entry.Url, true);
    take("category", entry.Category, true);
    // Notes are stored untrimmed, so that indentation and line breaks at either end survive.
    take("notes", entry.Notes, false);
    return changed;
}

}  // namespace

// Collects the indexes of the matching entries, puts them in title order and only then builds the
// output, so JSON and table share the same selection and order. With both a search text and
// --category an entry has to satisfy both.
void ListEntries(TSession& session)
{
    OpenVault(session);
    const TVault& vault = session.Vault;
    const TArguments& arguments = session.Arguments;
    const TSecretString search = arguments.Positional.empty() ? TSecretString() : AsciiLowered(arguments.Positional[0]);
    std::vector<std::int32_t> shown;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        const TVaultEntry& entry = vault.Entries(i);
        // The whole category has to match, apart from ASCII case and surrounding blanks; part of a
        // name is not enough. An empty --category selects the entries whose category is blank.
        if (arguments.Has("category") &&
            !SameAsciiNoCase(TrimControlAndSpace(entry.Category), TrimControlAndSpace(arguments.Get("category")))) {
            continue;
        }
        // A hit in one of the five fields is enough. Password and Otp are left out of the search,
        // so a listing does not reveal that a secret contains the text.
        if (!search.empty() && !ContainsIgnoringAsciiCase(entry.Title, search) &&
            !ContainsIgnoringAsciiCase(entry.Username, search) && !ContainsIgnoringAsciiCase(entry.Url, search) &&
            !ContainsIgnoringAsciiCase(entry.Category, search) && !ContainsIgnoringAsciiCase(entry.Notes, search)) {
            continue;
        }
        shown.push_back(i);
    }
    shown = TitleOrder(vault, shown);

    if (session.Output.Json) {
        TSecretString json = "[";
        for (std::size_t k = 0; k < shown.size(); ++k) {
            // The comma goes before each object but the first: two entries give [{...},{...}] and
            // none gives [].
            json += k == 0 ? "{" : ",{";
            AppendListedFields(json, vault.Entries(shown[k]));
            json += "}";
        }
        json += "]\n";
        session.Output.Data(json);
        return;
    }
    std::vector<std::vector<TSecretString>> rows;
    for (const std::int32_t index : shown) {
        const TVaultEntry& entry = vault.Entries(index);
        rows.push_back({entry.Title, entry.Username, entry.Category});
    }
    WriteTable(session.Output, {"TITLE", "USERNAME", "CATEGORY"}, rows);
}

// Works in two ways: with --field it prints that single value, password included; without it, a
// summary that says whether a password and a one-time code exist but does not print them.
void ShowEntry(TSession& session)
{
    const TArguments& arguments = session.Arguments;
    if (arguments.Has("field")) {
        NamedField(TVaultEntry(), arguments.Get("field"));  // an unknown name fails before the password is asked
    }
    OpenVault(session);
    const TVaultEntry& entry = session.Vault.Entries(FindOneEntry(session.Vault, arguments.Positional[0]));
    const TOutput& output = session.Output;

    if (arguments.Has("field")) {
        const std::string& name = arguments.Get("field");
        // A null pointer can mean just "modified" here, since NamedField reports unknown names
        // instead of returning.
        const TSecretString* field = NamedField(entry, name);
        TSecretString value = field != nullptr ? *field : TSecretString(FormatModified(entry.Modified, true));
        const TWipeOnExit wipeValue(value);
        TSecretString text;
        // The guard is set up while text is still empty, so the string is also wiped if building
        // it throws.
        const TWipeOnExit wipeText(text);
        if (output.Json) {
            text = "{";
            AppendJsonString(text, name);
            text += ":";
            AppendJsonString(text, value);
            text += "}";
        } else {
            // Exactly the field into a pipe or a file; on a terminal without control characters.
            text = output.Terminal ? TerminalSafe(value, true) : value;
        }
        text += '\n';
        output.Data(text);
        return;
    }

    // An empty result means there is no date to show: JSON then carries null, without quotes, and
    // the text form leaves the line out.
    const std::string modified = FormatModified(entry.Modified, output.Json);
    if (output.Json) {
        TSecretString json = "{";
        AppendListedFields(json, entry);
        json += ",\"notes\":";
        AppendJsonString(json, entry.Notes);
        json += ",\"modified\":";
        if (modified.empty()) {
            json += "null";
        } else {
            AppendJsonString(json, modified);
        }
        json += ",\"hasPassword\":";
        // Password and code appear as true or false, and the history as a count, so this output
        // can be kept without holding those secrets.
        json += entry.Password.empty() ? "false" : "true";
        json += ",\"hasOneTimeCode\":";
        json += entry.Otp.empty() ? "false" : "true";
        json += ",\"passwordHistory\":" + std::to_string(entry.History.size());
        json += "}\n";
        output.Data(json);
        return;
    }
    TSecretString text;
    // Values pass through TerminalSafe, so that control characters stored in an entry do not reach
    // the terminal. The labels are padded by hand to line up the values.
    const auto line = [&](const char* label, std::string_view value) {
        text += output.Bold(label);
        text += TerminalSafe(value);
        text += '\n';
    };
    line("Title:     ", entry.Title);
    line("Username:  ", entry.Username);
    line("Password:  ", entry.Password.empty() ? "(none)" : "(hidden; --field password prints it)");
    line("Website:   ", entry.Url);
    line("Category:  ", entry.Category);
    if (!entry.Otp.empty()) {
        line("One-time code: ", "yes (totp prints it)");
    }
    if (!modified.empty()) {
        line("Modified:  ", modified);
    }
    if (!entry.Notes.empty()) {
        text += output.Bold("Notes:");
        text += '\n';
        // The second argument keeps line breaks, which the loop below needs for splitting. `rest`
        // is a view into `notes`, so `notes` must outlive the loop.
        const TSecretString notes = TerminalSafe(entry.Notes, true);
        std::string_view rest = notes;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            text += "  ";
            text += rest.substr(0, end);
            text += '\n';
            // Without a further line break the whole remainder was printed and is dropped, which
            // ends the loop; otherwise the break goes too. "a\nb" becomes two indented lines, and
            // "a\n" gives one, with no blank line after it.
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }
    output.Data(text);
}

void AddEntry(TSession& session)
{
    const TArguments& arguments = session.Arguments;
    CheckPasswordOptions(arguments);
    // This is a view into the argument, not a copy; the session's arguments must stay unchanged
    // until the last message.
    const std::string_view title = TrimControlAndSpace(arguments.Positional[0]);
    if (title.empty()) {
        UsageError("The title must not be empty.");
    }
    OpenVault(session);
    if (TitleTaken(session.Vault, title, nullptr)) {
        throw ECliError(TExitCode::ecError, "An entry titled \"" + std::string(TerminalSafe(title)) +
                                                "\" already exists; change it with edit.");
    }
    // The entry is completed outside the vault. If reading the password throws, the vault has not
    // been touched, not even in memory.
    auto entry = std::make_unique<TVaultEntry>();
    entry->Title = title;
    ApplyFieldOptions(arguments, *entry);
    NewEntryPassword(session, entry->Password);
    entry->Modified = LocalDayCountNow();
    // Noted before the move below, after which `entry` is null and can no longer be asked.
    const bool withoutPassword = entry->Password.empty();
    session.Vault.AddEntry(std::move(entry));
    // AddEntry alone does not finish the job; the success message must stay behind Save, so that
    // it is not printed when Save throws.
    session.Vault.Save();
    Message("Added \"" + std::string(TerminalSafe(title)) + "\"" +
            (withoutPassword ? " without a password (--password or --generate gives it one)." : "."));
}

void EditEntry(TSession& session)
{
    const TArguments& arguments = session.Arguments;
    CheckPasswordOptions(arguments);
    // --no-symbols is missing on purpose: it changes nothing by itself, and without --generate
    // CheckPasswordOptions has refused it already.
    static const char* const Changing[] = {"title", "username", "url", "category", "notes", "password", "generate"};
    if (std::none_of(std::begin(Changing), std::end(Changing), [&](const char* name) { return arguments.Has(name); })) {
        UsageError(
            "Nothing to change: give --title, --username, --url, --category, --notes, --password or --generate.");
    }
    // Trimmed before the test below, so a title of nothing but blanks is refused like an empty
    // one. Without --title the view is empty and is not used.
    const std::string_view newTitle = arguments.Has("title") ? TrimControlAndSpace(arguments.Get("title")) : "";
    if (arguments.Has("title") && newTitle.empty()) {
        UsageError("The title must not be empty.");
    }
    OpenVault(session);
    // A reference into the vault, so the assignments below change the entry in place. If a later
    // step throws, such as two passwords that differ, Save is not reached.
    TVaultEntry& entry = session.Vault.Entries(FindOneEntry(session.Vault, arguments.Positional[0]));
    if (arguments.Has("title")) {
        // Passing the entry itself lets a title change in case alone, from "mail" to "Mail",
        // without colliding with its own old title.
        if (TitleTaken(session.Vault, newTitle, &entry)) {
            throw ECliError(TExitCode::ecError,
                            "An entry titled \"" + std::string(TerminalSafe(newTitle)) + "\" already exists.");
        }
        entry.Title = newTitle;
    }
    ApplyFieldOptions(arguments, entry);
    // Taken once, so that the password history and Modified carry the same time even if typing the
    // password takes a while.
    const double now = LocalDayCountNow();
    TSecretString password;
    const TWipeOnExit wipePassword(password);
    if (NewEntryPassword(session, password)) {
        // The old password is copied before it is overwritten, because RecordPasswordChange needs
        // it after the new one is in place.
        TSecretString previous = entry.Password;
        const TWipeOnExit wipePrevious(previous);
        entry.Password = password;
        RecordPasswordChange(entry, previous, now);
    }
    // Set on each edit that gets this far, even if the given values equal the old ones.
    entry.Modified = now;
    session.Vault.Save();
    Message("Changed \"" + std::string(TerminalSafe(entry.Title)) + "\".");
}

void RemoveEntry(TSession& session)
{
    const TArguments& arguments = session.Arguments;
    // Tested before the vault is opened. The question is answered on standard input, so without a
    // terminal there is no one to confirm.
    if (!arguments.Has("yes") && !IsTerminal(STDIN_FILENO)) {
        UsageError("rm asks before it removes; without a terminal give --yes.");
    }
    OpenVault(session);
    TVaultEntry& entry = session.Vault.Entries(FindOneEntry(session.Vault, arguments.Positional[0]));
    // A copy, because the last message needs the title after DeleteEntry, when `entry` must no
    // longer be used.
    const std::string title(TerminalSafe(entry.Title));
    // With --yes the question is skipped altogether. A "no" returns normally and without saving,
    // so it is not reported as an error.
    if (!arguments.Has("yes") && !AskYesNo("Remove \"" + title + "\"? [y/N] ")) {
        Message("Nothing was removed.");
        return;
    }
    session.Vault.DeleteEntry(&entry);
    session.Vault.Save();
    Message("Removed \"" + title + "\".");
}

void OneTimeCode(TSession& session)
{
    OpenVault(session);
    const TVaultEntry& entry = session.Vault.Entries(FindOneEntry(session.Vault, session.Arguments.Positional[0]));
    if (entry.Otp.empty()) {
        throw ECliError(TExitCode::ecError, "\"" + std::string(TerminalSafe(entry.Title)) + "\" has no one-time code.");
    }
    const TOtpParameters parameters = ParseOtpUri(entry.Otp);
    // Seconds since the Unix epoch, read once: the code and the remaining time then belong to the
    // same period. Reading the clock twice could straddle a change of code.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    TSecretString code = OtpCodeAt(parameters, now);
    const TWipeOnExit wipeCode(code);
    code += '\n';
    session.Output.Data(code);
    // The remaining time is for a person watching. When standard error goes to a file or a pipe,
    // the message is left out.
    if (IsTerminal(STDERR_FILENO)) {
        Message("Valid for " + std::to_string(OtpSecondsLeft(parameters, now)) + " more seconds.");
    }
}

void ListCategories(TSession& session)
{
    OpenVault(session);
    std::vector<TCategoryCount> categories;
    std::int32_t uncategorized = 0;
    session.Vault.CountCategories(categories, uncategorized);
    if (session.Output.Json) {
        TSecretString json = "[";
        for (std::size_t k = 0; k < categories.size(); ++k) {
            json += k == 0 ? "{\"name\":" : ",{\"name\":";
            AppendJsonString(json, categories[k].Name);
            json += ",\"count\":" + std::to_string(categories[k].Count) + "}";
        }
        json += "]\n";
        session.Output.Data(json);
        // The names came from the vault as copies of their own, so they are wiped once the JSON
        // has been written.
        for (TCategoryCount& category : categories) {
            WipeString(category.Name);
        }
        return;
    }
    std::vector<std::vector<TSecretString>> rows;
    for (TCategoryCount& category : categories) {
        // The row takes its copy first and the source is wiped afterwards; the other way round the
        // table would lose the names.
        rows.push_back({category.Name, TSecretString(std::to_string(category.Count))});
        WipeString(category.Name);
    }
    WriteTable(session.Output, {"CATEGORY", "ENTRIES"}, rows);
}
