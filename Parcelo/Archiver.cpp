/*
 * Writes and reads a typed binary archive held in one memory buffer. A value goes out as a tag
 * byte followed by its data, numbers low byte first, and reading checks the tag before the data,
 * so values must be read in the order and kinds in which they were written. Objects nest between a
 * start and an end tag around whatever their own save method writes. A file is read whole on
 * opening and written whole in Close. Opening and closing return result codes, while streaming
 * reports misuse and bad data by throwing CArchiveException.
 */
#include "Parcelo/Archiver.h"

#include "Platform/Files.h"
#include "Platform/LastError.h"

#include <cstring>
#include <limits>

namespace {

constexpr char kMagic[4] = {'P', 'R', 'C', 'A'};
constexpr BYTE kFormat = 1;
// Four bytes of mark, one of format and four of version make 9 bytes; the first tag follows at
// offset 9.
constexpr size_t kHeaderSize = sizeof(kMagic) + 1 + 4;

// These numbers are stored in archives, so changing one makes existing archives unreadable. A new
// tag also needs a name in TagName.
constexpr BYTE kTagInt = 0x01;
constexpr BYTE kTagText = 0x02;
constexpr BYTE kTagWide = 0x03;
constexpr BYTE kTagTime = 0x04;
constexpr BYTE kTagObjRef = 0x05;
constexpr BYTE kTagObjPtr = 0x06;
constexpr BYTE kTagObjEnd = 0x07;
constexpr BYTE kTagNullPtr = 0x08;

// The wording fits after "expected" and "found" in the messages built by Expect.
const char* TagName(BYTE tag)
{
    switch (tag) {
    case kTagInt: return "a number";
    case kTagText: return "a text";
    case kTagWide: return "a wide text";
    case kTagTime: return "a time";
    case kTagObjRef: return "an object in place";
    case kTagObjPtr: return "an object through a pointer";
    case kTagObjEnd: return "the end of an object";
    case kTagNullPtr: return "a null object pointer";
    default: return "an unknown tag";
    }
}

// Has to run right after the failed call, before another one changes the last error. A last error
// of zero would convert to success, so E_FAIL is used for it.
HRESULT LastErrorResult()
{
    const DWORD e = GetLastError();
    return e ? HRESULT_FROM_WIN32(static_cast<LONG>(e)) : E_FAIL;
}

// The folder part of a path ("." for a bare name).
std::string ParentOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos)
        return ".";
    // For "/x" the cut is at 0, and the slash itself is the folder; cutting it off would leave an
    // empty path.
    if (cut == 0)
        return path.substr(0, 1);
    return path.substr(0, cut);
}

}  // namespace

CArchiver::~CArchiver()
{
    // The result is lost here, so a writer that must know whether its file was stored calls Close
    // itself.
    Close();
}

