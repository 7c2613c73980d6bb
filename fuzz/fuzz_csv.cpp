// Fuzzes the CSV import: any input must read or raise ECsvError, never crash. Whatever reads is
// imported by its layout (when known) and by a mapping of its first columns; the entries of the
// mapping are exported and read back, and must come back the same (a category is compared only
// when it has no "/" and is not "Root", the two things a group path cannot carry).
#include "Interchange.h"

#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TCsvTable table;
    try {
        table = ReadCsv(text);
    } catch (const ECsvError& error) {
        Check(error.Line() >= 1);
        return 0;
    }
    constexpr double ImportTime = 45000.5;
    const TCsvLayout layout = RecognizeCsvLayout(table);
    if (layout != TCsvLayout::clUnknown) {
        EntriesFromLayout(table, layout, ImportTime);
    }

    TCsvMapping mapping;
    mapping.FirstRowIsHeader = false;
    for (std::int32_t column = 0; column < 6; ++column) {
        mapping.Columns[static_cast<std::size_t>(column)] = column;
    }
    TVault vault;
    for (auto& entry : EntriesFromMapping(table, mapping, ImportTime)) {
        vault.AddEntry(std::move(entry));
    }
    const TCsvTable exported = ReadCsv(CsvExportText(vault));
    Check(RecognizeCsvLayout(exported) == TCsvLayout::clKeePassXC);
    const TImportedEntries back = EntriesFromLayout(exported, TCsvLayout::clKeePassXC, 1.0);
    Check(back.size() == static_cast<std::size_t>(vault.Count()));
    for (std::size_t i = 0; i < back.size(); ++i) {
        const TVaultEntry& before = vault.Entries(static_cast<std::int32_t>(i));
        const TVaultEntry& after = *back[i];
        Check(after.Title == before.Title && after.Username == before.Username && after.Password == before.Password &&
              after.Url == before.Url && after.Notes == before.Notes && after.Modified == before.Modified);
        const std::string_view category = before.Category;
        if (category.find('/') == std::string_view::npos && category != "Root") {
            Check(after.Category == before.Category);
        }
    }
    Check(PlanImport(vault, EntriesFromLayout(exported, TCsvLayout::clKeePassXC, 1.0)).Entries.empty());
    return 0;
}
