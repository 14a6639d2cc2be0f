/*
 * Moves the cost-control answers between the page and the router data. Entering fills the page
 * from the KVT settings; leaving forward checks the times first and then writes the PPP
 * connections, the KVT settings and the time-range service, in that order. The KVT settings are
 * the source that later entries and the skip path read back, while the service receives a copy of
 * the same start and end. The page may be missing, so the methods test m_pPage before using it.
 */
#include "Stagenet/CostControl.h"

#include "Devstore/Interface.h"
#include "Devstore/KVTSettings.h"
#include "Devstore/PPPNode.h"
#include "Devstore/TimeRangeAccListService.h"
#include "Devstore/routerdata.h"
#include "Localsys/HostPC.h"
#include "Stagenet/CostControlTopic.h"
#include "Widgetry/ResourceText.h"
#include "Wizcore/StateTypes.h"

#include <cstring>

namespace {

// Together with kWindowEnd this spans the whole day. The pair is shown when no time is stored, and
// stored when the window is off.
constexpr const char* kWindowStart = "00:00";
constexpr UINT kStartIncompleteHelp = 4052, kEndIncompleteHelp = 4062;
constexpr const char* kWindowEnd = "23:59";

// The getter comes in as a member pointer so that start and end share one reader. A failed read
// gives an empty string, which OnEnterState replaces with the default time.
CString KvtText(CKVTSettings& kvt, HRESULT (CKVTSettings::*get)(char*, unsigned long))
{
    char text[101] = {};
    if (FAILED((kvt.*get)(text, sizeof text)))
        return {};
    return CString(text);
}

}  // namespace

// An existing service is reused, so repeated calls do not add a second one. One that is not of the
// expected class gives E_FAIL, and the out pointer is then null.
HRESULT CCostControl::TimeRangeService(CRouterData& data, CTimeRangeAccListService** service)
{
    *service = nullptr;
    CService* found = nullptr;
    if (SUCCEEDED(data.GetService(&found, SERVICE_TIMERANGEACCLIST, 0)) && found) {
        *service = dynamic_cast<CTimeRangeAccListService*>(found);
        return *service ? S_OK : E_FAIL;
    }
    // The type is declared as supported before a service of it is added; a failure here ends the
    // attempt with nothing added.
    HRESULT hr = data.AddSupportedService(SERVICE_TIMERANGEACCLIST);
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = data.AddService(SERVICE_TIMERANGEACCLIST, &found)))
        return hr;
    *service = dynamic_cast<CTimeRangeAccListService*>(found);
    return *service ? S_OK : E_FAIL;
}

HRESULT CCostControl::OnInit(DWORD)
{
    LoadSkipName(9047);
    // Only lack of memory stops the state. After another failure m_pPage can stay null: entering
    // then skips the filling, and leaving forward gives E_FAIL.
    return CreateTopic(&m_pPage) == E_OUTOFMEMORY ? E_OUTOFMEMORY : S_OK;
}

HRESULT CCostControl::OnOKToSkip()
{
    CRouterData* data = nullptr;
    if (FAILED(GetRouterData(data)) || !data)
        return 1;
    // The package name is compared exactly, including case. A failed lookup on the way counts as
    // "not this router" and gives 1.
    const _PACKAGE_INFO* package = nullptr;
    if (FAILED(data->GetRoutersPackage(&package)) || !package || std::strcmp(package->szName, "Wren Router") != 0)
        return 1;
    CInterface* bri = nullptr;
    return SUCCEEDED(data->GetInterface(&bri, INTERFACE_BRI, -1, -1)) && bri ? 0 : 1;
}

// More than a query: when the page is marked skipped, the stored window is copied into the
// time-range service, which is created if need be. Failures on that path are not reported; S_OK is
// the answer unless the out pointer is null.
HRESULT CCostControl::IsSkippable(int* skipped)
{
    if (!skipped)
        return E_POINTER;
    *skipped = 0;
    CRouterData* data = nullptr;
    if (GetSkipName().IsEmpty() || FAILED(GetRouterData(data)) || !data)
        return S_OK;
    // GetBuffer lends out the string's own storage as a writable pointer, and ReleaseBuffer must
    // follow before the string is used again.
    CString name = GetSkipName();
    data->GetSkippedDialogSetting(name.GetBuffer(), skipped);
    name.ReleaseBuffer();
    if (*skipped) {
        CKVTSettings* kvt = nullptr;
        CTimeRangeAccListService* range = nullptr;
        if (SUCCEEDED(data->GetKVTSettings(&kvt)) && kvt && SUCCEEDED(TimeRangeService(*data, &range))) {
            range->SetStartTime(KvtText(*kvt, &CKVTSettings::GetStartTime));
            range->SetEndTime(KvtText(*kvt, &CKVTSettings::GetEndTime));
        }
    }
    return S_OK;
}

