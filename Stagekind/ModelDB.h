// The model database "ModelDB.txt": one line per router model of a package, comma-separated:
// model, a word kept but not used, seven option words (firewall, NAT, PAT, IPX, DHCP, POTS,
// autospid; each set when it is exactly that word), the built-in WAN interface ("none" or a card
// name), the number of Ethernet interfaces, the number of card slots, then the names of the cards
// offered. Only lines of the package's models are taken.
//
// The read is bounded and all or nothing: the file is at most kMaxFileSize bytes, a line is cut
// at kMaxLineLength characters (the rest of it is dropped), a model listed twice keeps its first
// line, card names past ten are ignored; an empty line, or a model's line with fewer than twelve
// fields or with a carriage return inside, refuses the whole file and leaves the table as it was.
#pragma once

#include "Devstore/InterfaceTypes.h"

#include <string>
#include <vector>

struct _MODEL_DB_INFO {
    static constexpr int kMaxCards = 10;
    std::string strModel;
    std::string strUnused;
    int bFirewall = 0;
    int bNAT = 0;
    int bPAT = 0;
    int bIPX = 0;
    int bDHCP = 0;
    int bPOTS = 0;
    int bAutoSPID = 0;
    std::string strOnboardWAN;
    int nEthernets = 0;
    int nCardSlots = 0;
    std::string strCards[kMaxCards];
};

class CModelDB {
public:
    static constexpr const char* kFileName = "ModelDB.txt";
    static constexpr size_t kMaxFileSize = 1 << 20;
    static constexpr size_t kMaxLineLength = 1024;
    static constexpr int kMaxNames = 49;
    static constexpr int kMaxFields = 49;

    // Reads the text for the package's model list (models separated by commas, spaces or tabs).
    // false, the table unchanged, for an empty model list or a refused text.
    bool Parse(const std::string& text, const char* supportedTypes);
    // Reads the file (false when it cannot be read or is larger than kMaxFileSize).
    bool Read(const std::string& path, const char* supportedTypes);

    // The models in file order.
    const std::vector<_MODEL_DB_INFO>& Models() const { return m_models; }
    bool Empty() const { return m_models.empty(); }
    // Exact comparison; null when the model is not in the table.
    const _MODEL_DB_INFO* Find(const std::string& model) const;

    // "ISDN BRI" BRI, "Serial" serial, "T1 DSU/CSU" T1, "56k DSU/CSU" CSU/DSU, "ISDN BRI (Leased)"
    // leased BRI; anything else INTERFACE_NONE.
    static INTERFACE_TYPE GetCardInterfaceType(const std::string& name);
    // The models that only a configuration template can set up: WN-H to WN-S and WN-T.
    static bool IsTemplateOnly(const std::string& model);

private:
    std::vector<_MODEL_DB_INFO> m_models;
};
