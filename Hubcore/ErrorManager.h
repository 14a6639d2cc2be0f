// CErrorManager: the error manager object served by Hubcore (class CLSID_ErrorManager).
//
// Its constructor loads every handler registered under HKEY_LOCAL_MACHINE "...\Errors\" (a
// subkey per handler class id), in the store's order; a name that is no class id, or a class
// that cannot be made or lacks ITLErrorHandler, is passed over. Reports arrive on the threads
// that send bus messages (request workers) while the monitor reads the list on its own thread:
// one lock guards the list (no handler is called while it is held); another guards the model
// pointer and is held while a mail is queued, so a model that clears itself (put_Model(null))
// waits for a mail being queued through it.
#pragma once

#include "Hubcore/ITLErrorHandler.h"
#include "Hubcore/ITLErrorManager.h"
#include "Hubcore/ITLModel.h"
#include "Platform/Com.h"

#include <mutex>
#include <string>
#include <vector>

inline constexpr const char* ERRORS_KEY = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Errors";
// The sender of the mails of critical errors (a string of the common resources).
inline constexpr UINT IDS_MAIL_SENDER = 2733;

class CErrorManager : public CCOMObject, public ITLErrorManager {
public:
    CErrorManager();
    ~CErrorManager() override;

    BEGIN_INTERFACE_MAP(CErrorManager)
    INTERFACE_ENTRY(ITLErrorManager)
    END_INTERFACE_MAP()
    DECLARE_COM_UNKNOWN()

    HRESULT ReportError(ITLErrorHandler* handler, DWORD errorIndex, BSTR text, DWORD_PTR object, DWORD kind) override;
    HRESULT HandleMessage(DWORD messageId, LPARAM lParam) override;
    HRESULT get_ErrorCount(LONG* count) override;
    HRESULT GetErrorObject(LONG index, DWORD_PTR* object) override;
    HRESULT GetError(LONG index, ITLErrorHandler** handler, DWORD* errorIndex, BSTR* text, SYSTEMTIME* time,
                     DWORD_PTR* object) override;
    HRESULT get_HandlerCount(LONG* count) override;
    HRESULT GetHandler(LONG index, ITLErrorHandler** handler) override;
    HRESULT get_Model(ITLModel** model) override;
    HRESULT put_Model(ITLModel* model) override;

private:
    struct Record {
        ITLErrorHandler* handler;  // one reference
        DWORD errorIndex;
        DWORD_PTR object;
        std::u16string text;
        SYSTEMTIME time;
    };

    void LoadHandlers();

    std::mutex m_modelLock;
    ITLModel* m_pModel = nullptr;            // no reference
    std::mutex m_listLock;
    std::vector<Record> m_records;           // oldest first, only appended to
    std::vector<ITLErrorHandler*> m_handlers;  // fixed after construction; one reference each
};
