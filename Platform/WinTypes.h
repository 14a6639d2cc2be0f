// Scalar, handle and result-code types of the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using ULONG = uint32_t;
using LONG = int32_t;
using BOOL = int;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT = int;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORDLONG = uint64_t;
using HRESULT = int32_t;
using SCODE = int32_t;
using TCHAR = char;
using WCHAR = char16_t;
using OLECHAR = char16_t;

// Pointer-sized: every value that may carry an address.
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

using LPSTR = char*;
using LPCSTR = const char*;
using LPTSTR = char*;
using LPCTSTR = const char*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using PVOID = void*;

using HANDLE = void*;
using HMODULE = void*;
using HINSTANCE = void*;
using HKEY = void*;
using HWND = void*;

#ifndef TRUE
// BOOL is a plain int, so a nonzero result other than 1 also means true; test a result against
// zero, not for equality with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
// All bits set, so it differs from nullptr and a null check alone does not catch it. It is a macro
// because reinterpret_cast is not allowed in a constant expression.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// Takes the code unsigned because values from 0x80000000 up do not fit a positive int32_t. The
// cast keeps the bits and makes the result negative: 0x80004005 becomes -2147467259.
inline constexpr HRESULT MAKE_HRESULT_VALUE(uint32_t v) { return static_cast<HRESULT>(v); }

#define S_OK ((HRESULT)0)
// Not negative, so SUCCEEDED accepts it; code that must tell it from S_OK has to compare the value
// itself.
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL MAKE_HRESULT_VALUE(0x80004001u)
#define E_NOINTERFACE MAKE_HRESULT_VALUE(0x80004002u)
#define E_POINTER MAKE_HRESULT_VALUE(0x80004003u)
#define E_ABORT MAKE_HRESULT_VALUE(0x80004004u)
#define E_FAIL MAKE_HRESULT_VALUE(0x80004005u)
#define E_UNEXPECTED MAKE_HRESULT_VALUE(0x8000FFFFu)
#define E_ACCESSDENIED MAKE_HRESULT_VALUE(0x80070005u)
#define E_HANDLE MAKE_HRESULT_VALUE(0x80070006u)
#define E_OUTOFMEMORY MAKE_HRESULT_VALUE(0x8007000Eu)
#define E_INVALIDARG MAKE_HRESULT_VALUE(0x80070057u)
#define E_PENDING MAKE_HRESULT_VALUE(0x8000000Au)
#define CLASS_E_NOAGGREGATION MAKE_HRESULT_VALUE(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE MAKE_HRESULT_VALUE(0x80040111u)
#define REGDB_E_CLASSNOTREG MAKE_HRESULT_VALUE(0x80040154u)
#define SELFREG_E_CLASS MAKE_HRESULT_VALUE(0x80040201u)

// Only the sign decides. The cast to HRESULT matters for unsigned arguments, which could never
// compare below zero.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// Win32 error codes answered by the Reg*, file and wait functions.
inline constexpr LONG ERROR_SUCCESS = 0;
// These codes are positive, so FAILED(ERROR_FILE_NOT_FOUND) is false; convert them with
// HRESULT_FROM_WIN32 before testing them as an HRESULT.
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_NO_MORE_FILES = 18;
inline constexpr LONG ERROR_FILE_EXISTS = 80;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_ALREADY_EXISTS = 183;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_TIMEOUT = 1460;

inline constexpr HRESULT HRESULT_FROM_WIN32(LONG x)
{
    // Zero stays S_OK, and a negative value, which is already a failing HRESULT, passes unchanged.
    // A positive code keeps its low 16 bits under 0x8007: 5 becomes 0x80070005, the same value as
    // E_ACCESSDENIED.
    return x <= 0 ? static_cast<HRESULT>(x)
                  : static_cast<HRESULT>((static_cast<uint32_t>(x) & 0x0000FFFFu) | 0x80070000u);
}

#ifndef MAX_PATH
#define MAX_PATH 260
#endif
