// How the PC reaches the router and what is known of the session: desired and current
// connection type and address, login names and passwords, ports, and session flags.
#pragma once

#include "Devstore/ModelTypes.h"
#include "Devstore/UniqueListMember.h"
#include "Platform/Bstr.h"
#include "Platform/CString.h"

#include <atomic>
#include <string>

class CInterface;

class CCurrentConnection : public CUniqueListMember {
public:
    explicit CCurrentConnection(CRouterData** root);
    // Ports, setup-and-test flag and connected interface, then the typed assignment.
    CCurrentConnection(CCurrentConnection& source);
    ~CCurrentConnection() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CUniqueListMember::operator=;
    using CUniqueListMember::operator==;
    using CUniqueListMember::SaveConfigFile;
    using CUniqueListMember::ReadConfigFile;
    // Names, passwords, addresses and both connection types through the setters, then identity.
    virtual CCurrentConnection& operator=(CCurrentConnection& source);
    virtual int operator==(CCurrentConnection& other);
    // "ConnectionType" of "PC to Router Connection" (a file connection written as telnet), then
    // "UniqueID" of "CurrentConnection".
    virtual long SaveConfigFile(CIniFile& file);
    // "ConnectionType" only from a file with the wizard-template layer.
    virtual long ReadConfigFile(CIniFile& file, CFG_TYPE& type);

    virtual HRESULT get_UserName(BSTR* out);
    virtual HRESULT set_UserName(BSTR value);
    virtual HRESULT get_Password(BSTR* out);
    virtual HRESULT set_Password(BSTR value);
    virtual HRESULT get_EnablePassword(BSTR* out);
    virtual HRESULT set_EnablePassword(BSTR value);
    virtual HRESULT get_COMPortNumber(int* out);
    // Below 1 stores -1 (scan the ports).
    virtual HRESULT set_COMPortNumber(int value);
    virtual HRESULT get_TelnetPortNumber(int* out);
    // Below 1 stores 23.
    virtual HRESULT set_TelnetPortNumber(int value);
    virtual HRESULT get_DesiredIPAddress(BSTR* out);
    virtual HRESULT set_DesiredIPAddress(BSTR value);

    // Plain flags, no lock and no message.
    HRESULT GetEraseConfig(int* value);
    HRESULT SetEraseConfig(int value);
    HRESULT GetTrellanRouter(int* value);
    HRESULT SetTrellanRouter(int value);
    // 0 whenever the current type is "not connected" (and then stays 0).
    HRESULT GetLoggedIn(int* value);
    HRESULT SetLoggedIn(int value);
    HRESULT GetSetupAndTestComplete(int* value);
    HRESULT SetSetupAndTestComplete(int value);

    HRESULT GetUserNameA(char* buffer, unsigned long size);
    HRESULT GetUserName(char* buffer, unsigned long size) { return GetUserNameA(buffer, size); }
    HRESULT SetUserName(const char* text);
    HRESULT GetPassword(char* buffer, unsigned long size);
    HRESULT SetPassword(const char* text);
    HRESULT GetEnablePassword(char* buffer, unsigned long size);
    HRESULT SetEnablePassword(const char* text);
    HRESULT GetDesiredIPAddress(char* buffer, unsigned long size);
    HRESULT SetDesiredIPAddress(const char* text);
    HRESULT BlankDesiredIPAddress();
    HRESULT GetCurrentIPAddress(char* buffer, unsigned long size);
    HRESULT SetCurrentIPAddress(const char* text);
    HRESULT GetQorvConfigFilename(CString& name);
    HRESULT SetQorvConfigGilename(const char* name);
    HRESULT GetDesiredConnectionType(CONNECTION_C_TYPE* type);
    HRESULT SetDesiredConnectionType(CONNECTION_C_TYPE type);
    HRESULT GetCurrentConnectionType(CONNECTION_C_TYPE* type);
    HRESULT SetCurrentConnectionType(CONNECTION_C_TYPE type);
    // Looked up by identity in the root: E_UNEXPECTED when no interface has it.
    HRESULT GetConnectedInterface(CInterface** out);
    HRESULT SetConnectedInterface(CInterface* item);
    HRESULT GetDiscovered(int* value);
    HRESULT SetDiscovered(int value);
    // What a test changed on the router and has still to put back there (router commands, one a
    // line; empty: nothing): kept until a session has sent it, across a leave too.
    HRESULT GetTestPutBack(std::string* lines);
    HRESULT SetTestPutBack(const std::string& lines);
    // What identifies the router the run opened first (what the session read of it; empty:
    // none yet): a router opened again must be that one. Kept across a leave too.
    HRESULT GetRouterIdentity(std::string* identity);
    HRESULT SetRouterIdentity(const std::string& identity);

private:
    HRESULT GetText(const std::string& field, char* buffer, unsigned long size);
    HRESULT SetText(std::string& field, const char* text, unsigned int message, bool secret);
    HRESULT GetBstr(const std::string& field, BSTR* out);
    HRESULT SetBstr(std::string& field, BSTR value, bool secret);

    std::atomic<int> m_bEraseConfig{0};
    std::atomic<int> m_bTrellanRouter{0};
    std::atomic<int> m_bLoggedIn{0};
    std::atomic<int> m_bSetupAndTestComplete{0};
    std::string m_strUserName;
    std::string m_strPassword;
    std::string m_strEnablePassword;
    CString m_strQorvConfigFilename;
    int m_nCOMPort = -1;
    int m_nTelnetPort = 23;
    std::string m_strDesiredIPAddress;
    std::string m_strCurrentIPAddress;
    CONNECTION_C_TYPE m_desiredType = CONNECTION_C_UNKNOWN;
    CONNECTION_C_TYPE m_currentType = CONNECTION_C_UNKNOWN;
    long m_lConnectedInterface = 0;
    int m_bDiscovered = 0;
    std::string m_strTestPutBack;
    std::string m_strRouterIdentity;
};
