// Trace output: the trace function accepts printf-style text and writes nothing.
#pragma once

namespace platform {
inline void Trace(const char* /*fmt*/, ...) {}
} // namespace platform

#define TRACE(...) ::platform::Trace(__VA_ARGS__)
#define TRACE0(s) ::platform::Trace(s)
#define TRACE1(s, a) ::platform::Trace(s, a)
#define TRACE2(s, a, b) ::platform::Trace(s, a, b)
#define TRACE3(s, a, b, c) ::platform::Trace(s, a, b, c)
#define ATLTRACE(...) ::platform::Trace(__VA_ARGS__)

#ifndef ASSERT
#define ASSERT(e) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(e) ((void)(e))
#endif
