/*
 * Runs the dialog page for an IPX network number and its frame type. The accessors work directly
 * on the controls, so without a window the getters give an empty number or an unknown frame type
 * and the setters do nothing. The kind is the exception: it is kept in a member and applied again
 * once the dialog exists.
 */
#include "Stagenet/IPXAddressTopic.h"

#include "Window/Controls.h"

namespace {

// The order must match the entries of the frame type list, since positions are converted both ways
// through it.
constexpr IPX_FRAMING_TYPE kByIndex[] = {IPX_FRAMING_ARPA, IPX_FRAMING_NOVELL_ETHER, IPX_FRAMING_SAP, IPX_FRAMING_SNAP};

}  // namespace

CIPXAddressTopic::CIPXAddressTopic(CWnd* parent) : CAddressTopic(IDD, kCaption, parent) { m_nWinHelpID = 3001; }

BOOL CIPXAddressTopic::OnInitDialog()
{
    // Eight characters hold the eight hexadecimal digits of a 32-bit IPX network number.
    if (m_number.SubclassDlgItem(kNumber, this))
        m_number.SendMessage(EM_LIMITTEXT, 8, 0);
    const BOOL done = CAddressTopic::OnInitDialog();
    SetKind(m_kind);
    return done;
}

void CIPXAddressTopic::SetKind(DWORD kind)
{
    m_kind = kind;
    // Old help entries go first, so that switching kinds does not leave both sets registered.
    RemoveAllHelp();
    if (kind == 1) {
        SetHelpID(kNumber, 6536, 9561, kNumberIndicator);
        SetHelpID(kFrameType, 6535, 9562, kFrameIndicator);
        SetHelpID(9560);
        m_nWinHelpID = 3001;
    } else {
        SetHelpID(kNumber, 6510, 9511, kNumberIndicator);
        SetHelpID(kFrameType, 6509, 9512, kFrameIndicator);
        SetHelpID(9510);
        m_nWinHelpID = 2017;
    }
    AddAllToolTips();
}

CString CIPXAddressTopic::GetNumber()
{
    CString text;
    if (::IsWindow(m_number.m_hWnd))
        m_number.GetWindowText(text);
    return text;
}

void CIPXAddressTopic::SetNumber(const char* number)
{
    if (::IsWindow(m_number.m_hWnd))
        m_number.SetWindowText(number);
}

IPX_FRAMING_TYPE CIPXAddressTopic::GetFrameType()
{
    CWnd* combo = ::IsWindow(m_hWnd) ? GetDlgItem(kFrameType) : nullptr;
    if (!combo)
        return IPX_FRAMING_UNKNOWN;
    const int index = static_cast<int>(combo->SendMessage(CB_GETCURSEL, 0, 0));
    // An empty selection gives -1, which the range test turns into unknown.
    return index >= 0 && index < 4 ? kByIndex[index] : IPX_FRAMING_UNKNOWN;
}

void CIPXAddressTopic::SetFrameType(IPX_FRAMING_TYPE type)
{
    CWnd* combo = ::IsWindow(m_hWnd) ? GetDlgItem(kFrameType) : nullptr;
    if (!combo)
        return;
    // A type missing from the table selects entry 2, IPX_FRAMING_SAP.
    int index = 2;
    for (int i = 0; i < 4; ++i)
        if (kByIndex[i] == type)
            index = i;
    combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void CIPXAddressTopic::EnableFrameType(bool enable)
{
    if (!::IsWindow(m_hWnd))
        return;
    for (int id : {kFrameType, kFrameLabel})
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(enable ? TRUE : FALSE);
    // Clearing the selection makes GetFrameType answer unknown while the list is disabled.
    if (!enable)
        if (CWnd* combo = GetDlgItem(kFrameType))
            combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void CIPXAddressTopic::ClearIndicators()
{
    for (int id : {kNumberIndicator, kFrameIndicator})
        ClearErrorIndicatorRaw(id);
}