HRESULT CArchiver::CreateForStreamOut(const char* file, DWORD version)
{
    if (!file || !*file)
        return E_INVALIDARG;
    Close();
    // The archive is stored when it is closed; refuse now what could not be stored then.
    const DWORD dir = GetFileAttributes(ParentOf(file).c_str());
    if (dir == INVALID_FILE_ATTRIBUTES || !(dir & FILE_ATTRIBUTE_DIRECTORY))
        return dir == INVALID_FILE_ATTRIBUTES ? LastErrorResult() : HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    // A file that does not exist yet is fine; only a folder or a read-only file under this name is
    // refused.
    const DWORD existing = GetFileAttributes(file);
    if (existing != INVALID_FILE_ATTRIBUTES &&
        (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    // The name is set afterwards because CreateForMemoryOut calls Close, which clears m_file.
    HRESULT hr = CreateForMemoryOut(version);
    if (SUCCEEDED(hr))
        m_file = file;
    return hr;
}

HRESULT CArchiver::CreateForMemoryOut(DWORD version)
{
    Close();
    m_mode = Mode::out;
    m_version = version;
    m_buf.clear();
    m_pos = 0;
    // The header carries no tags, so it goes through Put directly and is read back by OpenBytes in
    // the same order.
    Put(kMagic, sizeof(kMagic));
    Put(&kFormat, 1);
    PutU32(version);
    return S_OK;
}

HRESULT CArchiver::OpenForStreamIn(const char* file)
{
    if (!file || !*file)
        return E_INVALIDARG;
    Close();
    std::string bytes;
    if (!platform::ReadWholeFile(file, bytes))
        return LastErrorResult();
    m_buf.assign(bytes.begin(), bytes.end());
    return OpenBytes();
}

HRESULT CArchiver::OpenForMemoryIn(const void* bytes, size_t size)
{
    // Null with a size of zero passes this check and is then refused by OpenBytes as too short.
    if (!bytes && size)
        return E_POINTER;
    Close();
    const BYTE* p = static_cast<const BYTE*>(bytes);
    m_buf.assign(p, p + size);
    return OpenBytes();
}

HRESULT CArchiver::OpenBytes()
{
    // The size is tested first, so the comparison and the format byte never reach past the end. On
    // a refusal the mode stays none, as the caller's Close left it.
    if (m_buf.size() < kHeaderSize || std::memcmp(m_buf.data(), kMagic, sizeof(kMagic)) != 0 ||
        m_buf[sizeof(kMagic)] != kFormat) {
        m_buf.clear();
        return E_FAIL;
    }
    m_mode = Mode::in;
    // Skips the mark and the format byte to offset 5. TakeU32 then reads bytes 5 to 8 and leaves
    // the position on the first tag.
    m_pos = sizeof(kMagic) + 1;
    m_version = TakeU32();
    return S_OK;
}

HRESULT CArchiver::GetArchiveVersion(DWORD* version) const
{
    if (!version)
        return E_POINTER;
    if (m_mode == Mode::none)
        return E_UNEXPECTED;
    *version = m_version;
    return S_OK;
}

HRESULT CArchiver::Close()
{
    HRESULT hr = S_OK;
    // Only a file archive open for writing is stored. A memory archive keeps its bytes in m_buf
    // after closing.
    if (m_mode == Mode::out && !m_file.empty()) {
        const std::string_view bytes(reinterpret_cast<const char*>(m_buf.data()), m_buf.size());
        if (!platform::WriteFileAtomically(m_file, bytes))
            hr = LastErrorResult();
    }
    // The state is reset even when the write failed, so a second Close does not try again and
    // returns S_OK.
    m_file.clear();
    m_mode = Mode::none;
    m_pos = 0;
    return hr;
}

void CArchiver::Abandon()
{
    // With the name gone, Close finds nothing to store, so a file already under that name stays as
    // it was.
    m_file.clear();
    m_buf.clear();
    Close();
}

// ---- Writing ----

void CArchiver::NeedOut() const
{
    if (m_mode != Mode::out)
        throw CArchiveException(CArchiveException::notOpen, "archive: not open for writing", E_UNEXPECTED);
}

// Appends raw bytes without checking the mode; callers make sure of it through PutTag, NeedOut or
// by having just set it.
void CArchiver::Put(const void* p, size_t n)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    m_buf.insert(m_buf.end(), b, b + n);
}

// The tag comes first in every value, so the mode check here runs before any of its bytes are
// added.
void CArchiver::PutTag(BYTE tag)
{
    NeedOut();
    m_buf.push_back(tag);
}

void CArchiver::PutU32(uint32_t v)
{
    BYTE b[4];
    // Shifting gives the same bytes on any machine: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<BYTE>(v >> (8 * i));
    Put(b, 4);
}

void CArchiver::PutI64(int64_t v)
{
    const uint64_t u = static_cast<uint64_t>(v);
    BYTE b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<BYTE>(u >> (8 * i));
    Put(b, 8);
}

CArchiver& CArchiver::operator<<(int v)
{
    PutTag(kTagInt);
    PutU32(static_cast<uint32_t>(v));
    return *this;
}

CArchiver& CArchiver::operator<<(long v)
{
    NeedOut();
    // A long may have 64 bits. The accepted range runs from -2^31 to 2^32 - 1, and the check comes
    // before the tag so that a refused value leaves nothing behind.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max())
        throw CArchiveException(CArchiveException::tooLarge, "archive: long value does not fit 32 bits");
    // Values from 2^31 up are DWORDs held in a long; they keep their 32 bits.
    PutTag(kTagInt);
    PutU32(static_cast<uint32_t>(v));
    return *this;
}

CArchiver& CArchiver::operator<<(DWORD v)
{
    PutTag(kTagInt);
    PutU32(v);
    return *this;
}

CArchiver& CArchiver::operator<<(const std::string& s)
{
    NeedOut();
    if (s.size() > std::numeric_limits<uint32_t>::max())
        throw CArchiveException(CArchiveException::tooLarge, "archive: text too long");
    PutTag(kTagText);
    PutU32(static_cast<uint32_t>(s.size()));
    Put(s.data(), s.size());
    return *this;
}

CArchiver& CArchiver::operator<<(const char* s)
{
    return *this << std::string(s ? s : "");
}

CArchiver& CArchiver::operator<<(const CString& s)
{
    // Shares the tag of std::string, so either type can read what the other wrote.
    return *this << s.Str();
}

CArchiver& CArchiver::operator<<(const std::u16string& s)
{
    NeedOut();
    // The length counts 16-bit units, not bytes; half the maximum keeps the byte count within 32
    // bits too.
    if (s.size() > std::numeric_limits<uint32_t>::max() / 2)
        throw CArchiveException(CArchiveException::tooLarge, "archive: wide text too long");
    PutTag(kTagWide);
    PutU32(static_cast<uint32_t>(s.size()));
    for (char16_t c : s) {
        const BYTE b[2] = {static_cast<BYTE>(c & 0xFF), static_cast<BYTE>(c >> 8)};
        Put(b, 2);
    }
    return *this;
}

CArchiver& CArchiver::operator<<(const char16_t* s)
{
    return *this << (s ? std::u16string(s) : std::u16string());
}

CArchiver& CArchiver::operator<<(const CTime& t)
{
    NeedOut();
    // Reading applies the same range, so a time that could not be read back is refused here.
    if (!CTime::IsInRange(static_cast<int64_t>(t.GetTime())))
        throw CArchiveException(CArchiveException::tooLarge, "archive: time outside the calendar range");
    PutTag(kTagTime);
    PutI64(static_cast<int64_t>(t.GetTime()));
    return *this;
}

void CArchiver::SaveObject(CArchiveObject& obj, BYTE tag)
{
    PutTag(tag);
    // When the object fails or throws, its start tag and the values written so far stay in the
    // buffer without an end tag. Such an archive cannot be read past that point; Abandon keeps it
    // from being stored.
    const long hr = obj.OnSaveToArchive(*this);
    if (FAILED(static_cast<HRESULT>(hr)))
        throw CArchiveException(CArchiveException::objectFailed, "archive: an object failed to save itself",
                                static_cast<HRESULT>(hr));
    PutTag(kTagObjEnd);
}

CArchiver& CArchiver::operator<<(CArchiveObject& obj)
{
    SaveObject(obj, kTagObjRef);
    return *this;
}

CArchiver& CArchiver::operator<<(CArchiveObject* obj)
{
    if (!obj)
        PutTag(kTagNullPtr);
    else
        SaveObject(*obj, kTagObjPtr);
    return *this;
}

// ---- Reading ----

void CArchiver::NeedIn() const
{
    if (m_mode != Mode::in)
        throw CArchiveException(CArchiveException::notOpen, "archive: not open for reading", E_UNEXPECTED);
}

void CArchiver::Take(void* p, size_t n)
{
    // Subtracting from the size avoids the overflow that m_pos + n could have. It relies on m_pos
    // never passing the end.
    if (n > m_buf.size() - m_pos)
        throw CArchiveException(CArchiveException::endOfArchive, "archive: truncated");
    std::memcpy(p, m_buf.data() + m_pos, n);
    m_pos += n;
}

// Lets an object read values until its own end is reached. It does not throw and is false when the
// archive is not open for reading.
bool CArchiver::AtObjectEnd() const
{
    return m_mode == Mode::in && m_pos < m_buf.size() && m_buf[m_pos] == kTagObjEnd;
}

BYTE CArchiver::PeekTag() const
{
    NeedIn();
    if (m_pos >= m_buf.size())
        throw CArchiveException(CArchiveException::endOfArchive, "archive: no more values");
    return m_buf[m_pos];
}

void CArchiver::Expect(BYTE tag, const char* what)
{
    const BYTE found = PeekTag();
    // The position moves only on a match, so after a mismatch the same value can be read as
    // another type.
    if (found != tag)
        throw CArchiveException(CArchiveException::typeMismatch,
                                std::string("archive: expected ") + what + ", found " + TagName(found));
    ++m_pos;
}

uint32_t CArchiver::TakeU32()
{
    BYTE b[4];
    Take(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

int64_t CArchiver::TakeI64()
{
    BYTE b[8];
    Take(b, 8);
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | b[i];
    return static_cast<int64_t>(u);
}

int32_t CArchiver::ReadInt32()
{
    const size_t start = m_pos;
    Expect(kTagInt, TagName(kTagInt));
    try {
        return static_cast<int32_t>(TakeU32());
    } catch (...) {
        // Goes back to the tag, so a failed read leaves the archive where it was.
        m_pos = start;
        throw;
    }
}

// Reads a length of units of unitSize bytes and checks that the archive holds them.
uint32_t CArchiver::ReadLength(size_t unitSize, const char* what)
{
    const uint32_t n = TakeU32();
    // The product is taken in 64 bits so that a huge count cannot wrap. Checking before the caller
    // allocates means a damaged length costs no memory.
    if (static_cast<uint64_t>(n) * unitSize > m_buf.size() - m_pos)
        throw CArchiveException(CArchiveException::badLength,
                                std::string("archive: ") + what + " longer than the archive");
    return n;
}

CArchiver& CArchiver::operator>>(int& v)
{
    v = ReadInt32();
    return *this;
}

CArchiver& CArchiver::operator>>(long& v)
{
    // Read as a signed number: a long written as 4294967295 comes back as -1, with the same low 32
    // bits.
    v = ReadInt32();
    return *this;
}

CArchiver& CArchiver::operator>>(DWORD& v)
{
    // The detour through a signed number loses nothing: 3000000000 is read as -1294967296 and
    // converts back to 3000000000.
    v = static_cast<DWORD>(ReadInt32());
    return *this;
}

CArchiver& CArchiver::operator>>(std::string& s)
{
    const size_t start = m_pos;
    try {
        Expect(kTagText, TagName(kTagText));
        const uint32_t n = ReadLength(1, "text");
        s.assign(reinterpret_cast<const char*>(m_buf.data() + m_pos), n);
        m_pos += n;
    } catch (...) {
        m_pos = start;
        throw;
    }
    return *this;
}

CArchiver& CArchiver::operator>>(CString& s)
{
    // Read into a temporary first, so s keeps its value when reading throws.
    std::string t;
    *this >> t;
    s = std::move(t);
    return *this;
}

CArchiver& CArchiver::operator>>(std::u16string& s)
{
    const size_t start = m_pos;
    try {
        Expect(kTagWide, TagName(kTagWide));
        const uint32_t n = ReadLength(2, "wide text");
        std::u16string out(n, u'\0');
        for (uint32_t i = 0; i < n; ++i)
            out[i] = static_cast<char16_t>(m_buf[m_pos + 2 * i] | (m_buf[m_pos + 2 * i + 1] << 8));
        m_pos += 2 * static_cast<size_t>(n);
        s = std::move(out);
    } catch (...) {
        m_pos = start;
        throw;
    }
    return *this;
}

CArchiver& CArchiver::operator>>(BSTR& s)
{
    std::u16string t;
    *this >> t;
    BSTR b = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
    if (!b)
        throw CArchiveException(CArchiveException::tooLarge, "archive: no memory for a wide text", E_OUTOFMEMORY);
    // The new string belongs to the caller. The former value of s is overwritten, not freed.
    s = b;
    return *this;
}

void CArchiver::ReadWideString(char16_t* buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        throw CArchiveException(CArchiveException::badLength, "archive: no room for a wide text", E_POINTER);
    const size_t start = m_pos;
    std::u16string t;
    *this >> t;
    // The capacity includes the terminator: 4 units hold a text of 3. For a longer text the
    // position goes back, so the caller can try again with a larger buffer.
    if (t.size() >= capacity) {
        m_pos = start;
        throw CArchiveException(CArchiveException::badLength, "archive: wide text longer than its buffer");
    }
    std::memcpy(buffer, t.data(), t.size() * sizeof(char16_t));
    buffer[t.size()] = u'\0';
}

CArchiver& CArchiver::operator>>(CTime& t)
{
    ReadTime(t, false);
    return *this;
}

CArchiver& CArchiver::ReadTimeOrLong(CTime& t)
{
    ReadTime(t, true);
    return *this;
}

void CArchiver::ReadTime(CTime& t, bool orLong)
{
    const size_t start = m_pos;
    try {
        int64_t value = 0;
        // Only ReadTimeOrLong accepts a plain number here, taken as a signed 32-bit time. Both
        // forms pass the same range check below.
        if (orLong && PeekTag() == kTagInt) {
            value = ReadInt32();
        } else {
            Expect(kTagTime, TagName(kTagTime));
            value = TakeI64();
        }
        if (!CTime::IsInRange(value))
            throw CArchiveException(CArchiveException::tooLarge, "archive: time outside the calendar range");
        t = CTime(static_cast<time_t>(value));
    } catch (...) {
        m_pos = start;
        throw;
    }
}

void CArchiver::RestoreObject(CArchiveObject& obj)
{
    const long hr = obj.OnRestoreFromArchive(*this);
    if (FAILED(static_cast<HRESULT>(hr)))
        throw CArchiveException(CArchiveException::objectFailed, "archive: an object failed to restore itself",
                                static_cast<HRESULT>(hr));
    // The object must have read exactly what it wrote. Too few values are caught here; one too
    // many meets the end tag inside the object's own reading and fails there. Unlike plain values,
    // a failed object does not move the position back.
    if (PeekTag() != kTagObjEnd)
        throw CArchiveException(CArchiveException::typeMismatch,
                                "archive: an object read fewer values than were written");
    ++m_pos;
}

CArchiver& CArchiver::operator>>(CArchiveObject& obj)
{
    // An object written in place and one written through a pointer have different tags and cannot
    // be read for each other.
    Expect(kTagObjRef, TagName(kTagObjRef));
    RestoreObject(obj);
    return *this;
}

CArchiver& CArchiver::operator>>(CArchiveObject* obj)
{
    // The pointer is passed by value, so a stored null leaves both the caller's pointer and its
    // object unchanged.
    if (PeekTag() == kTagNullPtr) {
        ++m_pos;
        return *this;
    }
    // Only a real object needs a target. With any other tag a null pointer goes on to Expect,
    // which reports the mismatch and throws before obj is used.
    if (!obj && PeekTag() == kTagObjPtr)
        throw CArchiveException(CArchiveException::typeMismatch, "archive: an object cannot be read into a null pointer",
                                E_POINTER);
    Expect(kTagObjPtr, TagName(kTagObjPtr));
    RestoreObject(*obj);
    return *this;
}
