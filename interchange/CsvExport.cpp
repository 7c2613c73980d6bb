// Export: the vault as CSV in the KeePassXC layout, in a file only its owner may read.
#include "Interchange.h"

#include "FileIO.h"
#include "InterchangeDetail.h"
#include "store/TextRules.h"

namespace {

// The names and their order must agree with the AppendQuoted calls in CsvExportText and with the
// KeePassXC row of LayoutHeaders, or the program would not recognise its own export.
constexpr std::string_view HeaderRow =
    R"("Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")"
    "\r\n";

// Copies the field in runs, each ending with a quote, and adds the second quote after it: a"b
// becomes "a""b". Every field is quoted, so commas and line breaks inside need no care.
void AppendQuoted(TSecretString& out, std::string_view field, bool last = false)
{
    out.push_back('"');
    std::size_t runStart = 0;
    for (std::size_t quote = field.find('"'); quote != std::string_view::npos; quote = field.find('"', quote + 1)) {
        out.append(field.data() + runStart, quote + 1 - runStart);
        out.push_back('"');  // a quote inside a field is doubled
        runStart = quote + 1;
    }
    out.append(field.data() + runStart, field.size() - runStart);
    out.append(last ? "\"\r\n" : "\",");
}

}  // namespace

TSecretString CsvExportText(const TVault& vault)
{
    std::size_t estimate = HeaderRow.size();
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        const TVaultEntry& entry = vault.Entries(i);
        // The factor 2 allows for fields made up of quotes alone, the 80 for the separators and
        // short columns.
        estimate += 80 + 2 * (entry.Title.size() + entry.Username.size() + entry.Password.size() + entry.Url.size() +
                              entry.Category.size() + entry.Notes.size());
    }
    TSecretString out;
    out.reserve(estimate);
    out.append(HeaderRow);
    TSecretString group;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        const TVaultEntry& entry = vault.Entries(i);
        const std::string_view category = TrimControlAndSpace(entry.Category);
        // LastGroup undoes this on import: "Work" goes out as "Root/Work" and comes back as
        // "Work", while a bare "Root" comes back as no category.
        group.assign("Root");
        if (!category.empty()) {
            group.push_back('/');
            group.append(category);
        }
        AppendQuoted(out, group);
        AppendQuoted(out, entry.Title);
        AppendQuoted(out, entry.Username);
        AppendQuoted(out, entry.Password);
        AppendQuoted(out, entry.Url);
        AppendQuoted(out, entry.Notes);
        AppendQuoted(out, entry.Otp);
        AppendQuoted(out, {});  // Icon: the numbers of that program's icons, none of ours
        AppendQuoted(out, FormatModified(entry.Modified));
        AppendQuoted(out, {}, true);  // Created: not recorded here
    }
    WipeString(group);
    return out;
}

void ExportCsvFile(const TVault& vault, const std::string& path)
{
    // The text is complete before the file is touched, so a failure while building it leaves an
    // existing file as it was.
    const TSecretString text = CsvExportText(vault);
    WritePrivateFileReplacing(path, AsBytes(text));
}
