/*
 * Collects the tag definitions of a template into a field table, takes values for them and writes
 * the input again with the tags replaced. The order is: set the file names, Parse, set values by
 * index, Generate. Generate reads the input afresh and uses only the table from Parse, so the two
 * must cut a token out of a tag in the same way. Tokens are looked up through m_index, whose
 * entries are positions in m_fields.
 */
#include "Hubcore/TemplateFileParser.h"

#include "Localsys/IPAddress.h"
#include "Platform/Files.h"
#include "Platform/Path.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Makes the key for m_index, both when a field is stored and when it is looked up. The cast to
// unsigned char matters because tolower is undefined for negative values other than EOF.
std::string Folded(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsWordSeparator(char c) { return c == ',' || c == ' '; }

// Writes bytes to a new owner-only file beside path and renames it over path.
bool ReplaceFile(const std::string& path, const std::string& bytes)
{
    const std::string target = platform::ResolvePath(path);
    // The temporary file shares the target's directory, because rename cannot move a file across
    // file systems. mkostemp overwrites the X characters in place, so temp then holds the real
    // name.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // created 0600
    if (fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    // write may take only part of the bytes, so done advances by what was accepted. An interrupted
    // call is repeated; a result of 0 counts as failure, which keeps the loop from spinning.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so that a crash cannot leave the target name on a
    // file whose content never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // close stands on the left of && so that it runs even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace

HRESULT CTemplateFileParser::SetInputFileName(const CString& name)
{
    m_strInputFileName = name;
    return S_OK;
}

HRESULT CTemplateFileParser::SetOutputFileName(const CString& name)
{
    m_strOutputFileName = name;
    return S_OK;
}

HRESULT CTemplateFileParser::GetInputFileName(CString& name)
{
    if (m_strInputFileName.IsEmpty())
        return E_FAIL;
    name = m_strInputFileName;
    return S_OK;
}

HRESULT CTemplateFileParser::GetOutputFileName(CString& name)
{
    if (m_strOutputFileName.IsEmpty())
        return E_FAIL;
    name = m_strOutputFileName;
    return S_OK;
}

bool CTemplateFileParser::_verify(const std::string& text, size_t* bodyStart)
{
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        // A last line without a newline ends at the end of the text; if it holds the marker, the
        // body is empty.
        const size_t next = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        if (std::string_view(text).substr(lineStart, lineEnd - lineStart).find(TEMPLATE_MARKER) !=
            std::string_view::npos) {
            *bodyStart = next;
            return true;
        }
        lineStart = next;
    }
    return false;
}

int CTemplateFileParser::_findField(std::string_view token) const
{
    const auto it = m_index.find(Folded(token));
    return it == m_index.end() ? -1 : it->second;
}

bool CTemplateFileParser::_addField(const std::string& tag)
{
    // Without a comma, substr takes the whole tag as the token, as in <HOST>.
    const size_t comma = tag.find(',');
    const std::string_view token = std::string_view(tag).substr(0, comma);
    // Looked up before anything else is checked, so a repeated definition counts as a reference:
    // the first one wins and the rest of the later tag is not examined.
    if (_findField(token) >= 0)
        return true;  // a reference
    if (comma == std::string::npos)
        return false;
    const std::string_view rest = std::string_view(tag).substr(comma + 1);
    if (rest.empty())
        return false;
    // For HOST,"Host name",String,"General" the first pair of quotes gives the display text Host
    // name and leaves ,String,"General" in after. Skipping separators then finds the word String,
    // and the next pair of quotes gives the category General.
    const size_t open = rest.find('"');
    if (open == std::string_view::npos)
        return false;
    const size_t close = rest.find('"', open + 1);
    if (close == std::string_view::npos)
        return false;
    const std::string_view display = rest.substr(open + 1, close - open - 1);
    const std::string_view after = rest.substr(close + 1);
    if (after.empty() || after.find('"') == std::string_view::npos)
        return false;
    size_t wordStart = 0;
    while (wordStart < after.size() && IsWordSeparator(after[wordStart]))
        ++wordStart;
    size_t wordEnd = wordStart;
    while (wordEnd < after.size() && !IsWordSeparator(after[wordEnd]))
        ++wordEnd;
    const FTID type = _ft(after.substr(wordStart, wordEnd - wordStart));
    if (type == FTID_NONE)
        return false;
    const size_t catOpen = after.find('"', wordEnd);
    if (catOpen == std::string_view::npos)
        return false;
    const size_t catClose = after.find('"', catOpen + 1);
    // An empty category is refused, while an empty display text is accepted above.
    if (catClose == std::string_view::npos || catClose == catOpen + 1)
        return false;
    if (static_cast<int>(m_fields.size()) >= TEMPLATE_MAX_FIELDS)
        return false;
    Field field;
    field.token = CString(token);
    field.displayText = CString(display);
    field.type = type;
    field.category = CString(after.substr(catOpen + 1, catClose - catOpen - 1));
    // The size before the push is the index the new field will get, so this line has to come
    // before push_back.
    m_index.emplace(Folded(token), static_cast<int>(m_fields.size()));
    m_fields.push_back(std::move(field));
    return true;
}

HRESULT CTemplateFileParser::Parse()
{
    try {
        std::string text;
        if (m_strInputFileName.IsEmpty() || !platform::ReadWholeFile(m_strInputFileName.View(), text))
            return E_FAIL;
        size_t pos = 0;
        if (!_verify(text, &pos))
            return E_FAIL;
        // Cleared only after the input was read and its marker found. From here the values and
        // caller data of the earlier table are gone.
        m_fields.clear();
        m_index.clear();

        // Positions count characters as a text-mode read sees them: CR LF is one.
        // A tag keeps its bytes as they stand, so Generate finds the same tokens.
        int position = -1;
        bool inTag = false;
        std::string tag;
        int tagLength = 0;
        for (; pos < text.size(); ++pos) {
            const char c = text[pos];
            // The CR of a CR LF adds to neither position nor tagLength, but stays in the tag's
            // bytes.
            if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
                if (inTag)
                    tag += c;
                continue;
            }
            // Starting from -1, the first body character gets position 0: in "ab<X>" the tag
            // starts at 2 and ends at 4.
            ++position;
            if (!inTag) {
                if (c == '<') {
                    inTag = true;
                    tag.clear();
                    tagLength = 0;
                    m_nErrorStart = position;
                }
                continue;
            }
            if (c == '>') {
                inTag = false;
                // Recorded before the tag is judged, so that a refused tag is already the one
                // GetErrorOffset reports.
                m_nErrorEnd = position;
                if (!_addField(tag))
                    return E_FAIL;
                continue;
            }
            if (tagLength >= TEMPLATE_MAX_TAG)
                return E_FAIL;
            ++tagLength;
            tag += c;
        }
        // A tag still open here never reached _addField and leaves no field, though its start
        // position was recorded.
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CTemplateFileParser::Generate()
{
    try {
        std::string text;
        if (m_strInputFileName.IsEmpty() || m_strOutputFileName.IsEmpty() ||
            !platform::ReadWholeFile(m_strInputFileName.View(), text))
            return E_FAIL;
        // The head is no part of the template's text: it is copied as it stands.
        size_t pos = 0;
        // Without a marker line the whole input is treated as body, starting at its first byte.
        if (!_verify(text, &pos))
            pos = 0;
        std::string out = text.substr(0, pos);
        out.reserve(text.size());
        while (pos < text.size()) {
            const char c = text[pos];
            if (c != '<') {
                out += c;
                ++pos;
                continue;
            }
            // The token runs to the first "," or ">"; it is counted as Parse counts a tag.
            size_t end = pos + 1;
            int length = 0;
            // Stops at the same character where _addField ends a token, so both arrive at the same
            // key. Only the token's length is limited here, not that of the whole tag.
            while (end < text.size() && text[end] != ',' && text[end] != '>') {
                if (!(text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') && ++length > TEMPLATE_MAX_TAG)
                    return E_FAIL;
                ++end;
            }
            // The search starts at end, which may itself be the ">", as in <HOST>; otherwise it
            // skips the definition after the comma.
            const size_t close = text.find('>', end);
            if (close == std::string::npos)
                break;  // an unclosed tag at the end is no field
            const int index = _findField(std::string_view(text).substr(pos + 1, end - pos - 1));
            // Happens when the table lacks the token, for instance because Parse stopped early or
            // the input has changed since. Nothing has been written at this point.
            if (index < 0)
                return E_FAIL;
            // A field without a value adds nothing, so its tag simply disappears from the output.
            out += m_fields[static_cast<size_t>(index)].value.Str();
            pos = close + 1;
        }
        // The output is touched only here, once the complete text exists in memory.
        return ReplaceFile(m_strOutputFileName.Str(), out) ? S_OK : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CTemplateFileParser::GetNumberOfFields(int* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = static_cast<int>(m_fields.size());
    return S_OK;
}

HRESULT CTemplateFileParser::GetFieldToken(int index, CString& text)
{
    if (!_exists(index))
        return E_FAIL;
    text = m_fields[static_cast<size_t>(index)].token;
    return S_OK;
}

HRESULT CTemplateFileParser::GetFieldDisplayText(int index, CString& text)
{
    if (!_exists(index))
        return E_FAIL;
    text = m_fields[static_cast<size_t>(index)].displayText;
    return S_OK;
}

HRESULT CTemplateFileParser::GetFieldCategory(int index, CString& text)
{
    if (!_exists(index))
        return E_FAIL;
    text = m_fields[static_cast<size_t>(index)].category;
    return S_OK;
}

HRESULT CTemplateFileParser::GetFieldValue(int index, CString& text)
{
    if (!_exists(index))
        return E_FAIL;
    text = m_fields[static_cast<size_t>(index)].value;
    return S_OK;
}

HRESULT CTemplateFileParser::SetFieldValue(int index, const CString& value)
{
    if (!_exists(index))
        return E_FAIL;
    Field& field = m_fields[static_cast<size_t>(index)];
    // Values enter the table only through this check, so Generate can insert them without testing
    // them again. An empty value passes and clears the field.
    if (!IsValidTemplateValue(field.type, value.View()))
        return E_INVALIDARG;
    // An address goes into the commands without leading zeros.
    field.value = field.type == FTID_IPADDRESS ? CString(CIPAddress::Canonical(value.Str())) : value;
    return S_OK;
}

HRESULT CTemplateFileParser::GetFieldType(int index, FTID* type)
{
    // The index is tested before the pointer, so a bad index with a null pointer gives E_FAIL, not
    // E_POINTER. GetFieldData keeps the same order.
    if (!_exists(index))
        return E_FAIL;
    if (type == nullptr)
        return E_POINTER;
    *type = m_fields[static_cast<size_t>(index)].type;
    return S_OK;
}

HRESULT CTemplateFileParser::GetFieldData(int index, DWORD_PTR* data)
{
    if (!_exists(index))
        return E_FAIL;
    if (data == nullptr)
        return E_POINTER;
    *data = m_fields[static_cast<size_t>(index)].data;
    return S_OK;
}

// The data lives in the field table, so it is copied with the parser and dropped by the next Parse
// that gets past the marker check.
HRESULT CTemplateFileParser::SetFieldData(int index, DWORD_PTR data)
{
    if (!_exists(index))
        return E_FAIL;
    m_fields[static_cast<size_t>(index)].data = data;
    return S_OK;
}

HRESULT CTemplateFileParser::GetErrorOffset(int* start, int* end)
{
    // Both pointers are checked before either is written, so a failing call changes nothing. Until
    // Parse has met a tag, both positions are 0.
    if (start == nullptr || end == nullptr)
        return E_POINTER;
    *start = m_nErrorStart;
    *end = m_nErrorEnd;
    return S_OK;
}
