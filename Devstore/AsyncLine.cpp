/*
 * Holds the serial settings of an asynchronous line: flow control, speed, stop bits and
 * autoconfigure type. The setters limit the range and pass a change message to SetField, whereas
 * typed assignment and loading write the fields directly. Assignment through CLine& uses the
 * setters, so the two assignments treat values outside those ranges differently. Saving and
 * loading handle these four settings first and then call CLine, and both sides must keep the same
 * order in the archive.
 */
#include "Devstore/AsyncLine.h"

#include "Devstore/DataMessages.h"
#include "Devstore/ModelUtil.h"
#include "Localsys/IniFile.h"

CAsyncLine::CAsyncLine(CRouterData** root) : CLine(root) {}

CAsyncLine::CAsyncLine(CAsyncLine& source) : CLine(source)
{
    // Gives the fields defined values before the assignment below replaces them with the source's.
    m_flowControl = FLOW_CONTROL_NONE;
    m_nSpeed = -1;
    m_nStopbits = -1;
    m_autoconfigure = AUTOCONFIGURE_1;
    CAsyncLine::operator=(source);
}

CAsyncLine::~CAsyncLine() = default;

CAsyncLine& CAsyncLine::operator=(CAsyncLine& source)
{
    if (&source == this)
        return *this;
    // Called by its qualified name so that it runs the base version and not the CLine& override of
    // this class.
    CLine::operator=(static_cast<CLine&>(source));
    // These defaults are what gets stored if the source's values cannot be read under its lock.
    FLOW_CONTROL flow = FLOW_CONTROL_NONE;
    AUTOCONFIGURE autoconf = AUTOCONFIGURE_1;
    int speed = -1, stopbits = -1;
    // The source is locked for the reading and this object for the writing, one after the other.
    // All four values are taken in one step, so they belong together.
    source.Locked([&] {
        flow = source.m_flowControl;
        autoconf = source.m_autoconfigure;
        speed = source.m_nSpeed;
        stopbits = source.m_nStopbits;
        return S_OK;
    });
    Locked([&] {
        m_flowControl = flow;
        m_autoconfigure = autoconf;
        m_nSpeed = speed;
        m_nStopbits = stopbits;
        return S_OK;
    });
    return *this;
}

CLine& CAsyncLine::operator=(CLine& source)
{
    if (&source == this)
        return *this;
    if (auto* async = dynamic_cast<CAsyncLine*>(&source)) {
        FLOW_CONTROL flow = FLOW_CONTROL_NONE;
        // The setters apply their ranges here: a source speed of -1 is refused, and this line
        // keeps the speed it had.
        if (SUCCEEDED(async->GetFlowControl(&flow)))
            SetFlowControl(flow);
        AUTOCONFIGURE autoconf = AUTOCONFIGURE_1;
        if (SUCCEEDED(async->GetAutoconfigureType(&autoconf)))
            SetAutoconfigureType(autoconf);
        int value = 0;
        if (SUCCEEDED(async->GetSpeed(&value)))
            SetSpeed(value);
        if (SUCCEEDED(async->GetStopbits(&value)))
            SetStopbits(value);
    }
    // Runs for a source of any line kind; one that is not asynchronous contributes only this base
    // part.
    return CLine::operator=(source);
}

int CAsyncLine::operator==(CLine& other)
{
    auto* async = dynamic_cast<CAsyncLine*>(&other);
    // The type is tested first, so the base parts are compared only when the other line is
    // asynchronous too.
    if (async == nullptr || !CLine::operator==(other))
        return 0;
    FLOW_CONTROL fa = FLOW_CONTROL_NONE, fb = FLOW_CONTROL_NONE;
    AUTOCONFIGURE aa = AUTOCONFIGURE_1, ab = AUTOCONFIGURE_1;
    int sa = 0, sb = 0, ba = 0, bb = 0;
    // If a single getter fails the lines count as unequal, because its variable would still hold
    // the initial value.
    if (FAILED(GetFlowControl(&fa)) || FAILED(async->GetFlowControl(&fb)) ||
        FAILED(GetAutoconfigureType(&aa)) || FAILED(async->GetAutoconfigureType(&ab)) ||
        FAILED(GetSpeed(&sa)) || FAILED(async->GetSpeed(&sb)) || FAILED(GetStopbits(&ba)) ||
        FAILED(async->GetStopbits(&bb)))
        return 0;
    return (fa == fb && aa == ab && sa == sb && ba == bb) ? 1 : 0;
}

