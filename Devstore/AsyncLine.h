// An asynchronous line: the line's values plus its serial settings.
#pragma once

#include "Devstore/Line.h"

class CAsyncLine : public CLine {
public:
    explicit CAsyncLine(CRouterData** root);
    // A new line's values, then the member-wise copy of the source.
    CAsyncLine(CAsyncLine& source);
    ~CAsyncLine() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CLine::operator==;
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // Flow control, autoconfigure type, speed and stop bits through the setters (when the
    // source is an async line), then the line's values.
    CLine& operator=(CLine& source) override;
    int operator==(CLine& other) override;
    int operator==(CAsyncLine& other) { return operator==(static_cast<CLine&>(other)); }
    // Member-wise: the line assignment, then the four serial fields copied directly.
    CAsyncLine& operator=(CAsyncLine& source);
    using CUniqueListMember::operator=;

    HRESULT GetFlowControl(FLOW_CONTROL* value);
    HRESULT SetFlowControl(FLOW_CONTROL value);
    HRESULT GetSpeed(int* value);
    HRESULT SetSpeed(int value);
    HRESULT GetStopbits(int* value);
    HRESULT SetStopbits(int value);
    HRESULT GetAutoconfigureType(AUTOCONFIGURE* value);
    HRESULT SetAutoconfigureType(AUTOCONFIGURE value);

protected:
    FLOW_CONTROL m_flowControl = FLOW_CONTROL_NONE;
    int m_nSpeed = -1;
    int m_nStopbits = -1;
    AUTOCONFIGURE m_autoconfigure = AUTOCONFIGURE_1;
};
