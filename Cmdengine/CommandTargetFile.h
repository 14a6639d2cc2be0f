// Writes the command stream into a router configuration file (".qorv").
//
// The file is built beside its final name with owner-only permissions and put in place by
// Disconnect alone, so an earlier file is never replaced by a text that was not made whole: a text
// left open by a new Connect or by destruction is dropped, as is one whose maker gave up (Abandon).
// After a failed write the new file is incomplete: later sends fail and it is never put in place.
#pragma once

#include "Cmdengine/CommandTarget.h"

#include <string>

class CCommandTargetFile : public CCommandTarget {
public:
    CCommandTargetFile();
    ~CCommandTargetFile() override;

    HRESULT SetFilename(const char* name);

    // Both forms ignore their arguments and start a new, empty file (a text still open is dropped).
    HRESULT Connect(int port) override;
    HRESULT Connect(const char* address, int port) override;
    // Puts the file in place: S_OK (also with no file open), or E_FAIL when a write failed or the
    // file could not be completed; the earlier file then stays as it was.
    HRESULT Disconnect() override;
    // Writes the command's bytes unchanged; the reply becomes the empty text. E_FAIL when the
    // write, or an earlier one to this file, failed; what CheckSendable refuses is not written.
    HRESULT Send(const char* command, char* reply, DWORD replySize) override;
    HRESULT IsConnected() override;
    // The text could not be made whole: it is dropped and the earlier file stays as it was. S_OK
    // (also with no file open).
    HRESULT Abandon();
    HRESULT GetDeviceType(DWORD* type) override;
    using CCommandTarget::UseDebugFile;
    HRESULT UseDebugFile(int on) override;

private:
    HRESULT Open();
    // Closes the open text; place: put it under the final name when every write succeeded.
    HRESULT Finish(bool place);

    CString m_fileName;
    int m_fd = -1;
    std::string m_tempPath;  // where the open file is written
    std::string m_finalPath; // where Disconnect puts it
    int m_debug = 0;
    bool m_writeFailed = false;
};

// Tells a file target that the text it is writing could not be made whole (Abandon); nothing for
// any other target.
void AbandonFileText(CCommandTarget* target);
