// Archives: a stream of tagged values and nested objects, written front to back and read back in
// the same order. Every value carries a type tag; a read of another type, a truncated or a damaged
// archive raises CArchiveException and never reads past the end.
//
// Layout: "PRCA", format byte 1, archive version (u32), then values. Numbers are little endian.
//   0x01 int32 (int, long, DWORD)      0x02 text: u32 length + UTF-8 bytes
//   0x03 wide text: u32 units + UTF-16  0x04 time: int64 seconds since 1970
//   0x05 object in place ... 0x07       0x06 object through a pointer ... 0x07
//   0x08 null object pointer
// Times are written as 0x04 and must lie in CTime's calendar range (CTime::IsInRange). Older
// archives held some times as longs (0x01, a signed 32-bit count of seconds); ReadTimeOrLong reads
// either form where such a time stood.
#pragma once

#include "Platform/Bstr.h"
#include "Platform/CString.h"
#include "Platform/Time.h"
#include "Platform/WinTypes.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class CArchiver;

// Base of every object that writes itself to an archive and reads itself back.
class CArchiveObject {
public:
    virtual ~CArchiveObject() = default;
    virtual long OnSaveToArchive(CArchiver& ar) = 0;
    virtual long OnRestoreFromArchive(CArchiver& ar) = 0;
};

class CArchiveException : public std::runtime_error {
public:
    enum Cause {
        notOpen,       // no archive open for this direction
        badHeader,     // not an archive of this format
        endOfArchive,  // a value was asked for past the end (truncated archive)
        typeMismatch,  // the next value is of another type or object form
        badLength,     // a length that the archive cannot hold
        objectFailed,  // an object's save or restore answered a failure
        tooLarge,      // a value that the format cannot carry
        ioError,       // the file could not be read or written
    };
    CArchiveException(Cause cause, const std::string& what, HRESULT hr = E_FAIL)
        : std::runtime_error(what), m_cause(cause), m_hr(hr)
    {
    }
    Cause GetCause() const { return m_cause; }
    HRESULT GetResult() const { return m_hr; }

private:
    Cause m_cause;
    HRESULT m_hr;
};

class CArchiver {
public:
    CArchiver() = default;
    CArchiver(const CArchiver&) = delete;
    CArchiver& operator=(const CArchiver&) = delete;
    // Closes: a written archive is stored then (errors are dropped; call Close to see them).
    ~CArchiver();

    // Starts a new archive for `file` (created or replaced when it is closed). S_OK.
    HRESULT CreateForStreamOut(const char* file, DWORD version);
    // Opens `file` for reading: S_OK, or the file's error / E_FAIL for something not an archive.
    HRESULT OpenForStreamIn(const char* file);
    // The same without a file: the bytes stay in memory (GetBytes).
    HRESULT CreateForMemoryOut(DWORD version);
    HRESULT OpenForMemoryIn(const void* bytes, size_t size);
    HRESULT OpenForMemoryIn(const std::vector<BYTE>& bytes) { return OpenForMemoryIn(bytes.data(), bytes.size()); }

    // The version given at creation. E_POINTER, or E_UNEXPECTED when nothing is open.
    HRESULT GetArchiveVersion(DWORD* version) const;
    // Ends the archive. A file being written is stored complete (beside, then renamed over the
    // old one). S_OK, or the file error. Nothing open: S_OK.
    HRESULT Close();
    // Drops an archive being written without storing it.
    void Abandon();

    bool IsStoring() const { return m_mode == Mode::out; }
    bool IsLoading() const { return m_mode == Mode::in; }
    // The archive's bytes so far (writing) or as read.
    const std::vector<BYTE>& GetBytes() const { return m_buf; }
    // Values still unread (reading).
    bool AtEnd() const { return m_pos >= m_buf.size(); }
    // Reading, inside an object's restore: true when the object's own values are all read (what
    // follows is its end); an object that takes over what it read only once whole asks this first.
    bool AtObjectEnd() const;

    // Writing.
    CArchiver& operator<<(int v);
    CArchiver& operator<<(long v);  // archived as 32 bits; a value outside them raises tooLarge
    CArchiver& operator<<(DWORD v);
    CArchiver& operator<<(const char* s);  // nullptr writes ""
    CArchiver& operator<<(const CString& s);
    CArchiver& operator<<(const std::string& s);
    CArchiver& operator<<(const char16_t* s);  // BSTR; nullptr writes ""
    CArchiver& operator<<(const std::u16string& s);
    // A time outside CTime's calendar range raises tooLarge.
    CArchiver& operator<<(const CTime& t);
    CArchiver& operator<<(CArchiveObject& obj);  // object in place
    CArchiver& operator<<(CArchiveObject* obj);  // object through a pointer (nullptr allowed)

    // Reading.
    CArchiver& operator>>(int& v);
    CArchiver& operator>>(long& v);
    CArchiver& operator>>(DWORD& v);
    CArchiver& operator>>(CString& s);
    CArchiver& operator>>(std::string& s);
    CArchiver& operator>>(std::u16string& s);
    // A new BSTR for the caller to free with SysFreeString; what `s` held is not freed.
    CArchiver& operator>>(BSTR& s);
    // A time outside CTime's calendar range raises tooLarge.
    CArchiver& operator>>(CTime& t);
    // A time, or the long an older archive holds in its place (seconds since 1970).
    CArchiver& ReadTimeOrLong(CTime& t);
    // Fills the existing object with its OnRestoreFromArchive, in the form it was written.
    CArchiver& operator>>(CArchiveObject& obj);
    // A null pointer written is read over (obj untouched); an object written cannot be read into
    // nullptr (typeMismatch).
    CArchiver& operator>>(CArchiveObject* obj);

    // A wide text into buffer[capacity], NUL ended; one that does not fit raises badLength.
    void ReadWideString(char16_t* buffer, size_t capacity);

private:
    enum class Mode { none, out, in };

    void NeedOut() const;
    void NeedIn() const;
    void Put(const void* p, size_t n);
    void PutTag(BYTE tag);
    void PutU32(uint32_t v);
    void PutI64(int64_t v);
    void Take(void* p, size_t n);
    BYTE PeekTag() const;
    void Expect(BYTE tag, const char* what);
    uint32_t TakeU32();
    int64_t TakeI64();
    int32_t ReadInt32();
    uint32_t ReadLength(size_t unitSize, const char* what);
    void ReadTime(CTime& t, bool orLong);
    void SaveObject(CArchiveObject& obj, BYTE tag);
    void RestoreObject(CArchiveObject& obj);
    HRESULT OpenBytes();

    Mode m_mode = Mode::none;
    std::string m_file;  // file to store on Close (writing to a file)
    DWORD m_version = 0;
    std::vector<BYTE> m_buf;
    size_t m_pos = 0;
};
