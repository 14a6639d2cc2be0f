// Which wizard pages are passed over ("skipped") and which the user went through forward
// ("visited"), and the configuration file in which skip settings are looked up. Section
// "Skipped Dialogs" holds one integer key per skip name.
#pragma once

#include "Devstore/UniqueListMember.h"

#include <memory>
#include <string>
#include <vector>

class CSkippedDialogs : public CUniqueListMember {
public:
    // Longest name that GetDialogSkippedByIndex hands out, with its terminator.
    static constexpr unsigned long kNameSize = 64;

    // Opens its file accessor on the root's default configuration file.
    explicit CSkippedDialogs(CRouterData** root);
    // Entries and file accessor of the source.
    CSkippedDialogs(CSkippedDialogs& source);
    ~CSkippedDialogs() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    using CUniqueListMember::SaveConfigFile;
    using CUniqueListMember::ReadConfigFile;
    // Entry by entry: name and skipped flag of the source, visited flags kept; the target ends
    // with the source's number of entries.
    virtual CSkippedDialogs& operator=(CSkippedDialogs& source);
    // Same identity, count, names and skipped flags (visited flags not compared).
    virtual int operator==(CSkippedDialogs& other);
    // Writes the skipped flag of every visited entry.
    virtual long SaveConfigFile(CIniFile& file);
    // Points the accessor at file and refreshes the skipped flags of the known names.
    virtual long ReadConfigFile(CIniFile& file, CFG_TYPE& type);

    // A name without entry is read from the file (and recorded).
    HRESULT GetDialogSkipped(const char* name, int* skipped);
    HRESULT SetDialogSkipped(const char* name, int skipped);
    HRESULT SetSkippableStateVisited(char* name, int visited);
    HRESULT GetDialogSkippableFromConfigFile(const char* name, int* skipped);
    HRESULT GetNumberOfSkippedDialogs(int* count);
    // name must hold kNameSize characters; the name is cut to fit. E_INVALIDARG out of range.
    HRESULT GetDialogSkippedByIndex(char* name, int* skipped, int index);
    HRESULT SetDialogSkippedByIndex(const char* name, int skipped, int index);
    HRESULT ClearSkipableDlgArray();
    // Visited flag of the entry with that name (E_INVALIDARG when none).
    HRESULT GetDialogVisited(const char* name, int* visited);

private:
    struct Entry {
        std::string name;
        int skipped = 0;
        int visited = 0;
    };

    Entry* Find(const std::string& name);
    int ReadFromFile(const std::string& name);

    std::vector<Entry> m_entries;
    std::unique_ptr<CIniFile> m_pFile;
};
