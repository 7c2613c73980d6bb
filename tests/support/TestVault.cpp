/*
 * Fills a new TVault from plain entry specs and saves it through the store's own code.
 */
#include "TestVault.h"

#include "store/VaultStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

void WriteTestVault(const QString& fileName, const std::vector<TEntrySpec>& specs, std::string_view password)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    TVault vault;
    // Set ahead of CreateNew, so the count is in place when the new vault is made.
    vault.SetNewKeyIterations(MinIterations);
    vault.CreateNew(fileName.toStdString(), password);
    for (const TEntrySpec& spec : specs) {
        auto entry = std::make_unique<TVaultEntry>();
        entry->Title = spec.Title;
        entry->Username = spec.Username;
        entry->Password = spec.Password;
        entry->Url = spec.Url;
        entry->Category = spec.Category;
        entry->Notes = spec.Notes;
        entry->Modified = spec.Modified;
        entry->Otp = spec.Otp;
        vault.AddEntry(std::move(entry));
    }
    vault.Save();
    // The result is ignored: remove just returns false when there is no such file.
    QFile::remove(fileName + ".bak");
}
