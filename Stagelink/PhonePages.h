// The three pages that ask for a pair of ISDN numbers: "SetupLayer12\POTSDState" (the numbers
// that ring the analog ports, also the line's local numbers), "SetupLayer12\LDNDState" (the
// line's local numbers, the seeds of detection) and "SetupLayer12\ISDNPhoneDState" (the remote
// numbers a PPP connection over ISDN dials). One pair check serves all three: numbers compare by
// their digits, a number used elsewhere on the router is refused, swapping the port or local pair
// is accepted.
#pragma once

#include "Platform/CString.h"
#include "Stagelink/LinkPageState.h"
#include "Widgetry/PhoneEdit.h"
#include "Widgetry/WizardTopic.h"

class CPOTSService;

enum class PhonePageKind { Ports, Local, Remote };

struct PhonePageLayout {
    UINT templateId;
    int field1, field2, indicator1, indicator2;
    UINT hover1, hover2, help1, help2, helpDefault;
    int winHelp;
};

class CPhonePairDlg : public CWizardTopic {
public:
    static constexpr int kPrompt = 1048, kHelpPane = 9990, kLimit = 239;

    CPhonePairDlg(const PhonePageLayout& layout, CWnd* parent);

    // E_INVALIDARG for a null text; E_FAIL when the field is missing.
    HRESULT SetNumber(int n, const char* text);
    HRESULT GetNumber(int n, CString& text);
    HRESULT SetPrompt(UINT stringId);
    const PhonePageLayout& Layout() const { return m_layout; }

    BOOL OnInitDialog() override;

private:
    PhonePageLayout m_layout;
    CPhoneEdit m_edit1, m_edit2;
};

// The analog ports page (3606), the local numbers page (3607), the remote numbers page (3603).
class CPOTSDlg : public CPhonePairDlg {
public:
    explicit CPOTSDlg(CWnd* parent) : CPhonePairDlg({3606, 1030, 1031, 1032, 1033, 5036, 5037, 8082, 8083, 8080, 2021}, parent) {}
};
class CLDNDlg : public CPhonePairDlg {
public:
    explicit CLDNDlg(CWnd* parent) : CPhonePairDlg({3607, 1035, 1036, 1037, 1038, 5039, 5040, 8102, 8103, 8100, 2020}, parent) {}
};
class CISDNPhoneDlg : public CPhonePairDlg {
public:
    explicit CISDNPhoneDlg(CWnd* parent) : CPhonePairDlg({3603, 1020, 1021, 1022, 1023, 5028, 5029, 8041, 8042, 8040, 2009}, parent) {}
};

class CPhonePairState : public CLinkPageState {
protected:
    CPhonePairState(PhonePageKind kind, UINT title, UINT ispSkip, UINT rcnSkip)
        : CLinkPageState(title, ispSkip, rcnSkip), m_kind(kind)
    {
    }

    HRESULT OnInit(DWORD initFlags) override;
    HRESULT LoadPage() override;
    HRESULT SavePage() override;
    // The first-connection BRI test shared by the port and local pages.
    HRESULT FirstBriConnection();
    // The interface's analog port service (null: none).
    HRESULT PortService(CPOTSService*& service);

    PhonePageKind m_kind;
    CPhonePairDlg* m_pPage = nullptr;

private:
    HRESULT Stored(CString& s1, CString& s2);
    HRESULT Store(const CString& t1, const CString& t2);
    // The duplicate lookups of one number; 1 when refused (its help shown), 0, or an error.
    HRESULT CheckElsewhere(int n, const CString& text, const CString& other);
};

class CPOTSDState : public CPhonePairState {
public:
    CPOTSDState() : CPhonePairState(PhonePageKind::Ports, 5008, 0, 0) {}

protected:
    HRESULT AppliesTest() override;
};

class CLDNDState : public CPhonePairState {
public:
    CLDNDState() : CPhonePairState(PhonePageKind::Local, 5009, 0, 0) {}

protected:
    HRESULT AppliesTest() override;
};

class CISDNPhoneDState : public CPhonePairState {
public:
    CISDNPhoneDState() : CPhonePairState(PhonePageKind::Remote, 5005, 9005, 9006) {}

protected:
    HRESULT AppliesTest() override;
    bool Claims(DWORD code) const override;
    HRESULT OnMessage(DWORD group, DWORD msg, LPARAM param) override;
    // Never skipped while both remote numbers are empty.
    HRESULT IsSkippable(int* skippable) override;
};