HRESULT CAsyncLine::GetFlowControl(FLOW_CONTROL* value)
{
    return GetField(m_flowControl, value);
}

HRESULT CAsyncLine::SetFlowControl(FLOW_CONTROL value)
{
    if (value < 1 || value > 2)
        return E_INVALIDARG;
    return SetField(m_flowControl, value, MT_DATA_ASYNC_LINE_FLOW_CONTROL_CHANGED);
}

HRESULT CAsyncLine::GetSpeed(int* value)
{
    return GetField(m_nSpeed, value);
}

HRESULT CAsyncLine::SetSpeed(int value)
{
    // There is a lower bound but no list of permitted speeds, so 1 is accepted and 0 is refused.
    if (value < 1)
        return E_INVALIDARG;
    return SetField(m_nSpeed, value, MT_DATA_ASYNC_LINE_SPEED_CHANGED);
}

HRESULT CAsyncLine::GetStopbits(int* value)
{
    return GetField(m_nStopbits, value);
}

HRESULT CAsyncLine::SetStopbits(int value)
{
    // This also refuses -1, so the setter cannot return the field to its initial state.
    if (value != 1 && value != 2)
        return E_INVALIDARG;
    return SetField(m_nStopbits, value, MT_DATA_ASYNC_LINE_STOPBITS_CHANGED);
}

HRESULT CAsyncLine::GetAutoconfigureType(AUTOCONFIGURE* value)
{
    return GetField(m_autoconfigure, value);
}

HRESULT CAsyncLine::SetAutoconfigureType(AUTOCONFIGURE value)
{
    // The range is checked because an enum variable can hold a number that names no enumerator,
    // for example after a cast from int.
    if (value < 1 || value > 5)
        return E_INVALIDARG;
    return SetField(m_autoconfigure, value, MT_DATA_ASYNC_LINE_AUTOCONFIGURE_TYPE_CHANGED);
}

long CAsyncLine::OnSaveToArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The enums are written as int, which fixes their form in the archive. The sequence is
        // flow control, speed, stop bits, autoconfigure type.
        ar << static_cast<int>(m_flowControl) << m_nSpeed << m_nStopbits
           << static_cast<int>(m_autoconfigure);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CLine::OnSaveToArchive(ar);
}

long CAsyncLine::OnRestoreFromArchive(CArchiver& ar)
{
    HRESULT hr = Locked([&] {
        // The enums were saved as int, so they are read into int locals and cast afterwards; speed
        // and stop bits go straight into their fields.
        int flow = 0, autoconf = 0;
        ar >> flow >> m_nSpeed >> m_nStopbits >> autoconf;
        m_flowControl = static_cast<FLOW_CONTROL>(flow);
        m_autoconfigure = static_cast<AUTOCONFIGURE>(autoconf);
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    // The base part follows these four values in the archive, so it is read only after they have
    // been taken out.
    return CLine::OnRestoreFromArchive(ar);
}

long CAsyncLine::SaveConfigFile(CIniFile& file, const char* section)
{
    HRESULT hr = Locked([&] {
        // The && chain ends at the first failed write, and CLine then writes nothing.
        bool ok = devstore::WriteIniInt(file, section, "FlowControl", m_flowControl) &&
                  devstore::WriteIniInt(file, section, "Speed", m_nSpeed) &&
                  devstore::WriteIniInt(file, section, "Stopbits", m_nStopbits) &&
                  devstore::WriteIniInt(file, section, "AutoconfigureType", m_autoconfigure);
        return ok ? S_OK : E_FAIL;
    });
    if (FAILED(hr))
        return E_FAIL;
    return CLine::SaveConfigFile(file, section);
}

long CAsyncLine::ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& kind)
{
    HRESULT hr = Locked([&] {
        // Each field's present value is passed as the default, so a section that holds only Speed
        // changes the speed and leaves the other three settings alone. The fields are set
        // directly, without the setters' messages.
        m_flowControl = static_cast<FLOW_CONTROL>(
            devstore::ReadIniInt(file, section, "FlowControl", m_flowControl));
        m_nSpeed = devstore::ReadIniInt(file, section, "Speed", m_nSpeed);
        m_nStopbits = devstore::ReadIniInt(file, section, "Stopbits", m_nStopbits);
        m_autoconfigure = static_cast<AUTOCONFIGURE>(
            devstore::ReadIniInt(file, section, "AutoconfigureType", m_autoconfigure));
        return S_OK;
    });
    if (FAILED(hr))
        return hr;
    return CLine::ReadConfigFile(file, section, kind);
}