HRESULT CCostControl::OnEnterState(DWORD, ITLState**)
{
    if (m_pPage)
        m_pPage->ClearErrorIndicator();
    // The same test as for skipping, so a router that does not qualify passes over the page (1)
    // before any setting is read.
    if (OnOKToSkip() != 0)
        return 1;
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;
    CKVTSettings* kvt = nullptr;
    // A success code with a null pointer is turned into E_FAIL; otherwise the caller would take
    // the empty result for success.
    if (FAILED(hr = data->GetKVTSettings(&kvt)) || !kvt)
        return FAILED(hr) ? hr : E_FAIL;
    if (m_pPage) {
        int oneChannel = 0, window = 0;
        kvt->GetRestrictDataToOneBChannel(&oneChannel);
        kvt->GetRestrictTimeDurationForDataCall(&window);
        m_pPage->SetOneChannel(oneChannel);
        m_pPage->SetRestrictTime(window);
        CString start = KvtText(*kvt, &CKVTSettings::GetStartTime);
        CString end = KvtText(*kvt, &CKVTSettings::GetEndTime);
        m_pPage->SetTime(CCostControlTopic::kStart, start.IsEmpty() ? CString(kWindowStart) : start);
        m_pPage->SetTime(CCostControlTopic::kEnd, end.IsEmpty() ? CString(kWindowEnd) : end);
        m_pPage->ClearErrorIndicator();
    }
    ShowTopic(true);
    return 0;
}

HRESULT CCostControl::OnExitState(DWORD flags, ITLState**)
{
    RecordSkipVisit(flags);
    // Any other way out records the visit and drops the page's answers, leaving the router data as
    // it was.
    if (!(flags & TRANSITION_FORWARD))
        return 0;
    if (!m_pPage)
        return E_FAIL;
    m_pPage->ClearErrorIndicator();
    const BOOL oneChannel = m_pPage->GetOneChannel();
    const BOOL window = m_pPage->GetRestrictTime();
    CString start, end;
    // An incomplete field leaves its string empty. That blocks the exit only while the window is
    // on; with it off, both strings are replaced further down.
    const BOOL startValid = m_pPage->GetTime(CCostControlTopic::kStart, start);
    const BOOL endValid = m_pPage->GetTime(CCostControlTopic::kEnd, end);
    // A time that is not complete is refused with words that say so.
    if (window && !startValid) {
        m_pPage->SetErrorIndicator(CCostControlTopic::kStart, 1);
        m_pPage->DisplayHelpText(kStartIncompleteHelp, 1, 0);
        // With both times incomplete, both fields are marked but the help text stays the one about
        // the start.
        if (!endValid)
            m_pPage->SetErrorIndicatorRaw(CCostControlTopic::kEndIndicator, 0);
        return 1;
    }
    if (window && !endValid) {
        m_pPage->SetErrorIndicator(CCostControlTopic::kEnd, 1);
        m_pPage->DisplayHelpText(kEndIncompleteHelp, 1, 0);
        return 1;
    }
    CRouterData* data = nullptr;
    HRESULT hr = GetRouterData(data);
    if (FAILED(hr))
        return hr;

    int count = 0;
    if (FAILED(hr = data->GetNumberOfInterfaces(&count)))
        return hr;
    for (int i = 0; i < count; ++i) {
        CInterface* itf = nullptr;
        INTERFACE_TYPE type = INTERFACE_NONE;
        if (FAILED(hr = data->GetInterface(i, &itf)) || !itf)
            return FAILED(hr) ? hr : E_FAIL;
        if (FAILED(hr = itf->GetType(&type)))
            return hr;
        if (type != INTERFACE_BRI)
            continue;
        // A BRI interface without a PPP connection has no multilink to set.
        CLayer2Node* node = nullptr;
        if (FAILED(itf->GetLayer2Node(&node, LAYER_2_PPP, static_cast<const char*>(nullptr))) || !node)
            continue;
        auto* ppp = dynamic_cast<CPPPNode*>(node);
        if (!ppp)
            return E_FAIL;
        // The sense is inverted: restricting data to one B channel (checked) writes multilink 0,
        // and unchecked writes 1.
        if (FAILED(hr = ppp->SetMultiLink(oneChannel ? 0 : 1)))
            return hr;
    }

    // Times left in the fields do not count with the window off: 08:00 and 18:00 on the page are
    // stored as 00:00 and 23:59, with the restriction flag 0.
    if (!window) {
        start = kWindowStart;
        end = kWindowEnd;
    }
    CKVTSettings* kvt = nullptr;
    if (FAILED(hr = data->GetKVTSettings(&kvt)) || !kvt)
        return FAILED(hr) ? hr : E_FAIL;
    // The chain stops at the first failure with its code in hr; settings written before it remain.
    if (FAILED(hr = kvt->SetRestrictDataToOneBChannel(oneChannel ? 1 : 0)) ||
        FAILED(hr = kvt->SetRestrictTimeDurationForDataCall(window ? 1 : 0)) || FAILED(hr = kvt->SetStartTime(start)) ||
        FAILED(hr = kvt->SetEndTime(end)))
        return hr;
    CTimeRangeAccListService* range = nullptr;
    // The service gets the very strings just stored in the KVT settings, which keeps the two in
    // step.
    if (FAILED(hr = TimeRangeService(*data, &range)))
        return hr;
    if (FAILED(hr = range->SetStartTime(start)) || FAILED(hr = range->SetEndTime(end)))
        return hr;
    return 0;
}

HRESULT CCostControl::OnGetDisplayName(CString& text)
{
    text = widgetry::LoadText(6553);
    return S_OK;
}

HRESULT CCostControl::GetName(CString& name)
{
    name = widgetry::LoadText(6554);
    return S_OK;
}
