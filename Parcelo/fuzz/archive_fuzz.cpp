// Archives of any bytes, read by a script taken from the input's end (which value to ask for
// next; objects read values of their own). A damaged archive may only raise CArchiveException,
// and what was read must write again and read back equal.
#include "Parcelo/Archiver.h"
#include "Platform/Bstr.h"
#include "Platform/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

namespace {

using fuzzsupport::Fail;

enum Kind : unsigned char {
    kInt, kLong, kDword, kText, kCString, kWide, kBstr, kWideBuffer, kTime, kObject, kPointer, kNull, kKinds
};

// One value read, in the form it was asked for; an object holds what it read inside.
struct Value {
    explicit Value(Kind k) : kind(k) {}

    Kind kind;
    bool present = true;  // false: a pointer read over a null mark
    long long number = 0;
    std::string text;
    std::u16string wide;
    std::vector<Value> inside;

    bool operator==(const Value& o) const = default;
};

constexpr int kMaxDepth = 8;

class Script {
public:
    explicit Script(std::vector<unsigned char> steps) : m_steps(std::move(steps)) {}

    // Reads up to count values as the next steps say, appending each to out.
    void Read(CArchiver& ar, size_t count, std::vector<Value>& out)
    {
        for (size_t i = 0; i < count && m_next < m_steps.size(); ++i) {
            const unsigned char step = m_steps[m_next++];
            Value v(static_cast<Kind>(step % kKinds));
            if (v.kind >= kObject && m_depth >= kMaxDepth)
                v.kind = kInt;
            ReadOne(ar, v, step / kKinds, nullptr);
            out.push_back(std::move(v));
        }
    }

    // Reads values of the same forms as `expected`, appending each to out.
    void ReadAgain(CArchiver& ar, const std::vector<Value>& expected, std::vector<Value>& out)
    {
        for (const Value& e : expected) {
            Value v(e.kind);
            ReadOne(ar, v, 0, &e);
            out.push_back(std::move(v));
        }
    }

    static void Write(CArchiver& ar, const std::vector<Value>& values);

private:
    void ReadOne(CArchiver& ar, Value& v, unsigned width, const Value* again);

    std::vector<unsigned char> m_steps;
    size_t m_next = 0;
    int m_depth = 0;
};

// Restoring: reads `count` values by the script (or again those of `again`) into owner.inside.
// Saving: writes owner.inside.
class FuzzObject : public CArchiveObject {
public:
    FuzzObject(Script* script, Value& owner, size_t count, const Value* again)
        : m_script(script), m_owner(owner), m_count(count), m_again(again)
    {
    }
    long OnSaveToArchive(CArchiver& ar) override
    {
        Script::Write(ar, m_owner.inside);
        return S_OK;
    }
    long OnRestoreFromArchive(CArchiver& ar) override
    {
        m_owner.present = true;
        if (m_again)
            m_script->ReadAgain(ar, m_again->inside, m_owner.inside);
        else
            m_script->Read(ar, m_count, m_owner.inside);
        return S_OK;
    }

private:
    Script* m_script;
    Value& m_owner;
    size_t m_count;
    const Value* m_again;
};

void Script::Write(CArchiver& ar, const std::vector<Value>& values)
{
    for (const Value& v : values) {
        switch (v.kind) {
        case kInt: ar << static_cast<int>(v.number); break;
        case kLong: ar << static_cast<long>(v.number); break;
        case kDword: ar << static_cast<DWORD>(v.number); break;
        case kText: ar << v.text; break;
        case kCString: ar << CString(v.text); break;
        case kWide:
        case kBstr:
        case kWideBuffer: ar << v.wide; break;
        case kTime: ar << CTime(static_cast<time_t>(v.number)); break;
        default: {
            Value copy = v;
            FuzzObject obj(nullptr, copy, 0, nullptr);
            if (v.kind == kObject)
                ar << static_cast<CArchiveObject&>(obj);
            else
                ar << (v.present ? static_cast<CArchiveObject*>(&obj) : nullptr);
            break;
        }
        }
    }
}

void Script::ReadOne(CArchiver& ar, Value& v, unsigned width, const Value* again)
{
    switch (v.kind) {
    case kInt: {
        int x = 0;
        ar >> x;
        v.number = x;
        break;
    }
    case kLong: {
        long x = 0;
        ar >> x;
        v.number = x;
        break;
    }
    case kDword: {
        DWORD x = 0;
        ar >> x;
        v.number = x;
        break;
    }
    case kText: ar >> v.text; break;
    case kCString: {
        CString s;
        ar >> s;
        v.text.assign(s.GetString(), static_cast<size_t>(s.GetLength()));
        break;
    }
    case kWide: ar >> v.wide; break;
    case kBstr: {
        BSTR b = nullptr;
        ar >> b;
        v.wide.assign(b, SysStringLen(b));
        SysFreeString(b);
        break;
    }
    case kWideBuffer: {
        std::vector<char16_t> buffer(again ? again->wide.size() + 1 : width + 1);
        ar.ReadWideString(buffer.data(), buffer.size());
        v.wide = buffer.data();
        break;
    }
    case kTime: {
        CTime t;
        ar >> t;
        v.number = static_cast<long long>(t.GetTime());
        // What a reader does with a time next.
        t.GetYear();
        t.GetMonth();
        t.GetDayOfWeek();
        t.Format("%Y-%m-%d %H:%M:%S %a %b %c");
        t.FormatGmt("%x %X %p");
        SYSTEMTIME st;
        t.GetAsSystemTime(st);
        break;
    }
    default: {
        ++m_depth;
        FuzzObject obj(this, v, width % 6, again);
        if (v.kind == kObject) {
            ar >> static_cast<CArchiveObject&>(obj);
        } else {
            // A null mark leaves the object untouched.
            v.present = false;
            ar >> (v.kind == kPointer ? static_cast<CArchiveObject*>(&obj) : nullptr);
        }
        --m_depth;
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const size_t steps = in.ConsumeIntegralInRange<size_t>(0, 24);
    std::vector<unsigned char> script;
    for (size_t i = 0; i < steps; ++i)
        script.push_back(in.ConsumeIntegral<unsigned char>());
    const std::vector<BYTE> bytes = in.ConsumeRemainingBytes<BYTE>();

    CArchiver ar;
    if (FAILED(ar.OpenForMemoryIn(bytes)))
        return 0;
    DWORD version = 0;
    if (FAILED(ar.GetArchiveVersion(&version)))
        Fail("an open archive has no version");
    Script reader(script);
    std::vector<Value> values;
    try {
        reader.Read(ar, script.size(), values);
    } catch (const CArchiveException&) {
        // damaged or of another form: what was read before stays
    }
    ar.Close();

    CArchiver out;
    out.CreateForMemoryOut(version);
    Script::Write(out, values);
    CArchiver back;
    if (FAILED(back.OpenForMemoryIn(out.GetBytes())))
        Fail("a written archive does not open");
    std::vector<Value> again;
    try {
        Script replay({});
        replay.ReadAgain(back, values, again);
    } catch (const CArchiveException& e) {
        Fail("a written archive does not read back", e.what());
    }
    if (again != values || !back.AtEnd())
        Fail("a written archive reads back different");
    return 0;
}
