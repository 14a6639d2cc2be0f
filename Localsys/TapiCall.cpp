/*
 * Wraps one telephony call: its call handle, a serial-port handle for the call's data, the owning
 * line and the last TAPI result. GetCommHandle asks the line layer for the port and keeps it here;
 * LineDrop closes it before hanging up. Calls that reach TAPI record their raw answer for
 * GetLastError, as the HRESULT carries less detail.
 */
#include "Localsys/TapiCall.h"

#include "Localsys/TapiLine.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Equals sizeof(VARSTRING), so the first query has room for the fixed part only and learns the
// needed size.
constexpr DWORD kFirstIDSize = 24;

}  // namespace

// Both objects share one port handle, so the copy takes its own reference, which its destructor
// gives back through CloseHandle.
CTAPICall::CTAPICall(const CTAPICall& other)
    : m_hCall(other.m_hCall), m_hComm(other.m_hComm), m_lLastError(other.m_lLastError), m_pLine(other.m_pLine),
      m_lRequestID(other.m_lRequestID)
{
    if (KernelObject* k = ToKernelObject(m_hComm))
        k->AddRef();
}

CTAPICall& CTAPICall::operator=(const CTAPICall& other)
{
    if (this == &other)
        return *this;
    if (KernelObject* k = ToKernelObject(other.m_hComm))
        k->AddRef();
    if (m_hComm != nullptr)
        CloseHandle(m_hComm);
    m_hCall = other.m_hCall;
    m_hComm = other.m_hComm;
    m_lLastError = other.m_lLastError;
    m_pLine = other.m_pLine;
    m_lRequestID = other.m_lRequestID;
    return *this;
}

CTAPICall::~CTAPICall()
{
    if (m_hComm != nullptr)
        CloseHandle(m_hComm);
}

HRESULT CTAPICall::CreateCall(CTAPICall** call)
{
    if (call == nullptr)
        return E_POINTER;
    *call = new (std::nothrow) CTAPICall;
    return *call == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT CTAPICall::GetLine(CTAPILine** line)
{
    if (line == nullptr)
        return E_POINTER;
    *line = m_pLine;
    return S_OK;
}

HRESULT CTAPICall::GetCallHandle(HCALL* call)
{
    if (call == nullptr)
        return E_POINTER;
    *call = m_hCall;
    return S_OK;
}

HRESULT CTAPICall::GetLastError(LONG* error)
{
    if (error == nullptr)
        return E_POINTER;
    *error = m_lLastError;
    return S_OK;
}

HRESULT CTAPICall::LineDrop()
{
    std::unique_lock<std::recursive_mutex> lk;
    if (m_pLine != nullptr)
        lk = std::unique_lock<std::recursive_mutex>(m_pLine->m_lock);
    // The port handle goes first and is nulled, so the destructor cannot close it again.
    if (m_hComm != nullptr) {
        CloseHandle(m_hComm);
        m_hComm = nullptr;
    }
    LONG rc = lineDrop(m_hCall, nullptr, 0);
    m_lLastError = rc;
    if (rc != 0)
        return E_FAIL;
    lineDeallocateCall(m_hCall);
    m_hCall = 0;
    if (m_pLine != nullptr) {
        // Kept in a local because m_pLine cannot be read once RemoveCall has destroyed this
        // object.
        CTAPILine* line = m_pLine;
        if (line->m_hLine != 0)
            lineClose(line->m_hLine);
        line->m_hLine = 0;
        line->RemoveCall(this);  // destroys this call
    }
    return S_OK;
}

// The handle passed out stays owned by this call: a later successful GetCommHandle, LineDrop or
// the destructor closes it, so the caller must not.
HRESULT CTAPICall::GetCommHandle(HANDLE* comm)
{
    if (comm == nullptr)
        return E_POINTER;
    std::vector<char> buf;
    LONG rc = tapi::QueryGrowing<VARSTRING>(buf, kFirstIDSize, [&](VARSTRING* v) {
        return lineGetID(0, 0, m_hCall, LINECALLSELECT_CALL, v, "comm/datamodem");
    });
    m_lLastError = rc;
    const VARSTRING* v = reinterpret_cast<const VARSTRING*>(buf.data());
    // The sum is taken in 64 bits: offset 0xFFFFFFF8 plus size 16 would wrap to 8 in a DWORD and
    // pass.
    if (rc != 0 || v->dwStringSize < sizeof(HANDLE) || v->dwStringOffset < sizeof(VARSTRING) ||
        uint64_t(v->dwStringOffset) + v->dwStringSize > buf.size())
        return E_FAIL;
    HANDLE h = nullptr;
    std::memcpy(&h, buf.data() + v->dwStringOffset, sizeof h);
    if (h == nullptr)
        return E_FAIL;
    // The old port is released only once a new one is in hand, so a failed query leaves it usable.
    if (m_hComm != nullptr)
        CloseHandle(m_hComm);
    m_hComm = h;
    *comm = h;
    return S_OK;
}

// Returns S_OK even when TAPI refuses; the outcome is only in err and GetLastError.
HRESULT CTAPICall::SetCallParams(DWORD bearerMode, DWORD minRate, DWORD maxRate, LINEDIALPARAMS* dialParams,
                                 LONG* err)
{
    m_lLastError = lineSetCallParams(m_hCall, bearerMode, minRate, maxRate, dialParams);
    if (err != nullptr)
        *err = m_lLastError;
    return S_OK;
}
