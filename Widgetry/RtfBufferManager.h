// CRtfBufferManager: one loaded RTF help text file, cut into numbered sections, and the streaming
// of a section into a rich edit control.
//
// File form: the prologue (the opening of every composed document) runs from the start to the
// first cut; "COMMENTS" ... "/COMMENTS" is ignored, "HEADER" ... "/HEADER" goes before and
// "FOOTER" ... "/FOOTER" after every section, each only when its word first occurs before the
// first "RTFID_"; a section opens with "RTFID_<n>" ended by a space, CR or LF, its text starts
// past the first "\par" from two characters after that end (and past the blanks, CRs, LFs and tabs
// that follow) and runs to the next "RTFID_" or the end of the file. Words match case-sensitively
// anywhere, RTF words included; the cutting writes a zero at each word used. Every search stays
// inside the file: a section number ending at the file's last byte, or any malformed block or
// section, fails the load.
#pragma once

#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

class CRichEditCtrl;

struct _RTF_SECTION {
    UINT id;
    char* text;  // inside the manager's buffer
    _RTF_SECTION* next;
};

class CRtfBufferManager {
public:
    CRtfBufferManager() = default;
    virtual ~CRtfBufferManager();
    CRtfBufferManager(const CRtfBufferManager&) = delete;
    CRtfBufferManager& operator=(const CRtfBufferManager&) = delete;

    // Reads and cuts the file. FALSE when it cannot be read, a block lacks its closing word, a
    // section's number is 0, is not ended by a space, CR or LF, or its "\par" is missing.
    BOOL Load(const char* fileName);
    // The same for a file's bytes already read.
    BOOL LoadBytes(std::string_view bytes, const char* fileName);
    // The first section with that id. E_POINTER for null; E_FAIL when there is none.
    HRESULT GetText(UINT id, char** text);
    // Shows the section in the control: a non-empty text is streamed in as RTF (prologue, header,
    // section, footer and one "}" per "{" the prologue leaves open); a null or empty one clears it.
    // A composed document larger than the control's stream buffer shows nothing.
    HRESULT SetString(CRichEditCtrl* control, char* sectionText);

    const CString& GetFileName() const { return m_strFileName; }
    // The document SetString streams for a section text.
    std::string Compose(const char* sectionText) const;

    // The stream callback of EM_STREAMIN: cookie is the manager.
    static DWORD EditStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* delivered);

private:
    DWORD Stream(LPBYTE buffer, LONG size, LONG* delivered);
    void FreeSections();

    CString m_strFileName;
    std::vector<char> m_document;  // the file's bytes and a terminating zero; as a string, the prologue
    char* m_pszSection = nullptr;
    char* m_pszHeader = nullptr;
    char* m_pszFooter = nullptr;
    _RTF_SECTION* m_pSections = nullptr;
    bool m_bDelivered = false;
};
