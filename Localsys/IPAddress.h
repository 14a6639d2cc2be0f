// IPv4 address held as its dotted-decimal text.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <cstddef>
#include <string>
#include <string_view>

class CIPAddress {
public:
    CIPAddress() = default;
    CIPAddress(const CIPAddress&) = default;
    explicit CIPAddress(const char* text);
    CIPAddress& operator=(const CIPAddress&) = default;
    ~CIPAddress() = default;

    // Stores the text in its canonical form (Canonical; no validation).
    CIPAddress& operator=(const char* text);
    CIPAddress& operator=(const unsigned char* text);
    // Text "%d.%d.%d.%d" of bytes 3, 2, 1, 0.
    CIPAddress& operator=(DWORD value);
    CIPAddress& operator=(unsigned long value) { return *this = static_cast<DWORD>(value); }
    CIPAddress& operator=(int value) { return *this = static_cast<DWORD>(value); }
    void SetIPString(const CString& text);

    operator LPCTSTR() const { return m_strAddress; }
    const CString& GetText() const { return m_strAddress; }
    bool operator==(const CIPAddress& other) const { return m_strAddress == other.m_strAddress; }
    bool operator!=(const CIPAddress& other) const { return !(*this == other); }
    // Text comparison (not of pointers).
    bool operator==(const char* text) const { return m_strAddress == (text ? text : ""); }
    bool operator!=(const char* text) const { return !(*this == text); }

    DWORD GetAsDWORD() const;
    // Dotted-quad syntax: four groups of 0..255, first group not 0.
    int IsValid() const;
    // Usable host address under its class mask.
    int IsIPAddressValid() const;
    CIPAddress GetClassMask() const;

    int GetOctet(int index) const;
    void SetOctet(int index, unsigned char value);

    CIPAddress& operator++();
    CIPAddress& operator--();
    // Fourth octet plus n, less 254 once when the sum exceeds 254.
    CIPAddress& operator+=(int n);
    // Range measure: above 0 when the range from other up to this is not empty.
    long operator-(const CIPAddress& other) const;

    // Text and two zero bytes (a one-entry multi-string); answers length + 2. The buffer must
    // hold that many bytes; the sized form copies at most size bytes (still double-terminated).
    int AsByte(unsigned char* buffer) const;
    int AsByte(unsigned char* buffer, size_t size) const;

    // A dotted quad of four decimal numbers, none above 255, without leading zeros ("192.168.001.020"
    // is "192.168.1.20"); any other text comes back unchanged. Every address text the model takes
    // passes here, so that what it holds and sends has one form.
    static std::string Canonical(std::string_view text);

    // Group index (1..4) of a text, read as in BitAddress; empty for another index.
    static CString GetOct(const char* text, int index);
    // Groups read as decimal numbers into bytes 3..0; a missing or non-numeric group reads 0.
    static DWORD BitAddress(const char* text);

private:
    static int VerifyHostAddress(const char* address, const char* mask);

    CString m_strAddress;
};
