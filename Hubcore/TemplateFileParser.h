// CTemplateFileParser: reads the fields of a configuration template (".tpl"), holds the values
// given to them and writes the finished configuration text.
//
// A template is a head up to and including the first line holding "Kolvex Trellan Template",
// then router text in which "<...>" tags stand for values. A tag defines a field
// (<token,"display text",Type,"category">, Type one of String, Number, IPAddress, IPXAddress) or
// refers to one defined earlier (<token>, or <token,anything>); tokens match without regard to
// case. A tag holds at most 500 characters; a template at most 1000 fields. Generate writes the
// template with every tag replaced by its field's value; the head is copied as it stands.
//
// Not thread-safe: one owner uses it (the state that chose the template, then the model).
#pragma once

#include "Hubcore/TemplateFieldTypes.h"
#include "Platform/CString.h"
#include "Platform/WinTypes.h"

#include <string>
#include <unordered_map>
#include <vector>

inline constexpr int TEMPLATE_MAX_FIELDS = 1000;
inline constexpr int TEMPLATE_MAX_TAG = 500;
inline constexpr const char* TEMPLATE_MARKER = "Kolvex Trellan Template";

class CTemplateFileParser {
public:
    CTemplateFileParser() = default;
    // Copies own their field table.
    CTemplateFileParser(const CTemplateFileParser&) = default;
    CTemplateFileParser& operator=(const CTemplateFileParser&) = default;
    virtual ~CTemplateFileParser() = default;

    HRESULT SetInputFileName(const CString& name);
    HRESULT SetOutputFileName(const CString& name);
    // S_OK and the name; E_FAIL while it is empty.
    HRESULT GetInputFileName(CString& name);
    HRESULT GetOutputFileName(CString& name);

    // Reads the input's fields. S_OK; E_FAIL when the input cannot be read (nothing changed), has
    // no marker line (nothing changed), or holds a bad tag, a tag above 500 characters or a
    // 1001st field (the fields before it stay; GetErrorOffset names the tag). An unclosed tag at
    // the end is dropped. Each call starts a new field table.
    HRESULT Parse();
    // Writes the output: the input with every tag replaced by its field's value (the unclosed
    // tag at the end dropped), beside the output file, then renamed over it, readable by the
    // owner only. S_OK; E_FAIL when a file cannot be read or written or a tag names no field
    // (the earlier output stays as it was).
    HRESULT Generate();

    // The number of fields; E_POINTER for null.
    HRESULT GetNumberOfFields(int* count);
    // The field's texts; E_FAIL for an index outside 0 to count-1.
    HRESULT GetFieldToken(int index, CString& text);
    HRESULT GetFieldDisplayText(int index, CString& text);
    HRESULT GetFieldCategory(int index, CString& text);
    HRESULT GetFieldValue(int index, CString& text);
    // E_FAIL for a bad index; E_INVALIDARG for a value that is not of the field's form
    // (IsValidTemplateValue), which is not taken.
    HRESULT SetFieldValue(int index, const CString& value);
    HRESULT GetFieldType(int index, FTID* type);
    // The caller's own value per field, never read by the parser.
    HRESULT GetFieldData(int index, DWORD_PTR* data);
    HRESULT SetFieldData(int index, DWORD_PTR data);
    // Positions of the "<" and ">" of the last tag Parse read, counted from the first character
    // after the marker line (a CR LF counts as one). For a tag refused for its length the end is
    // that of the tag before it. E_POINTER for a null out.
    HRESULT GetErrorOffset(int* start, int* end);

private:
    struct Field {
        CString token;
        CString displayText;
        FTID type = FTID_NONE;
        CString category;
        CString value;
        DWORD_PTR data = 0;
    };

    // Finds the marker line: true with the offset of the first byte after it.
    static bool _verify(const std::string& text, size_t* bodyStart);
    // Takes one tag's text as a definition or a reference; false refuses it.
    bool _addField(const std::string& tag);
    static FTID _ft(std::string_view word) { return TemplateFieldType(word); }
    // Index of the field whose token equals token without regard to case; -1 when none.
    int _findField(std::string_view token) const;
    bool _exists(int index) const { return index >= 0 && index < static_cast<int>(m_fields.size()); }

    std::vector<Field> m_fields;
    std::unordered_map<std::string, int> m_index;  // lower-case token -> field
    int m_nErrorStart = 0;
    int m_nErrorEnd = 0;
    CString m_strInputFileName;
    CString m_strOutputFileName;
};
