// The pages of the firewall folder: publish servers (4000), the servers' Ethernet (4001), the
// server types (4004), LAN traffic control (4005), and the three server address pages (4002,
// 4006, 4003). The pages move values between their controls and the states; the logic is in the
// states.
#pragma once

#include "Platform/CString.h"
#include "Widgetry/IPEditControl.h"
#include "Widgetry/WizardTopic.h"
#include "Window/Gdi.h"

#include <map>
#include <memory>

// A page whose pictures change: a picture control shows a bitmap of the current module, loaded
// once and kept by the page.
class CGuardTopic : public CWizardTopic {
public:
    static constexpr int kHelpPane = 1031;
    CGuardTopic(UINT templateId, CWnd* parent);
    // E_FAIL without the control or the bitmap.
    HRESULT ShowPicture(int control, UINT bitmap);
    // The bitmap a picture control shows, 0 when none was set by the page.
    UINT PictureOf(int control) const;
    // E_FAIL without the control.
    HRESULT EnableControl(int id, BOOL enable);

private:
    std::map<UINT, std::unique_ptr<CBitmap>> m_bitmaps;
    std::map<int, UINT> m_shown;
};

class CInetSrvDDlg : public CGuardTopic {
public:
    static constexpr UINT IDD = 4000;
    static constexpr int kYes = 1039, kNo = 1038;
    explicit CInetSrvDDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    int GetPublish() const { return bPublish; }
    // Checks Yes (1) or No (0).
    void SetPublish(int publish);

protected:
    afx_msg void OnYes();
    afx_msg void OnNo();
    DECLARE_MESSAGE_MAP()

private:
    int bPublish = 0;
};

class CInetSrvIFDDlg : public CGuardTopic {
public:
    static constexpr UINT IDD = 4001;
    static constexpr int kEthernet0 = 1040, kEthernet1 = 1041, kPicture = 1003;
    explicit CInetSrvIFDDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    int GetServerEthernet() const { return nServerEthernet; }
    // Checks the Ethernet's radio and shows its picture.
    void SetServerEthernet(int ethernet);
    // 0 or 1 that radio, any other value both. E_FAIL for a missing control.
    HRESULT EnableEthernet(int which, BOOL enable);

protected:
    afx_msg void OnEthernet0();
    afx_msg void OnEthernet1();
    DECLARE_MESSAGE_MAP()

private:
    int nServerEthernet = 0;
};

class CInetSrvTypeDDlg : public CGuardTopic {
public:
    static constexpr UINT IDD = 4004;
    static constexpr int kCombined = 1044, kWeb = 1042, kMail = 1011, kFtp = 1043, kIndicator = 1046;
    explicit CInetSrvTypeDDlg(CWnd* parent);
    BOOL OnInitDialog() override;

    // With bSingleAddress 1 the combined server excludes web and mail servers.
    void SetSingleAddress(int single) { bSingleAddress = single; }
    int GetSingleAddress() const { return bSingleAddress; }
    void SetCombined(BOOL checked);
    void SetWeb(BOOL checked) { SetWebOrMail(kWeb, checked); }
    void SetMail(BOOL checked) { SetWebOrMail(kMail, checked); }
    void SetFtp(BOOL checked);
    BOOL IsChecked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }

protected:
    afx_msg void OnCombined();
    afx_msg void OnWebOrMail();
    DECLARE_MESSAGE_MAP()

private:
    void SetWebOrMail(int id, BOOL checked);
    void Check(int id, BOOL checked) { CheckDlgButton(id, checked ? BST_CHECKED : BST_UNCHECKED); }

    int bSingleAddress = 0;
};

class CLANProtectDDlg : public CGuardTopic {
public:
    static constexpr UINT IDD = 4005;
    static constexpr int kAllowTo0 = 1040, kAllowTo1 = 1041;
    static constexpr int kPicture0 = 1001, kPicture1 = 1002, kPictureRouter = 1053;
    explicit CLANProtectDDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    // The boxes (after the page's data exchange) and their pictures.
    void SetAllow(int allowTo0, int allowTo1);
    int GetAllowTo0();
    int GetAllowTo1();

protected:
    afx_msg void OnAllow();
    DECLARE_MESSAGE_MAP()

private:
    void Exchange();
    int bAllowTo0 = 1;
    int bAllowTo1 = 1;
};

// An address page: one address field per server kind (combined, web, mail, FTP), each with its
// picture and, on the pages that check, its error indicator.
class CInetSrvAddrsTopic : public CGuardTopic {
public:
    static constexpr int kFields[4] = {1044, 1042, 1011, 1043};
    static constexpr int kIndicators[4] = {1046, 1015, 1014, 1016};
    static constexpr int kPictures[4] = {1049, 1050, 1051, 1052};

    CInetSrvAddrsTopic(UINT templateId, CWnd* parent);
    BOOL OnInitDialog() override;
    // Field k (0 combined .. 3 FTP): shows address and enables the field.
    void SetAddress(int k, const CString& address, BOOL enable = TRUE);
    void EnableAddress(int k, BOOL enable);
    CString GetAddress(int k);

protected:
    // Tooltips and help of the four fields; indicators -1 for none.
    virtual void AddFieldHelp() = 0;

    CIPEditControl m_fields[4];
};

class CInetSrvISPAddrsDDlg : public CInetSrvAddrsTopic {
public:
    static constexpr UINT IDD = 4002;
    explicit CInetSrvISPAddrsDDlg(CWnd* parent);

protected:
    void AddFieldHelp() override;
};

class CInetSrvLANPromptDDlg : public CInetSrvAddrsTopic {
public:
    static constexpr UINT IDD = 4006;
    explicit CInetSrvLANPromptDDlg(CWnd* parent);

protected:
    void AddFieldHelp() override;
};

class CInetSrvLANAddrsDDlg : public CInetSrvAddrsTopic {
public:
    static constexpr UINT IDD = 4003;
    explicit CInetSrvLANAddrsDDlg(CWnd* parent);

protected:
    void AddFieldHelp() override;
};
