// Codes that the judgement of a connection test gives (not messages: the setup-and-test state
// and the model engine map them to help topics and error numbers).
#pragma once

#include "Platform/WinTypes.h"

namespace devstore {
// The same values as the router session's test-connection messages.
inline constexpr unsigned long kTestConnectionSuccess = 15019;
inline constexpr unsigned long kTestConnectionFail = 15020;
}  // namespace devstore

inline constexpr unsigned long MT_TEST_INTERFACE_DOWN = 500013;
inline constexpr unsigned long MT_TEST_BRI_LINE_NOT_ATTACHED = 500015;
inline constexpr unsigned long MT_TEST_SPID1_FAILED = 500016;
inline constexpr unsigned long MT_TEST_SPID2_FAILED = 500017;
inline constexpr unsigned long MT_TEST_DLCI_INACTIVE = 500018;
inline constexpr unsigned long MT_TEST_ENCAPSULATION_FAILED = 500019;
inline constexpr unsigned long MT_TEST_PPP_FAILED = 500023;
inline constexpr unsigned long MT_TEST_CALL_FAILED = 500024;
inline constexpr unsigned long MT_TEST_DESTINATION_OUT_OF_ORDER = 500025;
inline constexpr unsigned long MT_TEST_CALL_REJECTED = 500026;
inline constexpr unsigned long MT_TEST_LINE_BUSY = 500027;
inline constexpr unsigned long MT_TEST_SWITCH_TYPE_INVALID = 500028;
inline constexpr unsigned long MT_TEST_LCP_TIMEOUT = 500029;
