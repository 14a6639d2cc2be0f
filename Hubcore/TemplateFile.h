// CTemplateFile: a line-based template reader. Each "<display text,Type>" tag of a line becomes
// a "%t" placeholder there and a field (Type: String, Number, IPAddress or IPXAddress, without
// regard to case); GetLine gives a line with its placeholders filled from its fields' values.
//
// Lines end at a newline and keep it; text after the last newline is not taken. A line holds at
// most 510 characters, a tag at most 255; a "<" inside a tag, a ">" outside one or a newline
// inside one makes the file invalid. Not thread-safe.
#pragma once

#include "Hubcore/TemplateFieldTypes.h"
#include "Localsys/IPAddress.h"
#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <string>
#include <vector>

inline constexpr int TEMPLATE_FILE_MAX_LINE = 510;
inline constexpr int TEMPLATE_FILE_MAX_TAG = 255;

class CTemplateFile {
public:
    // No file: the validity is E_UNEXPECTED.
    CTemplateFile() = default;
    // As Open(path); its answer is the validity.
    explicit CTemplateFile(const char* path);
    virtual ~CTemplateFile() = default;
    CTemplateFile(const CTemplateFile&) = delete;
    CTemplateFile& operator=(const CTemplateFile&) = delete;

    // Reads the file. E_POINTER for null; E_UNEXPECTED when a file was opened before; E_FAIL when
    // the file cannot be read (a missing file too); else the answer of reading its lines and tags
    // (S_OK, or E_FAIL for a malformed file), which becomes the validity.
    HRESULT Open(const char* path);
    HRESULT IsValid() const { return m_hrValid; }

    // Each accessor answers the validity while it is a failure.
    HRESULT GetNumberOfLines(int* count);
    HRESULT GetNumberOfFields(int* count);
    // E_INVALIDARG for an index outside 0 to count-1.
    HRESULT GetFieldDisplayText(int index, CString& text);
    // The FTID of the field; E_POINTER; E_INVALIDARG.
    HRESULT GetFieldType(int index, DWORD* type);
    // The value by the field's type: the text of a String, the address of an IPAddress, the
    // number of a Number or IPXAddress. E_INVALIDARG for a bad index or a form of another type;
    // E_FAIL for a field without a valid type.
    HRESULT GetFieldValue(int index, CString& text);
    HRESULT GetFieldValue(int index, CIPAddress& address);
    HRESULT GetFieldValue(int index, DWORD* number);
    // E_POINTER for a null text or address; E_INVALIDARG for a bad index, a form of another type,
    // a text with a control character, "|" or "?", or an address that is not a dotted quad (the
    // value is not taken).
    HRESULT SetFieldValue(int index, const char* text);
    HRESULT SetFieldValue(int index, const CIPAddress* address);
    HRESULT SetFieldValue(int index, DWORD number);
    // The line with its placeholders replaced in order by the values of its fields (numbers in
    // decimal); a placeholder without a field of its own stays empty. E_INVALIDARG.
    HRESULT GetLine(int line, CString& out);

private:
    struct Field {
        int line = 0;
        DWORD type = FTID_NONE;
        CString displayText;
        CString text;
        CIPAddress address;
        DWORD number = 0;
    };

    HRESULT ProcessFile(const std::string& bytes);
    // The field at index, or E_INVALIDARG.
    HRESULT FieldAt(int index, Field** field);
    // The field at index for reading a value of a kind: E_FAIL for a field of no valid type,
    // E_INVALIDARG for one whose type is not of the kind (or no field at index).
    HRESULT ValueField(int index, bool (*ofKind)(DWORD type), Field** field);

    HRESULT m_hrValid = E_UNEXPECTED;
    bool m_bOpened = false;
    std::vector<std::string> m_lines;
    std::vector<Field> m_fields;
};
