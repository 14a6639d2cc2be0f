// The calls of one ISDN B channel, in the order added, and the call-list files (".dtl") that keep
// them from run to run: one line per call, "Channel <n>, <start>, <end>" and CR LF, each time as
// "%m\%d\%Y %H:%M:%S" in local time.
#pragma once

#include "Devstore/CallDetail.h"
#include "Devstore/UniqueListMember.h"

#include <string>
#include <vector>

class CCallList : public CUniqueListMember {
public:
    // Files of channel 1 and channel 2 of a basic-rate line, in the current folder.
    static constexpr const char* kChannel1File = "CallList1.dtl";
    static constexpr const char* kChannel2File = "CallList2.dtl";

    // Empty, channel number -1.
    explicit CCallList(CRouterData** root);
    // An empty list on the source's root, assigned from the source.
    CCallList(CCallList& source);
    // Deletes the calls; never writes a file.
    ~CCallList() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    // Reads "ChannelNumber" and empties the list; calls are kept in the call-list files.
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The list and its calls.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Channel number, then copies of the source's calls, then identity and root. The file the
    // source was read from is not taken over.
    virtual CCallList& operator=(CCallList& source);
    virtual int operator==(CCallList& other);

    HRESULT GetNumberOfCalls(int* count);
    // The call itself (still owned by the list); E_FAIL outside 0..count-1.
    HRESULT GetCall(int index, CCallDetail** call);
    HRESULT GetCallByID(long id, CCallDetail** call);
    // Appends a running call of this list's channel number, started now. With notify, sends
    // MT_DATA_CALL_LIST_CALL_ADDED with the new call as parameter. out may be null.
    HRESULT AddCall(CCallDetail** out, int notify);
    HRESULT ClearList();
    HRESULT GetChannelNumber(int* channel);
    HRESULT SetChannelNumber(int channel);

    // Writes every call to the file (replaced whole, never half-written); a running call gets the
    // current time as its end. E_INVALIDARG for null, E_FAIL when it cannot be written or a call
    // has a time outside the file's years 1970 to 9999 (local time); the old file then stays.
    HRESULT SaveCallList(const char* name);
    // Reads the file into a new list that replaces this one only when every line parsed; a file
    // that cannot be opened or is damaged answers E_FAIL and leaves the list as it was. Date-time
    // fields may roll over (month 13, hour 24), but not out of the years 1970 to 9999. A last
    // line without CR LF is not read. A list read, or asked to read a file that does not exist
    // yet, remembers that file as its own (GetCallListFile).
    HRESULT ReadCallList(const char* name);
    // The full name of the file this list was read from: S_OK, or S_FALSE (empty) when none.
    HRESULT GetCallListFile(std::string* path);

private:
    void DeleteCalls(std::vector<CCallDetail*>& calls);
    // Sends msg with param and this list's root group.
    void Notify(unsigned int msg, CCallDetail* param);

    std::vector<CCallDetail*> m_calls;
    int m_nChannel = -1;
    std::string m_strFile;
};
