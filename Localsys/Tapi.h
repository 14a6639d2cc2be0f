// The telephony line layer: TAPI-style line and call functions over Hayes-compatible modems on
// serial devices, and the serial-port calls for a connected call's data.
//
// Modems come from the registry store: each subkey of HKEY_LOCAL_MACHINE\<kModemsKey> is one line
// device, in creation order, named by the subkey, with the values
//   "Device"      REG_SZ   the serial device ("/dev/ttyS0")
//   "MediaModes"  DWORD    LINEMEDIAMODE_* the device offers (default LINEMEDIAMODE_DATAMODEM)
//   "DialTimeout" DWORD    milliseconds to wait for the far end after dialling (default 60000)
// The list is read by lineInitialize.
//
// Events reach the LINECALLBACK given to lineInitialize on one event thread per line application,
// one at a time, in the order they happened. A call's modem dialogue runs on a thread of its own.
// Every wait goes through the platform clock.
#pragma once

#include "Platform/Handle.h"
#include "Platform/WinTypes.h"

#include <vector>

using HLINEAPP = DWORD_PTR;
using HLINE = DWORD_PTR;
using HCALL = DWORD_PTR;

// device: the call handle for call events, 0 otherwise; instance: the line's callback instance.
using LINECALLBACK = void (*)(DWORD_PTR device, DWORD message, DWORD_PTR instance, DWORD_PTR param1,
                              DWORD_PTR param2, DWORD_PTR param3);

// Registry key (under HKEY_LOCAL_MACHINE) of the modem list.
inline constexpr const char* kModemsKey = "SOFTWARE\\Kolvex Systems\\Kolvex Trellan\\Modems";

// Messages.
inline constexpr DWORD LINE_CALLSTATE = 2;
inline constexpr DWORD LINE_REPLY = 12;

// Call states (LINE_CALLSTATE param1).
inline constexpr DWORD LINECALLSTATE_IDLE = 0x1;
inline constexpr DWORD LINECALLSTATE_DIALTONE = 0x8;
inline constexpr DWORD LINECALLSTATE_DIALING = 0x10;
inline constexpr DWORD LINECALLSTATE_CONNECTED = 0x100;
inline constexpr DWORD LINECALLSTATE_PROCEEDING = 0x200;
inline constexpr DWORD LINECALLSTATE_DISCONNECTED = 0x4000;

// Disconnect modes (LINE_CALLSTATE param2 with LINECALLSTATE_DISCONNECTED).
inline constexpr DWORD LINEDISCONNECTMODE_NORMAL = 0x1;
inline constexpr DWORD LINEDISCONNECTMODE_UNKNOWN = 0x2;
inline constexpr DWORD LINEDISCONNECTMODE_BUSY = 0x20;
inline constexpr DWORD LINEDISCONNECTMODE_NOANSWER = 0x40;
inline constexpr DWORD LINEDISCONNECTMODE_UNAVAIL = 0x800;
inline constexpr DWORD LINEDISCONNECTMODE_NODIALTONE = 0x1000;

inline constexpr DWORD LINEMEDIAMODE_INTERACTIVEVOICE = 0x4;
inline constexpr DWORD LINEMEDIAMODE_DATAMODEM = 0x10;
inline constexpr DWORD LINEBEARERMODE_VOICE = 0x1;
inline constexpr DWORD LINEBEARERMODE_DATA = 0x10;
inline constexpr DWORD LINECALLPRIVILEGE_NONE = 0x1;
inline constexpr DWORD LINECALLSELECT_LINE = 0x1;
inline constexpr DWORD LINECALLSELECT_ADDRESS = 0x2;
inline constexpr DWORD LINECALLSELECT_CALL = 0x4;
inline constexpr DWORD STRINGFORMAT_ASCII = 0x1;
inline constexpr DWORD STRINGFORMAT_BINARY = 0x4;

// Versions this layer speaks.
inline constexpr DWORD TAPI_VERSION_1_4 = 0x00010004;
inline constexpr DWORD TAPI_VERSION_LOW = 0x00010003;
inline constexpr DWORD TAPI_VERSION_HIGH = 0x00020000;

