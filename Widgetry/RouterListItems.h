// The entries of the router list (CRouterListCtrl): a recorded router, or a package entry that
// adds a new router of a package ("Add a New") or creates a configuration file for it ("Create
// File for").
#pragma once

#include "Localsys/HostPC.h"

struct ITLState;
class CPackageInfo;

enum ROUTER_LIST_ITEM_TYPE { ROUTER_LIST_ROUTER = 1, ROUTER_LIST_PACKAGE = 2 };

class CRouterListItem {
public:
    explicit CRouterListItem(int type) : m_nType(type) {}
    virtual ~CRouterListItem() = default;
    int m_nType;
};

class CRouterInfo : public CRouterListItem {
public:
    CRouterInfo() : CRouterListItem(ROUTER_LIST_ROUTER) {}
    ITLState* m_pState = nullptr;        // a state tied to the router; the list sets none
    CPackageInfo* m_pPackage = nullptr;  // the router's package's "add" entry; null when none
    _ROUTER_INFO m_info{};               // copy of the recorded router
};

class CPackageInfo : public CRouterListItem {
public:
    CPackageInfo() : CRouterListItem(ROUTER_LIST_PACKAGE) {}
    const _PACKAGE_INFO* m_pInfo = nullptr;
    BOOL m_bCreateFile = FALSE;  // 1: "Create File for", 0: "Add a New"
    int m_nRouterImage = 0;
    int m_nCreateFileImage = 0;
    int m_nAddImage = 0;
};
