// IPv4 address with its subnet mask, the derived addresses and the tests applied to typed answers.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <cstddef>
#include <mutex>

class CIPNetwork {
public:
    // Room the unsized text getters fill: every dotted quad fits, longer texts are cut.
    static constexpr size_t kAddressTextSize = 16;

    // Both texts are stored unchecked.
    CIPNetwork(const char* address = "0.0.0.0", const char* mask = "0.0.0.0");
    CIPNetwork(const CIPNetwork& other);
    CIPNetwork& operator=(const CIPNetwork& other);
    virtual ~CIPNetwork();

    // A refused address or mask keeps the old one and still answers S_OK; check IsValid.
    HRESULT SetIpNetwork(const char* address, const char* mask);
    HRESULT SetIpNetwork(const char* address, int prefixLength);

    HRESULT GetIpAddress(char* out) const;
    HRESULT GetIpAddress(char* out, size_t size) const;
    HRESULT GetSubnetMask(char* out) const;
    HRESULT GetSubnetMask(char* out, size_t size) const;
    // Empty text for an invalid network.
    HRESULT GetNetworkAddress(char* out) const;
    HRESULT GetBroadcastAddress(char* out) const;
    // E_FAIL for an invalid network.
    HRESULT GetInverseSubnetMask(char* out) const;
    // (NOT mask) XOR 2: 253 for a /24.
    HRESULT AvailableAddressCount(int* count) const;

    HRESULT IsValid(int* valid) const;
    HRESULT IsIPAddressValid(int* valid, const char* address) const;
    HRESULT IsSubnetMaskValid(int* valid, const char* mask) const;
    HRESULT IsInNetwork(int* result, const char* address, const char* last = nullptr) const;
    static HRESULT IsBetweenNetwork(int* result, const char* address, const char* low, const char* high);
    HRESULT CheckForOverlap(int* result, CIPNetwork* other) const;
    HRESULT IsPrivateNetwork(int* result) const;
    // Mask of the common leading bits of a and b (at most 31 ones); E_FAIL when the top bits differ.
    static HRESULT BuildNetworkMask(char* out, const char* a, const char* b);
    // Clamps an octet typed into an address field (out holds at least 16 characters).
    HRESULT GetValidOct(char* out, const char* octet, int index, int& min, int& max) const;

    static DWORD BitAddress(const char* text);

protected:
    HRESULT SetIpAddress(const char* address);
    HRESULT SetSubnetMask(const char* mask);
    HRESULT IsValidMask(int* valid, unsigned long mask) const;
    static CString GetOct(const char* text, int index);

private:
    static bool AddressRule(const char* address);
    static bool MaskRule(DWORD mask);
    bool ValidLocked() const { return AddressRule(m_strAddress) && MaskRule(m_dwMask); }

    mutable std::recursive_mutex m_lock;
    CString m_strAddress;
    CString m_strMask;
    DWORD m_dwAddress = 0;
    DWORD m_dwMask = 0;
};