// Answers (negative), besides 0 for success and positive request numbers.
inline constexpr LONG LINEERR_ALLOCATED = static_cast<LONG>(0x80000001u);
inline constexpr LONG LINEERR_BADDEVICEID = static_cast<LONG>(0x80000002u);
inline constexpr LONG LINEERR_CALLUNAVAIL = static_cast<LONG>(0x80000005u);
inline constexpr LONG LINEERR_INCOMPATIBLEAPIVERSION = static_cast<LONG>(0x8000000Cu);
inline constexpr LONG LINEERR_INVALADDRESS = static_cast<LONG>(0x80000010u);
inline constexpr LONG LINEERR_INVALAPPHANDLE = static_cast<LONG>(0x80000014u);
inline constexpr LONG LINEERR_INVALBEARERMODE = static_cast<LONG>(0x80000016u);
inline constexpr LONG LINEERR_INVALCALLHANDLE = static_cast<LONG>(0x80000018u);
inline constexpr LONG LINEERR_INVALCALLSELECT = static_cast<LONG>(0x8000001Bu);
inline constexpr LONG LINEERR_INVALCALLSTATE = static_cast<LONG>(0x8000001Cu);
inline constexpr LONG LINEERR_INVALDEVICECLASS = static_cast<LONG>(0x80000023u);
inline constexpr LONG LINEERR_INVALLINEHANDLE = static_cast<LONG>(0x8000002Bu);
inline constexpr LONG LINEERR_INVALMEDIAMODE = static_cast<LONG>(0x8000002Fu);
inline constexpr LONG LINEERR_INVALPOINTER = static_cast<LONG>(0x80000035u);
inline constexpr LONG LINEERR_NODEVICE = static_cast<LONG>(0x80000042u);
inline constexpr LONG LINEERR_NOMEM = static_cast<LONG>(0x80000044u);
inline constexpr LONG LINEERR_OPERATIONFAILED = static_cast<LONG>(0x80000048u);
inline constexpr LONG LINEERR_OPERATIONUNAVAIL = static_cast<LONG>(0x80000049u);
inline constexpr LONG LINEERR_RESOURCEUNAVAIL = static_cast<LONG>(0x8000004Bu);
inline constexpr LONG LINEERR_STRUCTURETOOSMALL = static_cast<LONG>(0x8000004Du);

struct LINEDIALPARAMS {
    DWORD dwDialPause;
    DWORD dwDialSpeed;
    DWORD dwDigitDuration;
    DWORD dwWaitForDialtone;
};

struct LINECALLPARAMS {
    DWORD dwTotalSize;
    DWORD dwBearerMode;
    DWORD dwMinRate;
    DWORD dwMaxRate;
    DWORD dwMediaMode;
    DWORD dwCallParamFlags;
    DWORD dwAddressMode;
    DWORD dwAddressID;
    LINEDIALPARAMS DialParams;
    DWORD dwOrigAddressSize;
    DWORD dwOrigAddressOffset;
    DWORD dwDisplayableAddressSize;
    DWORD dwDisplayableAddressOffset;
    DWORD dwCalledPartySize;
    DWORD dwCalledPartyOffset;
    DWORD dwCommentSize;
    DWORD dwCommentOffset;
    DWORD dwUserUserInfoSize;
    DWORD dwUserUserInfoOffset;
    DWORD dwHighLevelCompSize;
    DWORD dwHighLevelCompOffset;
    DWORD dwLowLevelCompSize;
    DWORD dwLowLevelCompOffset;
    DWORD dwDevSpecificSize;
    DWORD dwDevSpecificOffset;
};
static_assert(sizeof(LINECALLPARAMS) == 112);

struct LINEEXTENSIONID {
    DWORD dwExtensionID0, dwExtensionID1, dwExtensionID2, dwExtensionID3;
};

