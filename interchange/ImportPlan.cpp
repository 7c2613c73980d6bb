// The import plan: the entries of a file that the vault does not hold yet, found by hashing.
#include "Interchange.h"

#include "DuplicateIndex.h"
#include "InterchangeDetail.h"

#include <algorithm>

TImportPlan PlanImport(const TVault& vault, TImportedEntries entries)
{
    TDuplicateIndex present;
    present.Reserve(static_cast<std::size_t>(vault.Count()) + entries.size());
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        present.Insert(vault.Entries(i));
    }
    TImportPlan plan;
    plan.Entries.reserve(entries.size());
    for (auto& entry : entries) {
        // An entry the vault or an earlier row holds is released here, which wipes it.
        if (present.Insert(*entry)) {
            plan.Entries.push_back(std::move(entry));
        } else {
            ++plan.Skipped;
        }
    }
    return plan;
}

std::int32_t AddPlannedEntries(TVault& vault, TImportPlan& plan)
{
    if (!vault.IsOpen()) {
        throw EVaultError("No vault is open.");
    }
    std::int32_t added = 0;
    for (auto& entry : plan.Entries) {
        vault.AddEntry(std::move(entry));
        ++added;
    }
    plan.Entries.clear();
    return added;
}

TImportPreviewRow::~TImportPreviewRow()
{
    WipeWholeString(Title);
    WipeWholeString(Username);
    WipeWholeString(Website);
    WipeWholeString(Category);
}

std::vector<TImportPreviewRow> ImportPreview(const TImportedEntries& entries, std::size_t maxRows)
{
    std::vector<TImportPreviewRow> rows;
    // Reserved once: growing would move short texts and leave their bytes behind.
    rows.reserve(std::min(maxRows, entries.size()));
    for (std::size_t i = 0; i < rows.capacity() && i < entries.size(); ++i) {
        TImportPreviewRow& row = rows.emplace_back();
        row.Title = entries[i]->Title;
        row.Username = entries[i]->Username;
        row.Website = entries[i]->Url;
        row.Category = entries[i]->Category;
    }
    return rows;
}
