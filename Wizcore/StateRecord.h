// A state's record in the wizard-state archive: MT_SETUP_STREAM_OUT writes it, MT_SETUP_STREAM_IN
// reads it back, both with the archiver as the message's param.
#pragma once

#include "Parcelo/Archiver.h"
#include "Wizcore/StateTypes.h"

namespace wizcore {

// Calls write(ar) on MT_SETUP_STREAM_OUT and read(ar) on MT_SETUP_STREAM_IN and answers theirs
// (each answers an HRESULT). 1 for any other message (not handled); E_POINTER without an archiver;
// E_FAIL for a record the archive cannot hold or give back.
template <class Write, class Read>
HRESULT StreamStateRecord(DWORD msg, LPARAM param, Write&& write, Read&& read)
{
    if (msg != MT_SETUP_STREAM_OUT && msg != MT_SETUP_STREAM_IN)
        return 1;
    auto* ar = reinterpret_cast<CArchiver*>(param);
    if (!ar)
        return E_POINTER;
    try {
        return msg == MT_SETUP_STREAM_OUT ? write(*ar) : read(*ar);
    } catch (const CArchiveException&) {
        return E_FAIL;
    }
}

// The same for a state whose record is written and read by two of its own members.
template <class State>
HRESULT StreamStateRecord(DWORD msg, LPARAM param, State* state, HRESULT (State::*write)(CArchiver&),
                          HRESULT (State::*read)(CArchiver&))
{
    return StreamStateRecord(
        msg, param, [&](CArchiver& ar) { return (state->*write)(ar); },
        [&](CArchiver& ar) { return (state->*read)(ar); });
}

}  // namespace wizcore