// Device capabilities; the line name follows the fixed part.
struct LINEDEVCAPS {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwProviderInfoSize;
    DWORD dwProviderInfoOffset;
    DWORD dwSwitchInfoSize;
    DWORD dwSwitchInfoOffset;
    DWORD dwPermanentLineID;
    DWORD dwLineNameSize;
    DWORD dwLineNameOffset;
    DWORD dwStringFormat;
    DWORD dwAddressModes;
    DWORD dwNumAddresses;
    DWORD dwBearerModes;
    DWORD dwMaxRate;
    DWORD dwMediaModes;
};

struct VARSTRING {
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwStringFormat;
    DWORD dwStringSize;
    DWORD dwStringOffset;
};
static_assert(sizeof(VARSTRING) == 24);

LONG lineInitialize(HLINEAPP* app, HINSTANCE instance, LINECALLBACK callback, LPCSTR appName, DWORD* numDevs);
// Closes the application's lines (hanging their calls up) and stops its events. From the event
// thread itself it does not wait for that thread.
LONG lineShutdown(HLINEAPP app);
LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD deviceID, DWORD lowVersion, DWORD highVersion, DWORD* apiVersion,
                             LINEEXTENSIONID* extensionID);
LONG lineGetDevCaps(HLINEAPP app, DWORD deviceID, DWORD apiVersion, DWORD extVersion, LINEDEVCAPS* caps);
LONG lineOpen(HLINEAPP app, DWORD deviceID, HLINE* line, DWORD apiVersion, DWORD extVersion,
              DWORD_PTR callbackInstance, DWORD privileges, DWORD mediaModes, const LINECALLPARAMS* params);
// Hangs up the line's calls, waits for their modem dialogue to end and closes the line; no event of
// the line is delivered after it.
LONG lineClose(HLINE line);
// A positive request number; LINE_REPLY tells its outcome, LINE_CALLSTATE the call's progress.
// The address holds dial characters only (digits, "*#,!@$WwPpTt+"; blanks, '-', '.', '(' and ')'
// are dropped); anything else answers LINEERR_INVALADDRESS.
LONG lineMakeCall(HLINE line, HCALL* call, LPCSTR address, DWORD countryCode, const LINECALLPARAMS* params);
// A positive request number: the hang-up runs on the call's thread and ends in the idle state.
LONG lineDrop(HCALL call, LPCSTR userUserInfo, DWORD size);
// Only for an idle call.
LONG lineDeallocateCall(HCALL call);
// Device class "comm/datamodem": at the string offset a HANDLE (null for the line, a serial-port
// handle of the connected call for a call; the caller closes it) followed by the device name.
LONG lineGetID(HLINE line, DWORD addressID, HCALL call, DWORD select, VARSTRING* deviceID, LPCSTR deviceClass);
LONG lineSetCallParams(HCALL call, DWORD bearerMode, DWORD minRate, DWORD maxRate, const LINEDIALPARAMS* dialParams);

namespace tapi {
// Calls query with a zero-filled block of T (its total size set) of firstSize bytes, and again
// with the needed size while the block was too small; the last block is left in buf.
template <class T, class Query>
LONG QueryGrowing(std::vector<char>& buf, DWORD firstSize, Query query)
{
    DWORD size = firstSize;
    for (;;) {
        buf.assign(size, 0);
        T* block = reinterpret_cast<T*>(buf.data());
        block->dwTotalSize = size;
        LONG rc = query(block);
        if (rc != 0 || block->dwNeededSize <= size)
            return rc;
        size = block->dwNeededSize;
    }
}
}  // namespace tapi

// ---- the serial port of a connected call ----

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

inline constexpr DWORD CE_FRAME = 0x8;
inline constexpr DWORD CE_IOE = 0x400;

BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
// Hands out and clears the port's error flags (CE_*); stat is not filled and may be null.
BOOL ClearCommError(HANDLE port, DWORD* errors, void* stat);
// Reads up to toRead bytes within the port's time-outs (all zero: until toRead bytes came). TRUE
// with *read possibly short when the time ran out; FALSE with the error set when the port failed.
BOOL ReadComm(HANDLE port, void* buffer, DWORD toRead, DWORD* read);
// Writes the bytes within the port's write time-out; TRUE with *written possibly short on time-out.
BOOL WriteComm(HANDLE port, const void* buffer, DWORD toWrite, DWORD* written);
