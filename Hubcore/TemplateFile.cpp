/*
 * Reads a template into two tables, the lines with "%t" where tags stood and the typed fields
 * taken from those tags, and rebuilds single lines from the current values. Open has to succeed
 * first: its result is kept in m_hrValid, and the accessors return that while it is a failure.
 * Each field records the number of its line, and fields are stored in the order of their tags.
 * GetLine relies on both to pair placeholders with values. The setters change only values, so the
 * tables keep their shape after reading.
 */
#include "Hubcore/TemplateFile.h"

#include "Platform/Files.h"

namespace {

bool IsValidType(DWORD type) { return type >= FTID_STRING && type <= FTID_IPXADDRESS; }

// Both types keep their value in the DWORD member number, so one getter and one setter serve them.
bool IsNumberType(DWORD type) { return type == FTID_NUMBER || type == FTID_IPXADDRESS; }

bool IsStringType(DWORD type) { return type == FTID_STRING; }

bool IsAddressType(DWORD type) { return type == FTID_IPADDRESS; }

}  // namespace

// Open returns early without touching m_hrValid, so its answer is stored here as well; a null path
// thus leaves E_POINTER as the validity.
CTemplateFile::CTemplateFile(const char* path) { m_hrValid = Open(path); }

HRESULT CTemplateFile::Open(const char* path)
{
    if (path == nullptr)
        return E_POINTER;
    if (m_bOpened)
        return E_UNEXPECTED;
    try {
        std::string bytes;
        if (!platform::ReadWholeFile(path, bytes))
            return E_FAIL;
        // Set only once the bytes are in memory: after a failed read Open may be tried again,
        // while a malformed file uses the object up.
        m_bOpened = true;
        m_hrValid = ProcessFile(bytes);
        return m_hrValid;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CTemplateFile::ProcessFile(const std::string& bytes)
{
    m_lines.clear();
    m_fields.clear();
    // The last newline bounds the loop, so an unfinished tag after it does no harm: "a\nb<c" gives
    // the single line "a\n". Without a newline the file is valid and has no lines.
    const size_t lastNewline = bytes.rfind('\n');
    if (lastNewline == std::string::npos)
        return S_OK;
    std::string line;
    std::string tag;
    bool inTag = false;
    int lineLength = 0;
    for (size_t i = 0; i <= lastNewline; ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            if (inTag)
                return E_FAIL;
            line += c;
            m_lines.push_back(std::move(line));
            // A moved-from string has an unspecified content, so it is emptied before the next
            // line is collected.
            line.clear();
            lineLength = 0;
            continue;
        }
        // Counts the characters as they stand in the file, tags included, not the shorter stored
        // text. The newline is not counted, but a CR before it is.
        if (++lineLength > TEMPLATE_FILE_MAX_LINE)
            return E_FAIL;
        if (!inTag) {
            if (c == '>')
                return E_FAIL;
            if (c == '<') {
                inTag = true;
                tag.clear();
            } else {
                line += c;
            }
            continue;
        }
        if (c == '<')
            return E_FAIL;
        if (c != '>') {
            // Tested before the append, so the 255th character still fits and the 256th fails the
            // file.
            if (static_cast<int>(tag.size()) >= TEMPLATE_FILE_MAX_TAG)
                return E_FAIL;
            tag += c;
            continue;
        }
        inTag = false;
        const size_t comma = tag.find(',');
        if (comma == std::string::npos)
            return E_FAIL;
        // The first comma splits the tag and the rest is passed on untrimmed. A display text
        // therefore cannot hold a comma, and a second comma would become part of the type word.
        const FTID type = TemplateFieldType(std::string_view(tag).substr(comma + 1));
        if (type == FTID_NONE)
            return E_FAIL;
        Field field;
        // The current line is not in m_lines yet, so the size is its index: 0 while the first line
        // is read.
        field.line = static_cast<int>(m_lines.size());
        field.type = type;
        field.displayText = CString(std::string_view(tag).substr(0, comma));
        m_fields.push_back(std::move(field));
        line += "%t";
    }
    return S_OK;
}

// The pointer handed out leads into m_fields and stays good because the vector changes only in
// ProcessFile. The caller must pass a non-null field.
HRESULT CTemplateFile::FieldAt(int index, Field** field)
{
    if (index < 0 || index >= static_cast<int>(m_fields.size()))
        return E_INVALIDARG;
    *field = &m_fields[static_cast<size_t>(index)];
    return S_OK;
}

// The getters pass the predicate for the kind of value they return. The index is checked first,
// then that the stored type is valid at all, then the kind, which decides between E_INVALIDARG and
// E_FAIL.
HRESULT CTemplateFile::ValueField(int index, bool (*ofKind)(DWORD type), Field** field)
{
    HRESULT hr = FieldAt(index, field);
    if (FAILED(hr))
        return hr;
    if (!IsValidType((*field)->type))
        return E_FAIL;
    return ofKind((*field)->type) ? S_OK : E_INVALIDARG;
}

HRESULT CTemplateFile::GetNumberOfLines(int* count)
{
    if (FAILED(m_hrValid))
        return m_hrValid;
    if (count == nullptr)
        return E_POINTER;
    *count = static_cast<int>(m_lines.size());
    return S_OK;
}

HRESULT CTemplateFile::GetNumberOfFields(int* count)
{
    if (FAILED(m_hrValid))
        return m_hrValid;
    if (count == nullptr)
        return E_POINTER;
    *count = static_cast<int>(m_fields.size());
    return S_OK;
}

HRESULT CTemplateFile::GetFieldDisplayText(int index, CString& text)
{
    if (FAILED(m_hrValid))
        return m_hrValid;
    Field* field = nullptr;
    HRESULT hr = FieldAt(index, &field);
    if (SUCCEEDED(hr))
        text = field->displayText;
    return hr;
}

HRESULT CTemplateFile::GetFieldType(int index, DWORD* type)
{
    if (FAILED(m_hrValid))
        return m_hrValid;
    if (type == nullptr)
        return E_POINTER;
    Field* field = nullptr;
    HRESULT hr = FieldAt(index, &field);
    if (SUCCEEDED(hr))
        *type = field->type;
    return hr;
}

HRESULT CTemplateFile::GetFieldValue(int index, CString& text)
{
    if (FAILED(m_hrValid))
        return m_hrValid;
    Field* field = nullptr;
    HRESULT hr = ValueField(index, IsStringType, &field);
    if (SUCCEEDED(hr))
        text = field->text;
    return hr;
}

HRESULT CTemplateFile::GetFieldValue(int index, CIPAddress& address)
{
    if (FAILED(m_hrValid))
        return m_hrValid;
    Field* field = nullptr;
    HRESULT hr = ValueField(index, IsAddressType, &field);
    if (SUCCEEDED(hr))
        address = field->address;
    return hr;
}

HRESULT CTemplateFile::GetFieldValue(int index, DWORD* number)
{
    if (FAILED(m_hrValid))
        return m_hrValid;
    if (number == nullptr)
        return E_POINTER;
    Field* field = nullptr;
    HRESULT hr = ValueField(index, IsNumberType, &field);
    if (SUCCEEDED(hr))
        *number = field->number;
    return hr;
}

HRESULT CTemplateFile::SetFieldValue(int index, const char* text)
{
    if (FAILED(m_hrValid))
        return m_hrValid;
    if (text == nullptr)
        return E_POINTER;
    Field* field = nullptr;
    HRESULT hr = FieldAt(index, &field);
    if (FAILED(hr))
        return hr;
    // The type is compared first, so a text is never stored in a field of another type, even if it
    // would read as a number or address.
    if (field->type != FTID_STRING || !IsValidTemplateValue(FTID_STRING, text))
        return E_INVALIDARG;
    field->text = text;
    return S_OK;
}

HRESULT CTemplateFile::SetFieldValue(int index, const CIPAddress* address)
{
    if (FAILED(m_hrValid))
        return m_hrValid;
    if (address == nullptr)
        return E_POINTER;
    Field* field = nullptr;
    HRESULT hr = FieldAt(index, &field);
    if (FAILED(hr))
        return hr;
    // The check runs on the address's text form, which is also what GetLine puts into the line.
    if (field->type != FTID_IPADDRESS || !IsValidTemplateValue(FTID_IPADDRESS, address->GetText().View()))
        return E_INVALIDARG;
    field->address = *address;
    return S_OK;
}

HRESULT CTemplateFile::SetFieldValue(int index, DWORD number)
{
    if (FAILED(m_hrValid))
        return m_hrValid;
    Field* field = nullptr;
    HRESULT hr = FieldAt(index, &field);
    if (FAILED(hr))
        return hr;
    if (!IsNumberType(field->type))
        return E_INVALIDARG;
    // No form check is needed, since a DWORD cannot exceed the 4294967295 allowed for a Number.
    field->number = number;
    return S_OK;
}

HRESULT CTemplateFile::GetLine(int line, CString& out)
{
    if (FAILED(m_hrValid))
        return m_hrValid;
    if (line < 0 || line >= static_cast<int>(m_lines.size()))
        return E_INVALIDARG;
    try {
        // Collects this line's fields in tag order, so that the n-th placeholder takes the n-th
        // entry. The pointers hold because nothing alters m_fields meanwhile.
        std::vector<const Field*> fields;
        for (const Field& f : m_fields) {
            if (f.line == line)
                fields.push_back(&f);
        }
        const std::string& stored = m_lines[static_cast<size_t>(line)];
        std::string text;
        size_t next = 0;
        for (size_t i = 0; i < stored.size(); ++i) {
            if (stored[i] == '%' && i + 1 < stored.size() && stored[i + 1] == 't') {
                if (next < fields.size()) {
                    const Field* f = fields[next++];
                    if (f->type == FTID_STRING)
                        text += f->text.Str();
                    else if (f->type == FTID_IPADDRESS)
                        text += f->address.GetText().Str();
                    else
                        text += std::to_string(f->number);
                }
                // Steps onto the "t"; the loop's own increment then passes it. This also happens
                // when no field is left, so the placeholder vanishes.
                ++i;
                continue;
            }
            text += stored[i];
        }
        // Assigned only when the whole line is built, so an exception while building it leaves the
        // caller's string as it was.
        out = CString(std::move(text));
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}
