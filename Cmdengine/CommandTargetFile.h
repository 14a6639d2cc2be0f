// Writes the command stream into a router configuration file (".qorv").
//
// The file is built beside its final name with owner-only permissions and put in place by
// Disconnect (or destruction), so an earlier file is never left half-written.
#pragma once

#include "Cmdengine/CommandTarget.h"

#include <string>

class CCommandTargetFile : public CCommandTarget {
public:
    CCommandTargetFile();
    ~CCommandTargetFile() override;

    HRESULT SetFilename(const char* name);

    // Both forms ignore their arguments and start a new, empty file.
    HRESULT Connect(int port) override;
    HRESULT Connect(const char* address, int port) override;
    HRESULT Disconnect() override;
    // Writes the command's bytes unchanged; the reply becomes the empty text.
    HRESULT Send(const char* command, char* reply, DWORD replySize) override;
    HRESULT IsConnected() override;
    HRESULT GetDeviceType(DWORD* type) override;
    using CCommandTarget::UseDebugFile;
    HRESULT UseDebugFile(int on) override;

private:
    HRESULT Open();
    HRESULT Finish();

    CString m_fileName;
    int m_fd = -1;
    std::string m_tempPath;  // where the open file is written
    std::string m_finalPath; // where Disconnect puts it
    int m_debug = 0;
};
