// Address translation of the LAN (NAT, or PAT when overloaded): the public address pool, the
// outside connection, the LAN connections translated, the static translations that publish LAN
// servers and the NAT pools given to the router.
#pragma once

#include "Devstore/NatPool.h"
#include "Devstore/Service.h"
#include "Devstore/StaticTranslation.h"

#include <string>
#include <vector>

class CLayer2Node;

class CNATService : public CService {
public:
    // Moves and removes the references to a connection in one place.
    friend class CLayer2Replace;

    // overloaded: 1 for port translation (SERVICE_PAT), 0 for address translation.
    CNATService(CRouterData** root, int overloaded);
    // Empty texts, no outside node, the source's overloaded flag, then the typed assignment.
    CNATService(CNATService& source);
    ~CNATService() override;

    long OnSaveToArchive(CArchiver& ar) override;
    long OnRestoreFromArchive(CArchiver& ar) override;
    using CService::operator=;
    using CService::operator==;
    // The range goes to "NAT Settings" and to the own section, which is read after it; in a whole
    // file the service saved last takes that of "NAT Settings" (TemplateKeyClaims).
    long SaveConfigFile(CIniFile& file, const char* section) override;
    long ReadConfigFile(CIniFile& file, const char* section, CFG_TYPE& type) override;
    // The service, its translations and pools and, found again on root, its inside nodes.
    HRESULT MoveToRoot(CRouterData* root) override;
    // Texts through the setters (an empty source text keeps this one), the outside node when the
    // source's resolves, the flag, static translations and inside nodes; NAT pools stay.
    CService& operator=(CService& source) override;
    // NAT pools are not compared; two services without an outside node count as equal there.
    int operator==(CService& other) override;

    // ---- pool ----
    HRESULT GetPoolStart(char* buffer, unsigned long size);
    HRESULT GetPoolEnd(char* buffer, unsigned long size);
    HRESULT GetSubnetMask(char* buffer, unsigned long size);
    HRESULT GetPoolName(char* buffer, unsigned long size);
    // Empty: E_NAT_POOL_ADDRESS_EMPTY. Texts holding a control character or "|" are refused.
    HRESULT SetPoolStart(const char* address);
    HRESULT SetPoolEnd(const char* address);
    // Empty: E_INVALIDARG.
    HRESULT SetSubnetMask(const char* mask);
    HRESULT SetPoolName(const char* name);

    // ---- outside connection (kept as the node's identity) ----
    // The lookup's code; E_UNEXPECTED with null when no node has the stored identity.
    HRESULT GetOutsideLayer2Node(CLayer2Node** node);
    HRESULT SetOutsideLayer2Node(CLayer2Node* node);

    HRESULT GetOverloaded(int* overloaded);
    HRESULT SetOverloaded(int overloaded);
    // The same flag under its older name.
    HRESULT GetPortTranslation(int* portTranslation) { return GetOverloaded(portTranslation); }

    // ---- static translations ----
    // E_INVALIDARG for a null out-argument.
    HRESULT AddStaticTranslation(CStaticTranslation** translation);
    // Null text or negative port: E_INVALIDARG.
    HRESULT AddStaticTranslation(const char* insideAddress, int insidePort, const char* outsideAddress,
                                 int outsidePort);
    HRESULT GetStaticTranslation(int index, CStaticTranslation** translation);
    HRESULT GetNumberOfStaticTranslations(int* count);
    HRESULT RemoveStaticTranslation(int index);

    // ---- inside connections (the same node may stand more than once) ----
    HRESULT AddInsideLayer2Node(CLayer2Node* node);
    HRESULT GetInsideLayer2Node(int index, CLayer2Node** node);
    HRESULT GetNumberOfInsideLayer2Nodes(int* count);
    HRESULT RemoveInsideLayer2Node(int index);
    // Drops every entry holding that node.
    HRESULT RemoveInsideLayer2Node(CLayer2Node* node);

    // ---- NAT pools ----
    // E_INVALIDARG for a null out-argument.
    HRESULT AddNATPool(CNatPool** pool);
    // Any null text: E_INVALIDARG. The texts are not tested for address form.
    HRESULT AddNATPool(const char* first, const char* last, const char* mask, const char* name);
    HRESULT GetNATPool(int index, CNatPool** pool);
    HRESULT GetNumberOfNATPools(int* count);
    HRESULT RemoveNATPool(int index);

    // ---- derivation ----
    // One NAT pool from the service's range, and every LAN interface's first node as inside node.
    long GeneratePATPool();
    long GenerateSimplePool();

protected:
    HRESULT SetText(std::string& field, const char* text, HRESULT emptyCode, unsigned int message);
    // SetText of an address, in its canonical form.
    HRESULT SetAddress(std::string& field, const char* text, HRESULT emptyCode, unsigned int message);
    HRESULT GetText(const std::string& field, char* buffer, unsigned long size);

    std::string m_strPoolStart;
    std::string m_strPoolEnd;
    std::string m_strSubnetMask;
    std::string m_strPoolName;
    long m_lOutsideLayer2NodeID = 0;
    int m_bOverloaded = 0;
    std::vector<CStaticTranslation*> m_staticTranslations;
    std::vector<CLayer2Node*> m_insideNodes;
    std::vector<CNatPool*> m_natPools;
};
